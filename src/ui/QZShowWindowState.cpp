/*
 * Carries a show's window layout between the open windows and the attributes its document keeps.
 * The reading methods look at the live widgets, and several fall back to the stored attribute when
 * the widget is absent, so a value is not lost for want of a window. The applying methods go the
 * other way: frame, then zoom and toolbar on the main window, and reopenWindows once the window
 * has its size, which the divider position depends on.
 */
#include "ui/QZShowWindowState.h"

#include "app/QZChannelDisplay.h"
#include "app/inspector/QZInspectorTabs.h"
#include "document/CTNotes.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "platform/CTUserDefaults.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/tables/QZTableWindows.h"

#include <QToolBar>

namespace tessaline {

namespace {

// Bits that windowFlags adds together, so each needs its own: track sheet and cue sheet open give
// 8 + 512 = 520.
constexpr qint64 kTrackSheetFlag = 1 << 3;
constexpr qint64 kSequencesFlag = 1 << 4;
constexpr qint64 kEffectsFlag = 1 << 5;
constexpr qint64 kCueSheetFlag = 1 << 9;

// Found by object name, so renaming the toolbar would make it null here and its visibility would
// neither be read nor applied.
QToolBar *toolbarOf(const QZShowWindowController &show)
{
    return show.mainWindow() ? show.mainWindow()->findChild<QToolBar *>(QStringLiteral("toolbar")) : nullptr;
}

QZInspectorPane *inspectorOf(const QZShowWindowController &show)
{
    return show.mainWindow() ? show.mainWindow()->findChild<QZInspectorPane *>() : nullptr;
}

} // namespace

QZShowWindowState::QZShowWindowState(QZShowWindowController &show) : m_show(show) {}

// With no main window the result is an empty rectangle, which applyMainWindowFrame treats as no
// frame stored. The location is converted for storage, while the size is the window's own without
// the window manager's frame.
QRectF QZShowWindowState::mainWindowFrame() const
{
    const QZConsoleMainWindow *window = m_show.mainWindow();
    if (!window)
        return QRectF();
    const QRect frame = window->geometry();
    return QRectF(QZStoredWindowFrame::storedLocation(frame), QSizeF(frame.size()));
}

double QZShowWindowState::positionForMainSplitViewDivider() const
{
    // In scene mode the inspector fills the window: the position kept is the one from before.
    const QZInspectorPane *inspector = inspectorOf(m_show);
    // Also falls to the stored value when there is no inspector.
    if (inspector && !inspector->isInSceneMode())
        return inspector->positionForMainSplitViewDivider();
    return m_show.document().windowAttributes().storedSplitPosition();
}

bool QZShowWindowState::hidingLiveControls() const
{
    const QZInspectorPane *inspector = inspectorOf(m_show);
    return inspector ? inspector->hidingLiveControls() : m_show.document().windowAttributes().liveControlsHidden();
}

// Takes the zoom in use on the channel display, or the stored one when there is no view to ask.
double QZShowWindowState::displayZoom() const
{
    const QZCueView *view = m_show.cueView();
    return view ? view->display().zoom() : m_show.document().windowAttributes().displayZoom();
}

QVariantMap QZShowWindowState::toolbarConfigurationDictionary() const
{
    // The toolbar has no configuration of its own to keep: what the file held is kept.
    return m_show.document().windowAttributes().toolbarConfigurationDictionary().value_or(QVariantMap());
}

bool QZShowWindowState::toolbarIsVisible() const
{
    // isHidden rather than isVisible: a toolbar inside a window that is not on screen still counts
    // as shown unless it was hidden itself.
    const QToolBar *toolbar = toolbarOf(m_show);
    return toolbar && !toolbar->isHidden();
}

// Reads the windows as they are now. The notes window has no bit here; reopenWindows takes its
// state from the notes themselves.
qint64 QZShowWindowState::windowFlags() const
{
    qint64 flags = 0;
    if (QZTableWindows::trackSheetIsOpen(m_show))
        flags |= kTrackSheetFlag;
    if (QZTableWindows::cueSheetIsOpen(m_show))
        flags |= kCueSheetFlag;
    if (const QZPlaybackPanes *panes = m_show.playbackPanes()) {
        if (panes->sequencesWindowIsOpen())
            flags |= kSequencesFlag;
        if (panes->effectsWindowIsOpen())
            flags |= kEffectsFlag;
    }
    return flags;
}

void QZShowWindowState::applyMainWindowFrame()
{
    QZConsoleMainWindow *window = m_show.mainWindow();
    if (!window)
        return;
    // Only a show without a stored frame takes the size from the user defaults, and only when both
    // are positive: a width of 1200 with a height of 0 leaves the window's size alone.
    if (m_show.document().windowAttributes().mainWindowFrame().isEmpty()) {
        const auto &defaults = CTUserDefaults::standardUserDefaults();
        const double width = defaults.floatForKey(QStringLiteral("wframe_w"));
        const double height = defaults.floatForKey(QStringLiteral("wframe_h"));
        if (width > 0 && height > 0)
            window->resize(QSizeF(width, height).toSize());
    }
    // Kept on a screen with the window manager's frame, never larger than it.
    // The show reads the frame back when it is saved: nothing to store here.
    QZStoredWindowFrame::Storage placeOnly;
    // Captures the show rather than this object, so the function does not depend on how long this
    // object lives. An unset location stands for a frame that was never stored.
    placeOnly.location = [&show = m_show] {
        const QRectF frame = show.document().windowAttributes().mainWindowFrame();
        return frame.isEmpty() ? QPointF(QZCueDocWindowAttributes::kUnset, QZCueDocWindowAttributes::kUnset)
                               : frame.topLeft();
    };
    placeOnly.size = [&show = m_show] { return show.document().windowAttributes().mainWindowFrame().size(); };
    new QZStoredWindowFrame(*window, std::move(placeOnly), {});
}

void QZShowWindowState::applyToMainWindow()
{
    // A stored zoom of 0 or less counts as none, and an equal one is skipped to spare setting the
    // view again.
    const QZCueDocWindowAttributes &attributes = m_show.document().windowAttributes();
    if (QZCueView *view = m_show.cueView(); view && attributes.displayZoom() > 0
                                            && attributes.displayZoom() != view->display().zoom())
        view->setZoom(attributes.displayZoom());
    // Outside scene mode: 1 shows the toolbar, another stored value hides it.
    const QZInspectorPane *inspector = inspectorOf(m_show);
    if (QToolBar *toolbar = toolbarOf(m_show); toolbar && !(inspector && inspector->isInSceneMode())) {
        // 0 leaves the toolbar as it is, so a show with no stored choice does not hide it; 1 shows
        // it and, say, 2 hides it.
        if (attributes.toolbarVisible() == 1)
            toolbar->show();
        else if (attributes.toolbarVisible() != 0)
            toolbar->hide();
    }
}

void QZShowWindowState::reopenWindows()
{
    const QZCueDocWindowAttributes &attributes = m_show.document().windowAttributes();
    // The window has its frame and has laid out: the divider goes back where the show kept it.
    if (QZInspectorPane *inspector = inspectorOf(m_show); inspector && !inspector->isInSceneMode())
        if (const int position = QZInspectorTabs::splitPositionForStoredPosition(attributes.storedSplitPosition());
            position > 0)
            inspector->setPositionForMainSplitViewDivider(position);
    if (attributes.showTracksheetOnLoad())
        QZTableWindows::openTrackSheet(m_show);
    // The panes are gone once the window has closed, so both floating windows depend on this test.
    if (QZPlaybackPanes *panes = m_show.playbackPanes()) {
        if (attributes.showSequencesWindowOnLoad())
            panes->showSequencesWindow();
        if (attributes.showEffectsWindowOnLoad())
            panes->showEffectsWindow();
    }
    if (attributes.showCuesheetOnLoad())
        QZTableWindows::openCueSheet(m_show);
    // A show may have no notes; the window opens again only when the notes say it was showing.
    const auto &notes = m_show.document().notes();
    if (notes && notes->windowShowing())
        QZTableWindows::openNotes(m_show);
}

} // namespace tessaline
