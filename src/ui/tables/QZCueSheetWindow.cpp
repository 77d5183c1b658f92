/*
 * Stacks a row of command buttons over the cue sheet table and leaves the work to the controller
 * and the printing helpers. The printable sheet, the selected rows and the base name are read at
 * the click, so a button acts on the state of that moment. The file names are offered without a
 * folder.
 */
#include "ui/tables/QZCueSheetWindow.h"

#include "app/tables/QZCueListWindowController.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/TablePrinting.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaline {

QZCueSheetWindow::QZCueSheetWindow(QZCueListWindowController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_table(new QZCueListTableView(controller, this))
{
    auto *commands = new QHBoxLayout;
    // Captures the local layout pointer by reference, so it may be called only within this
    // constructor; the commands themselves capture this alone.
    const auto addCommand = [&](const QString &title, const QString &name, auto run) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(name);
        // Keeps Return from pressing a button when the widget sits in a dialog.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        commands->addWidget(button);
    };
    addCommand(QStringLiteral("Print…"), QStringLiteral("print"),
               [this] { TablePrinting::printWithDialog(m_controller.printableSheet(), this); });
    addCommand(QStringLiteral("Save as PDF…"), QStringLiteral("pdf"), [this] {
        // A base name of "Hamlet-CueSheet" is offered as "Hamlet-CueSheet.pdf".
        TablePrinting::savePDFWithPanel(m_controller.printableSheet(), this, m_baseName + QStringLiteral(".pdf"));
    });
    addCommand(QStringLiteral("Save HTML…"), QStringLiteral("html"), [this] {
        TablePrinting::chooseSavePath(this, m_baseName + QStringLiteral(".html"), QStringLiteral("HTML (*.html)"),
                                      [this](const QString &path) { m_controller.exportHTMLDataToFile(path); });
    });
    addCommand(QStringLiteral("Export CSV…"), QStringLiteral("csv"), [this] {
        // The CSV name is fixed and does not use m_baseName.
        TablePrinting::chooseSavePath(this, QStringLiteral("Export.csv"), QStringLiteral("CSV (*.csv)"),
                                      [this](const QString &path) { m_controller.exportCSVToFile(path); });
    });
    addCommand(QStringLiteral("Page Break"), QStringLiteral("pagebreak"),
               [this] { m_controller.setPageBreak(m_table->selectedRowNumbers(), true); });
    addCommand(QStringLiteral("Clear Page Break"), QStringLiteral("clearpagebreak"),
               [this] { m_controller.setPageBreak(m_table->selectedRowNumbers(), false); });
    // Takes up the spare width, so the buttons stay together at the left.
    commands->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(m_table);
}

} // namespace tessaline
