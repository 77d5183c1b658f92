/*
 * Connects a show window with its tables: install adds the controllers and menus, and the open
 * functions bring up the windows on them. The controllers sit in a holder object under the main
 * window and are found again by name through tables, so no pointer to them is kept here. Windows
 * go through openWindow, which builds the content for a new window, restores or chooses its place
 * and brings it to the front. The functions that open tables need install to have run, whereas
 * reloading, selecting and sharing do nothing without it. A revert is a pair of calls, with the
 * result of showWillRevert handed to showDidRevert.
 */
#include "ui/tables/QZTableWindows.h"

#include "app/tables/QZShowTables.h"
#include "document/CTNotes.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZImportExportMenu.h"
#include "ui/tables/QZGroupSubListTableView.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/QZShowPrinting.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/WindowFront.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <optional>

namespace tessaline::QZTableWindows {

namespace {

const QString kHolderName = QStringLiteral("showTables");
// These names are the menu items' texts and also the keys under which the show finds its auxiliary
// windows, so rewording one changes both.
const QString kCueTimesWindow = QStringLiteral("Cue List");
const QString kCueSheetWindow = QStringLiteral("Cue Sheet");
const QString kTrackSheetWindow = QStringLiteral("Track Sheet");
const QString kGroupsWindow = QStringLiteral("Groups");
const QString kSubsWindow = QStringLiteral("Subs");
const QString kNotesWindow = QStringLiteral("Notes");

// Keeps the show's table controllers with its main window.
class TablesHolder : public QObject
{
public:
    // The command line is dereferenced here; install checks that it exists before making a holder.
    TablesHolder(QZShowWindowController &show, QObject *parent)
        : QObject(parent), tables(*show.commandLine(), show.playback())
    {
        setObjectName(kHolderName);
    }
    QZShowTables tables;
};

// Tells whether a window is open: shown, or closed by the operator.
class OpenStateHook : public QObject
{
public:
    // The hook is a child of the window it watches, so it goes with the window and needs no other
    // owner.
    OpenStateHook(QWidget &window, std::function<void(bool)> changed)
        : QObject(&window), m_changed(std::move(changed))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees these events before the window handles them. Merely hiding the window
        // sends no Close and is not reported. The base class's answer lets the event continue to
        // the window.
        if (event->type() == QEvent::Show)
            m_changed(true);
        else if (event->type() == QEvent::Close)
            m_changed(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_changed;
};

// Where a window kept as a frame of the window attributes opens and is kept
// (x -111: not stored).
QZStoredWindowFrame::Storage frameStorage(QZCueDocument &document, QRectF (QZCueDocWindowAttributes::*get)() const,
                                          void (QZCueDocWindowAttributes::*set)(QRectF))
{
    // The frame is read from the document at each call, not copied once, so a frame changed in the
    // attributes meanwhile is seen.
    auto frame = [&document, get] { return (document.windowAttributes().*get)(); };
    auto stored = [frame] { return frame().x() != QZCueDocWindowAttributes::kUnset; };
    // The functions read and write position, then read and write size. The attributes keep one
    // rectangle, so writing one half first reads the other and puts it back unchanged.
    return {[frame] { return frame().topLeft(); },
            [&document, frame, set](QPointF point) {
                (document.windowAttributes().*set)(QRectF(point, frame().size()));
            },
            [frame, stored] {
                // The unset mark is looked for in x alone, so without it here the size of a frame
                // never stored would pass for a real one.
                return stored() ? frame().size() : QSizeF(QZCueDocWindowAttributes::kUnset, QZCueDocWindowAttributes::kUnset);
            },
            [&document, frame, set](QSizeF size) { (document.windowAttributes().*set)(QRectF(frame().topLeft(), size)); }};
}

// The notes keep their window's frame themselves (all 0: none stored).
QZStoredWindowFrame::Storage notesFrameStorage(QZCueDocument &document)
{
    // A document may have no notes yet; an empty rectangle then stands for no stored frame.
    auto frame = [&document] { return document.notes() ? document.notes()->windowFrame() : QRectF(); };
    auto set = [&document](const QRectF &rect) {
        // Storing a frame needs notes to put it in, so createNotes comes before notes() is
        // dereferenced.
        document.createNotes();
        document.notes()->setWindowFrame(rect);
    };
    const QPointF unset(QZCueDocWindowAttributes::kUnset, QZCueDocWindowAttributes::kUnset);
    // A frame counts as stored once both width and height are above zero. Writing the point (100,
    // 40) into an empty frame gives a 0 × 0 rectangle that still reads as unset; after the size
    // 800 × 600 is written, both halves are returned.
    return {[frame, unset] { return frame().isEmpty() ? unset : frame().topLeft(); },
            [frame, set](QPointF point) { set(QRectF(point, frame().size())); },
            [frame, unset] { return frame().isEmpty() ? QSizeF(unset.x(), unset.y()) : frame().size(); },
            [frame, set](QSizeF size) { set(QRectF(frame().topLeft(), size)); }};
}

template <typename Content, typename Make>
Content &openWindow(QZShowWindowController &show, const QString &name, Make make,
                    std::optional<QZStoredWindowFrame::Storage> storage = std::nullopt)
{
    // The set-up lambda refers to local variables, including the storage it moves from, so it must
    // run during this call and not be kept.
    QZCueDocumentAuxWindow &window = show.auxWindowNamed(name, [&](QZCueDocumentAuxWindow &made) {
        made.setCentralWidget(make(made));
        // The default size comes first, so that a stored frame or the placement below can replace
        // it.
        made.resize(800, 600);
        if (storage) {
            QZCueDocument &document = show.document();
            // The second function marks the document as changed, since the frame is part of what
            // the document keeps.
            new QZStoredWindowFrame(made, std::move(*storage),
                                    [&document] { document.updateChangeCount(CTDocument::ChangeKind::Done); },
                                    show.mainWindow());
        } else {
            placeNewWindow(made, show.mainWindow());
        }
    });
    // Each window name goes with one Content type. For another type the cast gives null, and the
    // return below dereferences it.
    auto *content = qobject_cast<Content *>(window.centralWidget());
    bringWindowToFront(window);
    return *content;
}

bool isOpen(const QZShowWindowController &show, const QString &name)
{
    // Asking does not create the window: one never made counts as not open, just like one that is
    // hidden.
    const QWidget *window = show.auxWindowIfMade(name);
    return window && window->isVisible();
}

} // namespace

void install(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    // The last test makes a second call do nothing, so the menus are not added twice.
    if (!main || !show.commandLine() || tables(show))
        return;
    // The holder comes before the menus because the actions reach their controllers through
    // tables(show) without testing for null.
    new TablesHolder(show, main);
    (new QZImportExportMenu(show.document(), *main))->addMenuItems(*main->menuBar());
    QMenu *menu = main->menuBar()->addMenu(QStringLiteral("&Tables"));
    // The menu is the connection's context, so the lambda with its reference to the show is
    // dropped when the menu is destroyed.
    QObject::connect(menu->addAction(kCueTimesWindow), &QAction::triggered, menu, [&show] { openCueTimes(show); });
    QObject::connect(menu->addAction(kCueSheetWindow), &QAction::triggered, menu, [&show] { openCueSheet(show); });
    QObject::connect(menu->addAction(kTrackSheetWindow), &QAction::triggered, menu,
                     [&show] { openTrackSheet(show); });
    QObject::connect(menu->addAction(kGroupsWindow), &QAction::triggered, menu,
                     [&show] { openGroupSubList(show, QZGroupSubListWindowController::GroupMode); });
    QObject::connect(menu->addAction(kSubsWindow), &QAction::triggered, menu,
                     [&show] { openGroupSubList(show, QZGroupSubListWindowController::SubMode); });
    QObject::connect(menu->addAction(kNotesWindow), &QAction::triggered, menu, [&show] { openNotes(show); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Print Channel Display…")), &QAction::triggered, menu,
                     [&show] { QZShowPrinting::printChannelDisplayWithDialog(show); });
}

QZShowTables *tables(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    // TablesHolder has no Q_OBJECT, so it cannot be told apart by type. The lookup goes by name
    // among the direct children, and the cast below relies on no other child having that name.
    auto *holder = main ? main->findChild<QObject *>(kHolderName, Qt::FindDirectChildrenOnly) : nullptr;
    return holder ? &static_cast<TablesHolder *>(holder)->tables : nullptr;
}

void addSharingPages(QZShowWindowController &show, QZShowSharing::Hooks &hooks)
{
    QZShowTables *showTables = tables(show);
    if (!showTables)
        return;
    // A page already in the hooks under the same key gets the tables' owner; other entries stay.
    for (const auto &[page, owner] : showTables->sharingPages())
        hooks.pageOwners[page] = owner;
    // Sharing may not exist yet, so the address is looked up when it is asked for, and is an empty
    // string as long as there is none.
    showTables->setNetSharingAddress(
        [&show] { return show.sharing() ? show.sharing()->netSharingAddress() : QString(); });
}

void reloadTables(QZShowWindowController &show)
{
    if (QZShowTables *showTables = tables(show))
        showTables->reloadAll();
}

void selectCueWithNumber(QZShowWindowController &show, float number)
{
    // The selection goes to the controllers in the holder, not to the windows, so no window has to
    // be open for it.
    if (QZShowTables *showTables = tables(show)) {
        showTables->cueSheet().selectCueWithNumber(number);
        showTables->cueTimes().selectCueWithNumber(number);
    }
}

QZImportExportMenu *importExport(QZShowWindowController &show)
{
    QZConsoleMainWindow *main = show.mainWindow();
    // The result is null before install has added the menu object.
    return main ? main->findChild<QZImportExportMenu *>(QStringLiteral("importExportMenu"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QZCueTimesTableView &openCueTimes(QZShowWindowController &show)
{
    // No storage is passed, so a new window gets the default size and placeNewWindow chooses its
    // position. The group and sub lists open the same way.
    return openWindow<QZCueTimesTableView>(show, kCueTimesWindow, [&](QWidget &window) {
        return new QZCueTimesTableView(tables(show)->cueTimes(), &window);
    });
}

QZCueListWindow &openCueSheet(QZShowWindowController &show)
{
    return openWindow<QZCueListWindow>(
        show, kCueSheetWindow,
        [&](QWidget &window) {
            auto *content = new QZCueListWindow(tables(show)->cueSheet(), &window);
            // The name is taken from the title when the window is made: Hamlet gives
            // Hamlet-CueSheet. The track sheet uses the title alone.
            content->setFileBaseName(show.document().nameForAuxWindowTitle() + QStringLiteral("-CueSheet"));
            return content;
        },
        frameStorage(show.document(), &QZCueDocWindowAttributes::cueSheetFrame,
                     &QZCueDocWindowAttributes::setCueSheetFrame));
}

QZTrackSheetWindow &openTrackSheet(QZShowWindowController &show)
{
    return openWindow<QZTrackSheetWindow>(
        show, kTrackSheetWindow,
        [&](QWidget &window) {
            auto *content = new QZTrackSheetWindow(tables(show)->trackSheet(), &window);
            content->setFileBaseName(show.document().nameForAuxWindowTitle());
            return content;
        },
        frameStorage(show.document(), &QZCueDocWindowAttributes::trackSheetFrame,
                     &QZCueDocWindowAttributes::setTrackSheetFrame));
}

bool cueSheetIsOpen(const QZShowWindowController &show)
{
    return isOpen(show, kCueSheetWindow);
}

bool trackSheetIsOpen(const QZShowWindowController &show)
{
    return isOpen(show, kTrackSheetWindow);
}

bool showWillRevert(QZShowWindowController &show)
{
    // The two sheets are closed if they were made, and showDidRevert does not reopen them.
    for (const QString &name : {kCueSheetWindow, kTrackSheetWindow})
        if (QWidget *window = show.auxWindowIfMade(name))
            window->close();
    // This has to be asked before the drop, after which the name no longer leads to a window.
    const bool notesOpen = isOpen(show, kNotesWindow);
    show.dropAuxWindowNamed(kNotesWindow);
    return notesOpen;
}

void showDidRevert(QZShowWindowController &show, bool notesWereOpen)
{
    // The reverted document may have no notes even if their window was open before; it then stays
    // closed.
    if (notesWereOpen && show.document().notes())
        openNotes(show);
}

QZGroupSubListTableView &openGroupSubList(QZShowWindowController &show, QZGroupSubListWindowController::Mode mode)
{
    // A mode other than GroupMode is treated as subs. Each kind has its own window name, so both
    // lists can be open side by side.
    const bool groups = mode == QZGroupSubListWindowController::GroupMode;
    return openWindow<QZGroupSubListTableView>(show, groups ? kGroupsWindow : kSubsWindow, [&](QWidget &window) {
        return new QZGroupSubListTableView(groups ? tables(show)->groupList() : tables(show)->subList(), &window);
    });
}

CTNotesWindow &openNotes(QZShowWindowController &show)
{
    return openWindow<CTNotesWindow>(
        show, kNotesWindow,
        [&](QWidget &window) {
            auto *content = new CTNotesWindow(show.document(), &window);
            // Closing the window (not only the show) leaves it closed at the next open.
            QZCueDocument &document = show.document();
            // The hook is installed while the content is being built, before openWindow brings the
            // window to the front, so the first Show is noticed as well. The frame object is
            // created only after this function returns, which is why it is searched for at closing
            // time and not captured.
            new OpenStateHook(window, [&document, &window](bool open) {
                if (document.notes())
                    document.notes()->setWindowShowing(open);
                // Its frame is kept as it closes, moved or not.
                if (!open)
                    if (auto *frame = window.findChild<QObject *>(QLatin1String(QZStoredWindowFrame::kObjectName),
                                                                  Qt::FindDirectChildrenOnly))
                        static_cast<QZStoredWindowFrame *>(frame)->storeAsItCloses();
            });
            return content;
        },
        notesFrameStorage(show.document()));
}

} // namespace tessaline::QZTableWindows
