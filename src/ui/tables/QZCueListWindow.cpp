/*
 * Builds the button row, the colour menu and the table, and passes what the user picks on to the
 * controller or to the table's text delegate. The printable sheet and the selected rows are
 * fetched at the click, not kept here. Two callbacks go the other way: the controller holds them
 * from the constructor to the destructor, to open the text sheet for a row and to ask whether this
 * window is active. The text sheet is filled from a cue when it opens, and its completion callback
 * writes the text back through the controller.
 */
#include "ui/tables/QZCueListWindow.h"

#include "app/tables/QZCueListWindowController.h"
#include "app/tables/RichTextConversion.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "ui/QZFlowLayout.h"
#include "ui/QZTextViewSheetController.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueSheetTextDelegate.h"
#include "ui/tables/TablePrinting.h"
#include "ui/FilePanel.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaline {

QZCueListWindow::QZCueListWindow(QZCueListWindowController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_table(new QZCueListTableView(controller, this))
{
    // The commands wrap onto more rows in a narrow window, so two sheets
    // fit side by side on a small screen.
    auto *commands = new QZFlowLayout;
    // The lambda holds the local layout pointer by reference, so it may run only inside this
    // constructor. The commands passed as run are called long after that and therefore capture
    // just this.
    const auto addCommand = [&](const QString &title, const QString &name, auto run) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(name);
        // In a dialog, Return would press an auto-default button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        commands->addWidget(button);
    };
    addCommand(QStringLiteral("Print…"), QStringLiteral("print"),
               [this] { TablePrinting::printWithDialog(m_controller.printableSheet(), this); });
    // m_baseName is read at the click, so a name set after construction counts: "Hamlet-CueSheet"
    // is offered as "Hamlet-CueSheet.pdf".
    addCommand(QStringLiteral("Save as PDF…"), QStringLiteral("pdf"), [this] {
        TablePrinting::savePDFWithPanel(m_controller.printableSheet(), this,
                                        FilePanel::pathInShowFolder(m_controller.cueDocument(),
                                                                    m_baseName + QStringLiteral(".pdf")));
    });
    addCommand(QStringLiteral("Save HTML…"), QStringLiteral("html"), [this] {
        TablePrinting::chooseSavePath(this,
                                      FilePanel::pathInShowFolder(m_controller.cueDocument(),
                                                                  m_baseName + QStringLiteral(".html")),
                                      QStringLiteral("HTML (*.html)"),
                                      [this](const QString &path) { m_controller.exportHTMLDataToFile(path); });
    });
    // The offered name is fixed here and does not follow m_baseName.
    addCommand(QStringLiteral("Export CSV…"), QStringLiteral("csv"), [this] {
        TablePrinting::chooseSavePath(this,
                                      FilePanel::pathInShowFolder(m_controller.cueDocument(), QStringLiteral("Export.csv")),
                                      QStringLiteral("CSV (*.csv)"),
                                      [this](const QString &path) { m_controller.exportCSVToFile(path); });
    });
    addCommand(QStringLiteral("Page Break"), QStringLiteral("pagebreak"),
               [this] { m_controller.setPageBreak(m_table->selectedRowNumbers(), true); });
    addCommand(QStringLiteral("Clear Page Break"), QStringLiteral("clearpagebreak"),
               [this] { m_controller.setPageBreak(m_table->selectedRowNumbers(), false); });
    // The colour commands leave the focus in the cell being edited.
    auto *colors = new QToolButton(this);
    colors->setObjectName(QStringLiteral("textcolor"));
    colors->setText(QStringLiteral("Text Colour"));
    // Qt's item delegate commits and closes a cell editor that loses the focus, and the selection
    // to be coloured would go with it.
    colors->setFocusPolicy(Qt::NoFocus);
    colors->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(colors);
    for (int c = 0; c < QZCueListWindowController::TextColorCount; ++c) {
        const auto color = QZCueListWindowController::TextColor(c);
        QAction *action = menu->addAction(QZCueListWindowController::titleForTextColor(color));
        connect(action, &QAction::triggered, this,
                [this, color] { m_table->textDelegate().setColorInSelectedEditingText(color); });
        m_colorActions.append(action);
    }
    // The state is taken afresh whenever the menu opens, so nothing has to follow selection
    // changes in the editor.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const bool can = m_table->textDelegate().canSetColorInSelectedEditingText();
        for (QAction *action : m_colorActions)
            action->setEnabled(can);
    });
    colors->setMenu(menu);
    commands->addWidget(colors);
    m_controller.setTextSheetHandler([this](qsizetype row) { openTextSheet(row); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(m_table);
    // In quick mode a pick in the cue sheet is a GO while it is the window in front.
    m_controller.setMainWindowQuery([this] { return isActiveWindow(); });
}

QZCueListWindow::~QZCueListWindow()
{
    // Both callbacks capture this, and the controller is not owned and may outlive the window, so
    // they have to go before the window does.
    m_controller.setTextSheetHandler(nullptr);
    m_controller.setMainWindowQuery(nullptr);
}

void QZCueListWindow::openTextSheet(qsizetype row)
{
    if (m_textSheet)
        return; // one text sheet at a time
    const auto cue = m_controller.cueAtIndex(row);
    if (!cue)
        return;
    // The callback keeps the cue, not the row. Clearing m_textSheet lets the next sheet open;
    // deleteLater puts the deletion off until control is back in the event loop, so the sheet's
    // text can still be read further down.
    m_textSheet = new QZTextViewSheetController(this, [this, cue](QZTextViewSheetController &sheet, int code) {
        m_textSheet = nullptr;
        sheet.deleteLater();
        // The row may have moved while the sheet was open: the cue is looked up again.
        const auto list = m_controller.cueList();
        // With the sheet opened on row 5 and two cues inserted above since, this gives 7. A cue
        // that has left the list gives kNotFound and the text is dropped, as it is for a code
        // other than 1.
        const qint64 at = list ? list->indexOfCue(cue.get()) : QZCue::kNotFound;
        if (code == 1 && at != QZCue::kNotFound)
            m_controller.setAttributedTextForColumnRow(QZCueListWindowController::WhenColumn, at,
                                                       attributedStringFromTextDocument(*sheet.textView()->document()));
    });
    // The sheet keeps the text's colours and fonts.
    fillTextDocument(*m_textSheet->textView()->document(),
                     m_controller.attributedTextForColumnRow(QZCueListWindowController::WhenColumn, row)
                         .value_or(CTAttributedString()));
    m_textSheet->open();
}

} // namespace tessaline
