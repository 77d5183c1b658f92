#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace tessaline {

struct CTError;
class QZShowWindowController;
class QZShowWindows;

// The file commands of a show window's File menu: new, open (a show file, or
// USITT ASCII cue text opened as a new untitled show), close, save, save as,
// save a copy (as a show, or as cue text after the ASCII options) and revert to saved, and the question about unsaved
// changes when the window closes or the program quits. Every failure is
// shown with its reason and leaves the show as it was (a failed save keeps
// the show marked changed and the old file whole).
// Main thread.
class QZShowFileActions
{
public:
    enum class UnsavedAnswer { Save, Discard, Cancel };

    // The questions and file choosers; tests put answers in their place.
    struct Dialogs
    {
        std::function<QStringList(QWidget *parent)> chooseFilesToOpen;
        // The chosen path, empty when cancelled; `filters` offers the types.
        std::function<QString(QWidget *parent, const QString &title, const QString &proposed, const QStringList &filters,
                              int *chosenFilter)>
            chooseSavePath;
        std::function<UnsavedAnswer(QWidget *parent, const QString &showName)> askAboutUnsavedChanges;
        std::function<bool(QWidget *parent, const QString &showName)> confirmRevert;
        std::function<void(QWidget *parent, const QString &message, const QString &reason)> showError;
        // The USITT ASCII options for reading (input) or writing cue text; false when cancelled.
        std::function<bool(QWidget *parent, bool input)> runAsciiOptions;
        // What reading the show changed or left out of its file (one note a line).
        std::function<void(QWidget *parent, const QString &showName, const QString &notes)> showReadNotes;
    };
    static Dialogs standardDialogs();
    // Replaces the dialogs in use; each one left empty is the standard one
    // (a default-made set puts all the standard ones back).
    static void setDialogs(Dialogs dialogs);

    // Save As's keys: Ctrl+Shift+S whatever the desktop's key scheme (the
    // plain X11 scheme has none for it).
    static QKeySequence saveAsShortcut();
    // Puts the commands at the top of the File menu and asks before the window closes.
    static void install(QMenu &file, QZShowWindowController &show, QZShowWindows &shows);

    static void openShows(QZShowWindows &shows, QWidget *parent);
    // A show opened read-only (another console holds its file): says where
    // it is held and how its changes are kept. Nothing for another show.
    static void tellOpenedReadOnly(QZShowWindowController &show);
    // Tells the operator why the show at the path could not be opened.
    static void reportOpenFailure(QWidget *parent, const QString &path, const CTError &error);
    // Runs the ASCII options sheet (the dialogs in use); false when cancelled.
    static bool runAsciiOptions(QWidget *parent, bool input);
    // Tells the operator, on the show's window, what reading its file changed (nothing when it took the file as it was).
    static void tellReadNotes(QZShowWindowController &show);
    // An untitled show asks for a file first. False when not saved.
    static bool save(QZShowWindowController &show);
    static bool saveAs(QZShowWindowController &show);
    static bool saveCopy(QZShowWindowController &show);
    static bool revert(QZShowWindowController &show);
    // Whether the show may close now: unchanged, saved on request, or let go.
    static bool mayClose(QZShowWindowController &show);
};

} // namespace tessaline
