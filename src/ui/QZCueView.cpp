/*
 * Shows the channel boxes and turns keys, clicks and wheel steps into command line edits. A
 * refresh works out the looks in m_boxLooks, changedRegion() compares them with m_shown, the looks
 * last painted, and only the box parts that differ are asked to repaint; paintEvent() draws them
 * and recordDrawnParts() notes what was drawn. While the view cannot be seen, a refresh just sets
 * m_looksStale and the next paint catches up. A new layout empties these caches.
 */
#include "ui/QZCueView.h"

#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/CommandKeys.h"
#include "ui/QZWindowCoverage.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

namespace tessaline {

namespace {

// A left press at 1000 ms selects by dragging from 1250 ms on, so a slip of the hand during a
// short click picks up no neighbour.
constexpr quint64 kDragSelectDelayMs = 250;
constexpr quint64 kScrollUndoGapMs = 500;
constexpr double kMinimumZoom = 0.9;
constexpr double kMaximumZoom = 1.5;

CTUserDefaults &defaults()
{
    return CTUserDefaults::standardUserDefaults();
}

} // namespace

QZCueView::QZCueView(QZCueDocument &document, QZDocumentPlayback *playback, QZCommandLineController &commandLine,
                     QWidget *parent)
    : QWidget(parent)
    , m_display(document, playback)
    , m_commandLine(&commandLine)
{
    setObjectName(QStringLiteral("cueView"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background first, so drawRegion() has to cover every pixel of the
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    CTNotificationCenter::defaultCenter().addObserver(this, QStringLiteral("PrefColorChange"), nullptr,
                                                      [this](const CTNotification &) { prefsDisplayColorsChanged(); });
}

QZCueView::~QZCueView()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZCueView::prefsDisplayColorsChanged()
{
    if (!defaults().boolForKey(QStringLiteral("PrefChangeUpdatesCurrentColors")))
        return;
    if (QZDisplayConfig *config = m_display.cueSource().currentDisplayConfig().get())
        config->loadColorsFromDefaults();
    refreshDisplay();
}

void QZCueView::setScrollArea(QScrollArea *area)
{
    m_scrollArea = area;
    area->setWidget(this);
    // The view sets its own fixed size in layOutIfNeeded(); a resizable widget would be stretched
    // to the viewport instead.
    area->setWidgetResizable(false);
    area->viewport()->installEventFilter(this);
    findFrameSize();
}

bool QZCueView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scrollArea && watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        findFrameSize();
        refreshDisplay();
    }
    // Exposed or uncovered again after refreshes nobody saw: one full paint
    // catches up (the window system would only show the old picture again).
    // Checked once the window has taken its new state.
    if (watched == m_watchedWindow && m_looksStale &&
        (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because the call is queued: a paint in between may have caught up,
                // or the window may be hidden again.
                if (m_looksStale && isOnScreen())
                    update();
            },
            Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// True means the boxes were laid out anew, the caches emptied and a full paint requested, so the
// caller has nothing left to refresh.
bool QZCueView::layOutIfNeeded()
{
    QZDisplayConfig *config = m_display.cueSource().currentDisplayConfig().get();
    if (config && QZChannelDisplayOptions::fromConfiguration(*config) != m_display.options())
        m_display.findFrameSize();
    if (!m_display.channelBoxesNeedUpdate())
        return false;
    const QSize viewport = m_scrollArea ? m_scrollArea->viewport()->size() : size();
    const QSizeF frame = config ? m_display.createChannelBoxesForDisplayConfiguration(*config, viewport)
                                : m_display.createChannelBoxesForViewport(viewport);
    // The layout fills the viewport's width; a taller one scrolls.
    setFixedSize(frame.toSize());
    // Entries belong to a box by position, and after a new layout the same index may be another
    // channel. Kept, they could pass a box as already painted when it is not.
    m_boxLooks.clear();
    m_shown.clear();
    m_shownParts.clear();
    m_looksStale = true;
    update();
    return true;
}

void QZCueView::refreshDisplay()
{
    if (layOutIfNeeded())
        return;
    // Nobody sees the boxes, so the work is put off; eventFilter() and showEvent() ask for the
    // paint that makes it up.
    if (!isOnScreen()) {
        m_looksStale = true;
        return;
    }
    m_boxLooks.refreshAll(m_display.cueSource(), m_display.channelBoxes(), m_display.channelBoxContext());
    m_looksStale = false;
    if (m_display.displayAsLive() != m_shownAsLive) {
        // Same looks, other colours: every box is drawn again.
        m_shownAsLive = !m_shownAsLive;
        m_shownParts.assign(m_shownParts.size(), 0);
    }
    const QRegion changed = changedRegion();
    if (!changed.isEmpty())
        update(changed);
}

// The short way for level changes: compares only the boxes m_boxLooks reports as changed, instead
// of all of them. Stale looks, a different box count or a switch of the live colours call for the
// full refresh.
void QZCueView::refreshLevels()
{
    if (m_looksStale || m_boxLooks.size() != m_display.channelBoxes().size() ||
        m_display.displayAsLive() != m_shownAsLive) {
        refreshDisplay();
        return;
    }
    if (layOutIfNeeded())
        return;
    if (!isOnScreen()) {
        m_looksStale = true;
        return;
    }
    const std::vector<size_t> &changed =
        m_boxLooks.refreshLevels(m_display.cueSource(), m_display.channelBoxes(), m_display.channelBoxContext());
    if (changed.empty())
        return;
    const QRegion region = changedRegion(&changed);
    if (!region.isEmpty())
        update(region);
}

bool QZCueView::isOnScreen() const
{
    return QZWindowCoverage::isSeen(*this);
}

// Finds what differs between the looks now and those last painted, for the listed boxes or, with a
// null list, for all. A change found here is not marked as painted, so it stays reported until
// recordDrawnParts() has seen it drawn.
QRegion QZCueView::changedRegion(const std::vector<size_t> *indices)
{
    using D = QZChannelDisplay;
    const std::vector<QZChannelBoxAppearance> &looks = m_boxLooks.looks();
    const size_t count = looks.size();
    if (m_shown.size() != count) {
        m_shown.assign(count, QZChannelBoxAppearance());
        m_shownParts.assign(count, 0);
    }
    QRegion region;
    QRect strip;
    quint8 stripParts = 0;
    const size_t walk = indices ? indices->size() : count;
    for (size_t n = 0; n < walk; ++n) {
        const size_t i = indices ? (*indices)[n] : n;
        if (i >= count)
            continue;
        // A part whose bit is missing has not been painted since the last reset, so it counts as
        // changed even if the looks agree.
        const quint8 known = m_shownParts[i];
        quint8 parts = 0;
        if (!(known & D::kUpperPart) || !m_shown[i].sameUpperPart(looks[i]))
            parts |= D::kUpperPart;
        if (!(known & D::kLowerPart) || !m_shown[i].sameLowerPart(looks[i]))
            parts |= D::kLowerPart;
        if (!parts)
            continue;
        const QRect rect = m_display.widgetRectForBoxPart(i, parts);
        // Neighbours in a row with the same parts changed make one rectangle.
        if (parts == stripParts && rect.top() == strip.top() && rect.bottom() == strip.bottom() &&
            rect.left() <= strip.right() + 1 && rect.right() >= strip.right()) {
            // QRect's right edge is inclusive: a strip from 0 to 39 takes in a box from 40 to 79
            // and then ends at 79. A gap of one pixel, another row or other parts starts a new
            // strip.
            strip.setRight(rect.right());
            continue;
        }
        if (stripParts)
            region += strip;
        strip = rect;
        stripParts = parts;
    }
    if (stripParts)
        region += strip;
    return region;
}

// Runs right after drawRegion(), while m_drawnParts and the looks still belong to the same paint.
// If only the upper half of a box was drawn, the lower half keeps its old look in m_shown and the
// next changedRegion() still reports it.
void QZCueView::recordDrawnParts()
{
    using D = QZChannelDisplay;
    const std::vector<QZChannelBoxAppearance> &looks = m_boxLooks.looks();
    for (size_t i = 0; i < m_drawnParts.size() && i < m_shown.size() && i < looks.size(); ++i) {
        const quint8 drawn = m_drawnParts[i];
        if (!drawn)
            continue;
        QZChannelBoxAppearance &shown = m_shown[i];
        const QZChannelBoxAppearance &look = looks[i];
        if (drawn == (D::kUpperPart | D::kLowerPart))
            shown = look;
        else if (drawn & D::kUpperPart)
            shown.takeUpperPart(look);
        else
            shown.takeLowerPart(look);
        m_shownParts[i] |= drawn;
    }
}

void QZCueView::setZoom(double zoom)
{
    if (QZDisplayConfig *config = m_display.cueSource().currentDisplayConfig().get())
        config->setZoom(zoom);
    m_display.setZoom(zoom);
    refreshDisplay();
}

void QZCueView::paintEvent(QPaintEvent *event)
{
    const QRegion &region = event->region();
    if (m_looksStale || m_boxLooks.size() != m_display.channelBoxes().size()) {
        // Shown again after refreshes nobody saw: work the looks out now;
        // what changed outside this paint is painted next.
        m_boxLooks.refreshAll(m_display.cueSource(), m_display.channelBoxes(), m_display.channelBoxContext());
        m_looksStale = false;
        if (m_display.displayAsLive() != m_shownAsLive) {
            m_shownAsLive = !m_shownAsLive;
            m_shownParts.assign(m_shownParts.size(), 0);
        }
        // This paint covers its own region, so only the remainder is asked for. It is queued to
        // run after the paint, and rest is captured by value because the event is gone by then.
        const QRegion rest = changedRegion() - region;
        if (!rest.isEmpty())
            QMetaObject::invokeMethod(this, [this, rest] { update(rest); }, Qt::QueuedConnection);
    }
    const std::vector<QZChannelBoxAppearance> &looks = m_boxLooks.looks();
    if (m_shown.size() != looks.size()) {
        m_shown.assign(looks.size(), QZChannelBoxAppearance());
        m_shownParts.assign(looks.size(), 0);
    }
    QPainter painter(this);
    m_display.drawRegion(painter, region, looks, m_drawnParts);
    recordDrawnParts();
    if ((visibleRegion() - region).isEmpty())
        ++m_fullPaints;
    else
        ++m_partialPaints;
}

void QZCueView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's exposure tells when it is minimised or covered.
    QWindow *handle = window()->windowHandle();
    if (handle && handle != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        handle->installEventFilter(this);
        m_watchedWindow = handle;
    }
    QZWindowCoverage::shared().watch(handle);
    if (m_looksStale)
        update();
}

void QZCueView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void QZCueView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- keys ----

bool QZCueView::commandKey(const QKeyEvent &event)
{
    // False hands the key back to the caller: no characters, Control held, or detached. The main
    // window's command field calls this too, so a key does the same in either place.
    const QString characters = commandCharactersForKeyEvent(event);
    if (!m_commandLine || characters.isEmpty() || (event.modifiers() & Qt::ControlModifier))
        return false;
    m_commandLine->keyDown(characters);
    refreshDisplay();
    return true;
}

void QZCueView::keyPressEvent(QKeyEvent *event)
{
    // Tab belongs to the live key control; it never reaches the command line.
    if (event->key() == Qt::Key_Tab)
        return;
    if (!commandKey(*event))
        QWidget::keyPressEvent(event);
}

// Call before the command line or the playback goes away. The handlers test m_commandLine for
// null, so later events change no selection or level.
void QZCueView::detach()
{
    m_commandLine = nullptr;
    m_display.setPlayback(nullptr);
}

// ---- clicks ----

void QZCueView::clearCommandForClick()
{
    // Set by a level scroll, the flag works once: the first click afterwards starts on an empty
    // command line, and further clicks build on that one.
    if (!m_clickClearsCommand || !m_commandLine)
        return;
    m_commandLine->clearTheCommandLine();
    m_clickClearsCommand = false;
}

// Null means no valid box at the point, or detached; mouseDown() reads it as a click between
// boxes. With setup on, toggle has no effect.
const QZChannelBox *QZCueView::selectChannelAtPointToggleSetup(const QPointF &point, bool toggle, bool setup)
{
    const QZChannelBox *box = m_display.validChannelBoxForPoint(point);
    if (!box || !m_commandLine)
        return nullptr;
    if (setup) {
        // The channel becomes the only one selected, then its sheet opens.
        m_commandLine->clearCommandLine();
        m_commandLine->addChannelToCommandLineToggle(box->channel(), false);
        if (m_setupChannel)
            m_setupChannel(box->channel());
    } else {
        m_commandLine->addChannelToCommandLineToggle(box->channel(), toggle);
    }
    refreshDisplay();
    return box;
}

void QZCueView::selectChannelGroupAtPoint(const QPointF &point)
{
    const QZChannelBox *box = m_display.validChannelBoxForPoint(point);
    if (box && m_commandLine) {
        m_commandLine->addChannelGroupToCommandLine(box->channel());
        refreshDisplay();
    }
}

// Writes the level and the mark in one edit, and nothing when the display mode has no current cue.
// Needs m_commandLine, which mouseDown() has tested.
void QZCueView::setLevelOfCurrentModeChannel(qint64 channel, double level)
{
    QZCueDocument &doc = m_display.cueSource();
    const auto cue = doc.currentCueForMode(doc.displayMode());
    if (!cue)
        return;
    const qint64 s = doc.currentSubindex();
    m_commandLine->editor().undoableEdit([&] {
        doc.recordCueChannelSubindexLevel(cue, channel, s, float(level));
        doc.setCueChannelSubindexMark(cue, channel, s, true);
    });
}

void QZCueView::mouseDown(QMouseEvent *event, int clickCount)
{
    if (!m_commandLine)
        return;
    const QPointF point = event->position();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Right clicks skip clearCommandForClick() unless Alt is held, so the menu opens with the
    // command kept and the channel added; a plain one between boxes does nothing.
    if (event->button() == Qt::RightButton) {
        if (mods & Qt::AltModifier) {
            clearCommandForClick();
            selectChannelGroupAtPoint(point);
        } else if (const QZChannelBox *box = selectChannelAtPointToggleSetup(point, false, false); box && m_channelMenu) {
            m_channelMenu(box->channel(), event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        if (!defaults().boolForKey(QString::fromLatin1(kDisableOtherClickKey))) {
            clearCommandForClick();
            selectChannelGroupAtPoint(point);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_lastMouseDown = event->timestamp();
    if (mods & Qt::ControlModifier) {
        if (const QZChannelBox *box = selectChannelAtPointToggleSetup(point, false, false); !box)
            m_commandLine->clearCommandLine();
        else if (m_channelMenu)
            m_channelMenu(box->channel(), event->globalPosition().toPoint());
        return;
    }
    clearCommandForClick();
    if (mods & Qt::AltModifier) {
        selectChannelGroupAtPoint(point);
        return;
    }
    // Mode 1 opens the setup on a double click, mode 2 switches the level; with other values the
    // second click selects like the first.
    const qint64 mode = defaults().integerForKey(QString::fromLatin1(kDoubleClickModeKey));
    const QZChannelBox *box =
        selectChannelAtPointToggleSetup(point, mods & Qt::ShiftModifier, mode == 1 && clickCount == 2);
    if (box) {
        if (mode == 2 && clickCount == 2) {
            QZCueDocument &doc = m_display.cueSource();
            const auto cue = doc.currentCueForMode(doc.displayMode());
            const double current =
                cue ? doc.trackedLevels().levelForChannelSubindex(*cue, box->channel(), doc.currentSubindex()) : 0;
            // A channel at 0 goes to 100, one at 35 or 100 goes to 0. Without a cue current is 0
            // too, but the call then writes nothing.
            setLevelOfCurrentModeChannel(box->channel(), current == 0 ? 100 : 0);
        }
        refreshDisplay();
        return;
    }
    // Between boxes: a label, else a fresh start.
    if (!clickAnnotationAtPoint(point))
        m_commandLine->clearCommandLine();
    refreshDisplay();
}

// True when a label was hit, false lets mouseDown() clear the command line. A command label goes
// to m_annotationCommand first and is added to the command line only if no handler takes it.
bool QZCueView::clickAnnotationAtPoint(const QPointF &point)
{
    bool isCommand = false;
    const std::optional<QString> text = m_display.annotationTextAtPixel(point, isCommand);
    if (!text)
        return false;
    if (!isCommand)
        m_commandLine->addChannelsContainingGroupStringToCommandLine(*text);
    else if (!(m_annotationCommand && m_annotationCommand(*text)))
        m_commandLine->appendStringToCommandLine(*text);
    return true;
}

void QZCueView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    mouseDown(event, 1);
}

void QZCueView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mouseDown(event, 2);
}

void QZCueView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Toggling is off because many moves arrive over one box, and each would flip it.
    if (event->timestamp() >= m_lastMouseDown + kDragSelectDelayMs)
        selectChannelAtPointToggleSetup(event->position(), false, false);
}

void QZCueView::wheelEvent(QWheelEvent *event)
{
    QZCueDocument &doc = m_display.cueSource();
    // The document decides from the current command whether the wheel means levels; ignored, the
    // event goes on to the scroll area.
    if (!m_commandLine || doc.shouldScrollNormally(m_commandLine->currentCommand())) {
        event->ignore();
        return;
    }
    m_clickClearsCommand = true;
    // Each step is measured from the one before, not from the first: steps at 1000, 1400 and 1800
    // ms run on, and one at 2400 ms, 600 later, is undoable again.
    const bool undoable = event->timestamp() > m_lastLevelScroll + kScrollUndoGapMs;
    m_lastLevelScroll = event->timestamp();
    // Qt reports wheel steps in eighths of a degree, 120 to a notch; the
    // platform already turned natural scrolling into the sign.
    const QPoint angle = event->angleDelta();
    double delta = angle.y() / 120.0;
    // Undoes the flip of natural scrolling, so that the same turn changes levels the same way
    // under either setting.
    if (event->inverted())
        delta = -delta;
    m_commandLine->deltaLevelsSwapPanTiltUndoable(delta, event->modifiers() & Qt::ShiftModifier, undoable);
    refreshDisplay();
    event->accept();
}

// Zoom 1.0 with magnification 20 gives 1.1; with 200 it would be 2.0 and is held at 1.5.
double QZCueView::zoomForMagnification(double zoom, double magnification)
{
    return std::clamp(zoom + 0.005 * magnification, kMinimumZoom, kMaximumZoom);
}

bool QZCueView::event(QEvent *event)
{
    // Tab goes to the live key control before the focus chain sees it.
    if (event->type() == QEvent::KeyPress && m_tab && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
        && !(static_cast<QKeyEvent *>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Returning true stops Qt from moving the focus along. Without a handler, or with Control
        // or Alt held, Tab goes on to QWidget::event().
        m_tab();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setZoom(zoomForMagnification(m_display.zoom(), gesture->value()));
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace tessaline
