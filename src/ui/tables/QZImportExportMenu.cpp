/*
 * Builds the menu items and serves as the panels of the commands object they trigger. An item
 * calls a method of m_commands, which was given this object as its Panels interface for asking for
 * a path, showing an option sheet or showing read notes. Answers travel back through the callbacks
 * passed in, so the panel methods return nothing themselves.
 */
#include "ui/tables/QZImportExportMenu.h"

#include "app/tables/OptionSheet.h"
#include "document/QZCueDocument.h"
#include "ui/tables/QZOptionSheetDialog.h"
#include "ui/FilePanel.h"
#include "ui/QZReadNotesSheet.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

namespace tessaline {

namespace {

} // namespace

// m_commands receives this object while it is still being constructed. It is the last member, so
// the document and window references are already set by then.
QZImportExportMenu::QZImportExportMenu(QZCueDocument &document, QWidget &window)
    : QObject(&window), m_doc(document), m_window(window), m_commands(document, *this)
{
    // QZTableWindows::importExport finds the object by this name among the main window's direct
    // children, so the two must agree.
    setObjectName(QStringLiteral("importExportMenu"));
}

QMenu &QZImportExportMenu::menuNamed(QMenuBar &bar, const QString &title, bool first)
{
    // Titles are compared without mnemonics, so "&File" matches "File". text() gives a copy, and
    // the menu's own title keeps its mark.
    for (QAction *action : bar.actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return *action->menu();
    auto *menu = new QMenu(QLatin1Char('&') + title, &bar);
    // On an empty bar value(0) is null, and inserting before null appends, so the first menu needs
    // no special case.
    if (first)
        bar.insertMenu(bar.actions().value(0), menu);
    else
        bar.addMenu(menu);
    return *menu;
}

void QZImportExportMenu::addMenuItems(QMenuBar &bar)
{
    QMenu &file = menuNamed(bar, QStringLiteral("File"), true);
    const std::pair<const char *, void (QZShowImportExport::*)()> fileItems[] = {
        {"Import Cues…", &QZShowImportExport::importQZCues},
        {"Import ASCII…", &QZShowImportExport::importASCIIFile},
        {"Export ASCII…", &QZShowImportExport::exportASCII},
        {"Import Channel Data…", &QZShowImportExport::importChannelData},
        {"Merge Channel Data…", &QZShowImportExport::mergeChannelData},
        {"Export Channel Data…", &QZShowImportExport::exportChannelData},
    };
    file.addSeparator();
    for (const auto &[title, run] : fileItems) {
        QAction *action = file.addAction(QString::fromUtf8(title));
        // The method pointer is copied into the lambda because the array it comes from is gone
        // once addMenuItems returns.
        connect(action, &QAction::triggered, this, [this, run = run] { (m_commands.*run)(); });
    }

    QMenu &edit = menuNamed(bar, QStringLiteral("Edit"));
    edit.addSeparator();
    QAction *copy = edit.addAction(QStringLiteral("Copy ASCII"));
    connect(copy, &QAction::triggered, this, [this] { m_commands.copyASCII(); });
    QAction *paste = edit.addAction(QStringLiteral("Paste ASCII"));
    connect(paste, &QAction::triggered, this, [this] { m_commands.pasteASCII(); });
    // Whether there is something to paste is asked each time the Edit menu is about to open, so
    // the item follows the current state without watching for changes.
    connect(&edit, &QMenu::aboutToShow, paste, [this, paste] { paste->setEnabled(m_commands.canPasteASCII()); });
}

void QZImportExportMenu::chooseOpenPath(const QString &title, const QString &message, const QStringList &types,
                                        std::function<void(const QString &)> chosen)
{
    // Opening starts in the home folder, whereas chooseSavePath proposes a name in the show's
    // folder.
    FilePanel::run(&m_window,
                   {.title = title, .path = QDir::homePath(), .filter = FilePanel::filterForTypes(types),
                    .message = message},
                   std::move(chosen));
}

void QZImportExportMenu::chooseSavePath(const QString &proposedName, const QStringList &types,
                                        std::function<void(const QString &)> chosen)
{
    FilePanel::run(&m_window,
                   {.title = QStringLiteral("Save"), .path = FilePanel::pathInShowFolder(m_doc, proposedName),
                    .filter = FilePanel::filterForTypes(types),
                    .save = true},
                   std::move(chosen));
}

void QZImportExportMenu::showReadNotes(const QString &fileName, const QString &notes)
{
    QZReadNotesSheet::openSheet(&m_window, fileName, notes, QZReadNotesSheet::Reading::Imported);
}

void QZImportExportMenu::runOptionSheet(std::shared_ptr<OptionSheet> sheet, const QString &title,
                                        std::function<void(int)> done)
{
    // The dialog holds a plain reference to the sheet. The callback therefore captures the shared
    // pointer, though it does not use it, to keep the sheet alive.
    auto *dialog = new QZOptionSheetDialog(*sheet, title, &m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet lives as long as its dialog.
    dialog->openWithCallback([sheet, done = std::move(done)](int code) { done(code); });
}

} // namespace tessaline
