/*
 * Builds the file commands of a show window's menu and carries them out against the show's window
 * controller. Each command that needs the operator asks through one shared set of replaceable
 * dialogs, then calls the controller, and a failed call comes back as an error that is shown with
 * its reason. The bool results matter: mayClose passes on what save returns, and save passes on
 * what saveAs returns, so a cancelled chooser deep in that chain keeps the window open. An edited
 * show is asked about when its window is about to close, through a handler that install sets.
 */
#include "ui/QZShowFileActions.h"

#include "ui/WidgetAlertPresenter.h"

#include "app/tables/QZAsciiOptionsSheet.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/CTError.h"
#include "ui/FilePanel.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZReadNotesSheet.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/tables/QZOptionSheetDialog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace tessaline {

namespace {

const QString kShowFilter = QStringLiteral("Tessaline shows (*.qzcues)");
const QString kAsciiFilter = QStringLiteral("ASCII cue files (*.asc)");
// Open offers every kind it reads at once; the single kinds narrow it.
const QString kOpenableFilter = QStringLiteral("Shows and ASCII cue files (*.qzcues *.asc)");

// The one set of dialogs that every command here asks through. It is made from the standard ones
// on first use, and setDialogs assigns over it, so callers fetch it anew for each question instead
// of keeping a copy.
QZShowFileActions::Dialogs &dialogsInUse()
{
    static QZShowFileActions::Dialogs dialogs = QZShowFileActions::standardDialogs();
    return dialogs;
}

// The file a show proposes in a save panel: its own name with the type's
// suffix, in its own folder, or in the home folder while it has no file (the
// working folder of a program started from a menu or a service is anywhere).
QString proposedPath(const QZCueDocument &document, const QString &suffix)
{
    // A show titled "Hamlet" with the suffix "qzcues" is proposed as "Hamlet.qzcues".
    return FilePanel::pathInShowFolder(document, document.nameForAuxWindowTitle() + QLatin1Char('.') + suffix);
}

// The path with the suffix of the chosen type when it has none.
QString withSuffix(const QString &path, const QString &suffix)
{
    // "Act 1" becomes "Act 1.qzcues", while "Act 1.asc" is kept as typed. Only an empty suffix is
    // filled in; one that differs from the chosen type is not replaced.
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

// What failed and why, as the operator reads it under the message.
QString errorText(const CTError &error)
{
    // The reason is optional in an error, so the description stands alone when there is none and
    // no stray space is left after it.
    return error.localizedFailureReason.isEmpty() ? error.localizedDescription
                                                  : error.localizedDescription + u' ' + error.localizedFailureReason;
}

void reportFailure(QZShowWindowController &show, const QString &message, const CTError &error)
{
    dialogsInUse().showError(show.mainWindow(), message, errorText(error));
}

// Places one command ahead of an existing item. Calls with the same item therefore appear in the
// menu in the order they are made, and with a null item they are appended in that order.
QAction *addCommand(QMenu &menu, QAction *before, const QString &title, const QKeySequence &keys,
                    std::function<void()> run)
{
    auto *action = new QAction(title, &menu);
    action->setShortcut(keys);
    // The menu is both the action's parent and the context of the connection, so the command and
    // its callback go when the menu does. Whatever the callback captured by reference has to live
    // at least that long.
    QObject::connect(action, &QAction::triggered, &menu, std::move(run));
    menu.insertAction(before, action);
    return action;
}

} // namespace

QZShowFileActions::Dialogs QZShowFileActions::standardDialogs()
{
    Dialogs dialogs;
    dialogs.chooseFilesToOpen = [](QWidget *parent) {
        // The home folder: the folder the program was started from means
        // nothing to the operator (a launcher's, often "/").
        return QFileDialog::getOpenFileNames(parent, QStringLiteral("Open Show"), QDir::homePath(),
                                             QStringList{kOpenableFilter, kShowFilter, kAsciiFilter,
                                                         QStringLiteral("All files (*)")}
                                                 .join(QStringLiteral(";;")));
    };
    dialogs.chooseSavePath = [](QWidget *parent, const QString &title, const QString &proposed,
                                const QStringList &filters, int *chosenFilter) {
        // Preselects the first type. Qt writes the filter the operator ended on back into this
        // string.
        QString selected = filters.value(0);
        const QString path = QFileDialog::getSaveFileName(parent, title, proposed, filters.join(QStringLiteral(";;")),
                                                          &selected);
        // The caller gets a position in its own list, not the filter's text. A text that is not in
        // the list gives -1, which is raised to 0, the first type.
        if (chosenFilter)
            *chosenFilter = std::max(0, int(filters.indexOf(selected)));
        return path;
    };
    dialogs.askAboutUnsavedChanges = [](QWidget *parent, const QString &name) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                        QStringLiteral("Do you want to save the changes made to \u201c%1\u201d?").arg(name),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setInformativeText(QStringLiteral("Your changes will be lost if you don\u2019t save them."));
        // Enter saves, so the answer given without reading is the one that loses nothing.
        box.setDefaultButton(QMessageBox::Save);
        switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedAnswer::Save;
        case QMessageBox::Discard:
            return UnsavedAnswer::Discard;
        // Escape and closing the box arrive here as well as the Cancel button, so anything but a
        // clear Save or Discard keeps the show open.
        default:
            return UnsavedAnswer::Cancel;
        }
    };
    // Cancel is the default button, so pressing Enter by habit does not throw the changes away.
    // Only an explicit OK gives true.
    dialogs.confirmRevert = [](QWidget *parent, const QString &name) {
        return QMessageBox::question(parent, QStringLiteral("Revert to Saved"),
                                     QStringLiteral("Revert \u201c%1\u201d to the saved file? The changes since "
                                                    "it was saved will be lost.")
                                         .arg(name),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
    dialogs.showError = [](QWidget *parent, const QString &message, const QString &reason) {
        // Shown without a nested event loop: a start, a quit or a remote
        // command never waits on it.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Tessaline"), message, QMessageBox::Ok, parent);
        box->setInformativeText(reason);
        // open() returns at once and nobody here keeps the pointer, so the box has to delete
        // itself when it is closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
        // Over the window that opens next (the untitled show of a launch whose show failed).
        WidgetAlertPresenter::keepInFront(*box);
    };
    dialogs.runAsciiOptions = [](QWidget *parent, bool input) {
        QZAsciiOptionsSheet sheet(input ? QZAsciiOptionsSheet::Use::Open : QZAsciiOptionsSheet::Use::Output);
        // The dialog works on the sheet by reference, so the sheet is declared first and is
        // destroyed after it.
        QZOptionSheetDialog dialog(sheet, QStringLiteral("ASCII Options"), parent);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.showReadNotes = [](QWidget *parent, const QString &name, const QString &notes) {
        QZReadNotesSheet::openSheet(parent, name, notes);
    };
    return dialogs;
}

void QZShowFileActions::setDialogs(Dialogs dialogs)
{
    // Each question left out is asked by the standard dialog, so a set that
    // answers only some of them keeps those answers.
    Dialogs standard = standardDialogs();
    // Takes the standard function only where the given one is empty. It is generic because the
    // dialogs have different signatures.
    const auto fill = [](auto &chosen, auto &fallback) {
        if (!chosen)
            chosen = std::move(fallback);
    };
    fill(dialogs.chooseFilesToOpen, standard.chooseFilesToOpen);
    fill(dialogs.chooseSavePath, standard.chooseSavePath);
    fill(dialogs.askAboutUnsavedChanges, standard.askAboutUnsavedChanges);
    fill(dialogs.confirmRevert, standard.confirmRevert);
    fill(dialogs.showError, standard.showError);
    fill(dialogs.runAsciiOptions, standard.runAsciiOptions);
    fill(dialogs.showReadNotes, standard.showReadNotes);
    // Put in place only once every member is filled. The commands call these functions without
    // testing them, and calling an empty std::function throws, so a dialog added to the struct
    // needs a fill line above too.
    dialogsInUse() = std::move(dialogs);
}

void QZShowFileActions::tellReadNotes(QZShowWindowController &show)
{
    // Reads the notes the document holds now, so call it after a read has finished; revert does so
    // once the reload has succeeded.
    const CTReadNotes &notes = show.document().readNotes();
    if (!notes.isEmpty())
        dialogsInUse().showReadNotes(show.mainWindow(), show.document().displayName(),
                                     notes.summary(int(notes.notes().size())));
}

// Goes through the dialogs in use, so answers set by setDialogs also reach the cue text branch of
// saveCopy.
bool QZShowFileActions::runAsciiOptions(QWidget *parent, bool input)
{
    return dialogsInUse().runAsciiOptions(parent, input);
}

QKeySequence QZShowFileActions::saveAsShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
}

void QZShowFileActions::install(QMenu &file, QZShowWindowController &show, QZShowWindows &shows)
{
    // Everything below is inserted before the item that was first on entry, which keeps the new
    // commands on top in the order written. For an empty menu this is null, and Qt then appends
    // instead.
    QAction *first = file.actions().value(0);
    QWidget *window = show.mainWindow();
    // The callbacks here hold the show and the window list by reference, so both must outlive the
    // menu's actions.
    addCommand(file, first, QStringLiteral("&New Show"), QKeySequence::New, [&shows] { shows.openUntitledDocument(); });
    addCommand(file, first, QStringLiteral("&Open\u2026"), QKeySequence::Open,
               [&shows, window] { openShows(shows, window); });
    file.insertSeparator(first);
    addCommand(file, first, QStringLiteral("&Close"), QKeySequence::Close, [window] { window->close(); });
    addCommand(file, first, QStringLiteral("&Save"), QKeySequence::Save, [&show] { save(show); });
    addCommand(file, first, QStringLiteral("Save &As\u2026"), saveAsShortcut(), [&show] { saveAs(show); });
    addCommand(file, first, QStringLiteral("Save a Cop&y\u2026"), QKeySequence(), [&show] { saveCopy(show); });
    QAction *revertAction = addCommand(file, first, QStringLiteral("&Revert to Saved"), QKeySequence(),
                                       [&show] { revert(show); });
    file.insertSeparator(first);
    // Revert needs a file and something to undo.
    QObject::connect(&file, &QMenu::aboutToShow, revertAction, [&show, revertAction] {
        // Worked out each time the menu opens, not when the document changes. revert checks for a
        // file again itself, so it does not depend on this state being current.
        revertAction->setEnabled(!show.document().fileURL().isEmpty() && show.document().isDocumentEdited());
    });
    // The handler answers true to let the window close and false to keep it open.
    show.mainWindow()->setShouldCloseHandler([&show] { return mayClose(show); });
}

void QZShowFileActions::openShows(QZShowWindows &shows, QWidget *parent)
{
    // A cancelled chooser gives an empty list, so nothing is opened. Several chosen files are
    // opened one after another.
    for (const QString &path : dialogsInUse().chooseFilesToOpen(parent))
        shows.openChosenFile(path);
}

void QZShowFileActions::tellOpenedReadOnly(QZShowWindowController &show)
{
    const QZCueDocument &document = show.document();
    // An empty answer means nobody else holds the file, and the operator is told nothing.
    if (fileHeldElsewhere(document).isEmpty())
        return;
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a show named "Act %2" would have its own name filled with the holder.
    const QString message = QStringLiteral("\u201c%1\u201d is open in another Tessaline (%2).")
                                .arg(document.displayName(), fileHeldElsewhere(document));
    CTLog::log(QStringLiteral("%1 It opened here read-only.").arg(message));
    dialogsInUse().showError(show.mainWindow(), message,
                             QStringLiteral("It opened here read-only: that console saves the show file. To keep "
                                            "changes made here, save the show under another name."));
}

void QZShowFileActions::reportOpenFailure(QWidget *parent, const QString &path, const CTError &error)
{
    // Only the file name goes into the message: "/home/desk/Hamlet.qzcues" is shown as
    // "Hamlet.qzcues".
    dialogsInUse().showError(parent,
                             QStringLiteral("The show \u201c%1\u201d could not be opened.").arg(QFileInfo(path).fileName()),
                             errorText(error));
}

// True only once the document has been saved. A cancelled chooser and a failed write both give
// false, and mayClose relies on that to keep unsaved work open.
bool QZShowFileActions::save(QZShowWindowController &show)
{
    if (show.document().fileURL().isEmpty())
        return saveAs(show);
    CTError error;
    if (show.saveDocument(&error))
        return true;
    reportFailure(show, QStringLiteral("The show \u201c%1\u201d could not be saved.").arg(show.document().displayName()),
                  error);
    return false;
}

bool QZShowFileActions::saveAs(QZShowWindowController &show)
{
    // Only one type is offered, so there is no chosen filter to ask for and null is passed.
    const QString chosen = dialogsInUse().chooseSavePath(show.mainWindow(), QStringLiteral("Save Show As"),
                                                         proposedPath(show.document(), QStringLiteral("qzcues")),
                                                         {kShowFilter}, nullptr);
    if (chosen.isEmpty())
        return false;
    CTError error;
    if (show.saveDocumentAs(withSuffix(chosen, QStringLiteral("qzcues")), &error))
        return true;
    reportFailure(show, QStringLiteral("The show could not be saved as \u201c%1\u201d.").arg(QFileInfo(chosen).fileName()),
                  error);
    return false;
}

bool QZShowFileActions::saveCopy(QZShowWindowController &show)
{
    // Starts at the show type, which stands if the chooser in use does not write a filter.
    int filter = 0;
    const QString chosen = dialogsInUse().chooseSavePath(show.mainWindow(), QStringLiteral("Save a Copy"),
                                                         proposedPath(show.document(), QStringLiteral("qzcues")),
                                                         {kShowFilter, kAsciiFilter}, &filter);
    if (chosen.isEmpty())
        return false;
    // Either the chosen type or the typed suffix selects cue text. "cues.ASC" is cue text even
    // under the show filter, and "cues" under the ASCII filter is cue text that is then saved as
    // "cues.asc".
    const bool ascii = filter == 1 || QFileInfo(chosen).suffix().compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0;
    // Cue text is written as its options say; cancelling them cancels the save.
    if (ascii && !runAsciiOptions(show.mainWindow(), false))
        return false;
    // The type is passed explicitly along with the path, so the format written follows the
    // decision above.
    const QString type = QLatin1String(ascii ? QZCueDocument::kAsciiType : QZCueDocument::kShowFileType);
    const QString path = withSuffix(chosen, ascii ? QStringLiteral("asc") : QStringLiteral("qzcues"));
    CTError error;
    if (show.saveDocumentTo(path, type, &error))
        return true;
    reportFailure(show, QStringLiteral("A copy could not be saved as \u201c%1\u201d.").arg(QFileInfo(path).fileName()),
                  error);
    return false;
}

bool QZShowFileActions::revert(QZShowWindowController &show)
{
    const QZCueDocument &document = show.document();
    // The file is tested first, so an untitled show, which has nothing to go back to, is never
    // asked about. Declining the question also ends here, with the show untouched.
    if (document.fileURL().isEmpty() || !dialogsInUse().confirmRevert(show.mainWindow(), document.displayName()))
        return false;
    CTError error;
    if (show.revertDocumentToSaved(&error)) {
        // Reverting reads the file again, so the reading may have notes of its own to show.
        tellReadNotes(show);
        return true;
    }
    reportFailure(show, QStringLiteral("The show \u201c%1\u201d could not be reverted.").arg(document.displayName()),
                  error);
    return false;
}

bool QZShowFileActions::mayClose(QZShowWindowController &show)
{
    // An unchanged show closes without a question.
    if (!show.document().isDocumentEdited())
        return true;
    switch (dialogsInUse().askAboutUnsavedChanges(show.mainWindow(), show.document().displayName())) {
    case UnsavedAnswer::Save:
        // Closing depends on the save having worked: cancelling the file chooser of an untitled
        // show, or a write error, keeps the window open.
        return save(show);
    case UnsavedAnswer::Discard:
        // Done only on an explicit Discard. After Cancel the show stays open and its temporary
        // copy is left alone.
        show.document().discardTemporaryCopy();
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

} // namespace tessaline
