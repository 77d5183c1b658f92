#include "ui/QZCueView.h"

#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/CommandKeys.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tessaline {

namespace {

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void QZCueView::setScrollArea(QScrollArea *area)
{
    m_scrollArea = area;
    area->setWidget(this);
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
    return QWidget::eventFilter(watched, event);
}

void QZCueView::refreshDisplay()
{
    QZDisplayConfig *config = m_display.cueSource().currentDisplayConfig().get();
    if (config && QZChannelDisplayOptions::fromConfiguration(*config) != m_display.options())
        m_display.findFrameSize();
    if (m_display.channelBoxesNeedUpdate()) {
        const QSize viewport = m_scrollArea ? m_scrollArea->viewport()->size() : size();
        const QSizeF frame = config ? m_display.createChannelBoxesForDisplayConfiguration(*config, viewport)
                                    : m_display.createChannelBoxesForViewport(viewport);
        // The layout fills the viewport's width; a taller one scrolls.
        setFixedSize(frame.toSize());
        m_shown.clear();
        update();
        return;
    }
    std::vector<QZChannelBoxAppearance> looks = m_display.appearances(m_display.channelBoxContext());
    if (looks.size() != m_shown.size()) {
        update();
        return;
    }
    const auto &boxes = m_display.channelBoxes();
    for (size_t i = 0; i < looks.size(); ++i)
        if (!(looks[i] == m_shown[i]))
            update(m_display.widgetRectForBox(boxes[i]));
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
    QPainter painter(this);
    m_shown = m_display.appearances(m_display.channelBoxContext());
    m_display.draw(painter, event->rect(), m_shown);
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

void QZCueView::detach()
{
    m_commandLine = nullptr;
    m_display.setPlayback(nullptr);
}

// ---- clicks ----

void QZCueView::clearCommandForClick()
{
    if (!m_clickClearsCommand || !m_commandLine)
        return;
    m_commandLine->clearTheCommandLine();
    m_clickClearsCommand = false;
}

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
    update(m_display.widgetRectForBox(*box));
    return box;
}

void QZCueView::selectChannelGroupAtPoint(const QPointF &point)
{
    const QZChannelBox *box = m_display.validChannelBoxForPoint(point);
    if (box && m_commandLine) {
        m_commandLine->addChannelGroupToCommandLine(box->channel());
        update();
    }
}

void QZCueView::setLevelOfCurrentModeChannel(qint64 channel, double level)
{
    QZCueDocument &doc = m_display.cueSource();
    const auto cue = doc.currentCueForMode(doc.displayMode());
    if (!cue)
        return;
    const qint64 s = doc.currentSubindex();
    m_commandLine->editor().undoableEdit([&] {
        doc.setCueChannelSubindexLevel(cue, channel, s, float(level));
        doc.setCueChannelSubindexMark(cue, channel, s, true);
    });
}

void QZCueView::mouseDown(QMouseEvent *event, int clickCount)
{
    if (!m_commandLine)
        return;
    const QPointF point = event->position();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::RightButton) {
        if (mods & Qt::AltModifier) {
            clearCommandForClick();
            selectChannelGroupAtPoint(point);
        } else {
            selectChannelAtPointToggleSetup(point, false, false);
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
        if (!selectChannelAtPointToggleSetup(point, false, false))
            m_commandLine->clearCommandLine();
        return;
    }
    clearCommandForClick();
    if (mods & Qt::AltModifier) {
        selectChannelGroupAtPoint(point);
        return;
    }
    const qint64 mode = defaults().integerForKey(QString::fromLatin1(kDoubleClickModeKey));
    const QZChannelBox *box =
        selectChannelAtPointToggleSetup(point, mods & Qt::ShiftModifier, mode == 1 && clickCount == 2);
    if (box) {
        if (mode == 2 && clickCount == 2) {
            QZCueDocument &doc = m_display.cueSource();
            const auto cue = doc.currentCueForMode(doc.displayMode());
            const double current = cue ? cue->levelForChannelSubindex(box->channel(), doc.currentSubindex()) : 0;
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
    if (event->timestamp() >= m_lastMouseDown + kDragSelectDelayMs)
        selectChannelAtPointToggleSetup(event->position(), false, false);
}

void QZCueView::wheelEvent(QWheelEvent *event)
{
    QZCueDocument &doc = m_display.cueSource();
    if (!m_commandLine || doc.shouldScrollNormally(m_commandLine->currentCommand())) {
        event->ignore();
        return;
    }
    m_clickClearsCommand = true;
    const bool undoable = event->timestamp() > m_lastLevelScroll + kScrollUndoGapMs;
    m_lastLevelScroll = event->timestamp();
    // Qt reports wheel steps in eighths of a degree, 120 to a notch; the
    // platform already turned natural scrolling into the sign.
    const QPoint angle = event->angleDelta();
    double delta = angle.y() / 120.0;
    if (event->inverted())
        delta = -delta;
    m_commandLine->deltaLevelsSwapPanTiltUndoable(delta, event->modifiers() & Qt::ShiftModifier, undoable);
    refreshDisplay();
    event->accept();
}

double QZCueView::zoomForMagnification(double zoom, double magnification)
{
    return std::clamp(zoom + 0.005 * magnification, kMinimumZoom, kMaximumZoom);
}

bool QZCueView::event(QEvent *event)
{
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
