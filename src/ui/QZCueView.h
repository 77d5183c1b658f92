#pragma once

#include "app/QZChannelBoxLooks.h"
#include "app/QZChannelDisplay.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QWindow;

namespace tessaline {

class QZCommandLineController;

// The channel display of a show window: one widget that draws every channel
// box through the headless display. Its layout follows the scroll area's
// viewport; a refresh repaints only the boxes whose text or colour changed.
// Keys, clicks, drags, wheel steps and pinches go to the show's command line
// and live controller; the view edits nothing itself.
// A refresh works out a box's look once per change (a full refresh every
// box, a levels refresh only the boxes whose levels moved) and asks for one
// repaint of the box parts whose look differs from what the screen shows;
// a paint draws
// those looks and records a part as shown only when it drew it. While the
// window is hidden, minimised or covered whole
// (as far as the window system tells) nothing is worked out or drawn; one
// full paint catches up when it shows again.
// Holds the display's document, playback and the command line unretained.
// Main thread.
class QZCueView : public QWidget
{
    Q_OBJECT
public:
    // The double-click preference: 1 opens the channel's setup, 2 toggles its level.
    static constexpr const char *kDoubleClickModeKey = "channelbox-doubleclick_mode";
    static constexpr const char *kDisableOtherClickKey = "disable_mouse_other_click";

    QZCueView(QZCueDocument &document, QZDocumentPlayback *playback, QZCommandLineController &commandLine,
              QWidget *parent = nullptr);
    ~QZCueView() override;

    QZChannelDisplay &display() { return m_display; }
    const QZChannelDisplay &display() const { return m_display; }
    // Puts the view into a scroll area whose viewport it lays out for.
    void setScrollArea(QScrollArea *area);

    // The full refresh: lays the boxes out again when marked, else repaints
    // the boxes that changed since they were last drawn.
    void refreshDisplay();
    // The refresh of a fade step: only the boxes whose levels or marks
    // changed are worked out again (a full refresh when anything else may
    // have changed, such as the layout or the cues shown).
    void refreshLevels();
    void findFrameSize() { m_display.findFrameSize(); }
    // The zoom of the display and of the show's current configuration.
    void setZoom(double zoom);

    // A key for the command line (from this view or the command field);
    // answers whether it was taken.
    bool commandKey(const QKeyEvent &event);
    // The show is closing: no more command line or playback.
    void detach();

    bool clickClearsCommand() const { return m_clickClearsCommand; }
    void setClickClearsCommand(bool on) { m_clickClearsCommand = on; }
    void clearCommandForClick();
    // In widget pixels; answer the box hit, or none.
    const QZChannelBox *selectChannelAtPointToggleSetup(const QPointF &point, bool toggle, bool setup);
    void selectChannelGroupAtPoint(const QPointF &point);

    // A label clicked that carries a command: the handler runs the commands
    // that go to the show's actions ("osc:", "EFX", "SEQ") and answers
    // whether it did; every other command is typed into the command line.
    void setAnnotationCommandHandler(std::function<bool(const QString &)> handler)
    {
        m_annotationCommand = std::move(handler);
    }
    // A double click that asks for a channel's setup sheet.
    void setSetupChannelHandler(std::function<void(qint64 channel)> handler) { m_setupChannel = std::move(handler); }
    // A right or Control-click on a box opens the channel's menu at the
    // point (global pixels); Tab hands the keys to the live controls.
    void setChannelMenuHandler(std::function<void(qint64 channel, const QPoint &at)> handler)
    {
        m_channelMenu = std::move(handler);
    }
    void setTabHandler(std::function<void()> handler) { m_tab = std::move(handler); }

    // The zoom a pinch of this magnification leads to (kept within 0.9 to 1.5).
    static double zoomForMagnification(double zoom, double magnification);

    // "PrefColorChange": with "PrefChangeUpdatesCurrentColors" on, the
    // current configuration takes the preferred colours and the view redraws.
    void prefsDisplayColorsChanged();
    // Whether a person can see the display now (refreshes draw nothing otherwise).
    bool isOnScreen() const;
    // The look of each box as the screen shows it (what the latest paints drew).
    const std::vector<QZChannelBoxAppearance> &shownAppearances() const { return m_shown; }
    // Box looks worked out so far (for measurements).
    quint64 looksWorkedOut() const { return m_boxLooks.workedOut(); }
    // Paints so far: all boxes drawn, or only some (for measurements).
    quint64 fullPaintCount() const { return m_fullPaints; }
    quint64 partialPaintCount() const { return m_partialPaints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void mouseDown(QMouseEvent *event, int clickCount);
    void setLevelOfCurrentModeChannel(qint64 channel, double level);

    // A click that hit no box: a label's command or text, else false.
    bool clickAnnotationAtPoint(const QPointF &point);

    // Lays the boxes out again when marked or when the configuration's
    // options changed; answers whether it did (everything is drawn anew).
    bool layOutIfNeeded();
    // The box parts whose look differs from what the screen shows, as one
    // region (boxes side by side in a row merge into one rectangle): of the
    // boxes at the indices given (in list order), or of every box.
    QRegion changedRegion(const std::vector<size_t> *indices = nullptr);
    void recordDrawnParts();

    QZChannelDisplay m_display;
    std::function<bool(const QString &)> m_annotationCommand;
    std::function<void(qint64)> m_setupChannel;
    std::function<void(qint64, const QPoint &)> m_channelMenu;
    std::function<void()> m_tab;
    QZCommandLineController *m_commandLine;
    QPointer<QScrollArea> m_scrollArea;
    // What each box should show (worked out by the latest refresh), what
    // the screen shows, and which parts of that are known.
    QZChannelBoxLooks m_boxLooks;
    std::vector<QZChannelBoxAppearance> m_shown;
    std::vector<quint8> m_shownParts;
    std::vector<quint8> m_drawnParts;
    // A refresh came while nobody could see the display.
    bool m_looksStale = true;
    // Whether the latest paint drew live colours (a running live cue draws
    // changed levels in other colours with the same looks).
    bool m_shownAsLive = false;
    QPointer<QWindow> m_watchedWindow;
    quint64 m_fullPaints = 0;
    quint64 m_partialPaints = 0;
    bool m_clickClearsCommand = false;
    quint64 m_lastMouseDown = 0;
    quint64 m_lastLevelScroll = 0;
};

} // namespace tessaline
