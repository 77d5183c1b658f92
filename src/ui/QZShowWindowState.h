#pragma once

#include "document/QZCueDocWindowAttributesOwner.h"

namespace tessaline {

class QZShowWindowController;

// What a show's windows tell its file when it is written (the main window's
// frame, split, live controls, zoom, toolbar and which secondary windows are
// open), and the layout the file kept, applied when the show's window opens:
// the main window's frame (else the preferred size of a new window), the
// toolbar, and the track sheet, sequences, effects, cue sheet and notes
// windows opened again. Frames are kept with the origin at the bottom left of
// the main screen, as the file stores them. The show's window controller is
// not owned and outlives this.
// Main thread.
class QZShowWindowState : public QZDocumentWindowState
{
public:
    explicit QZShowWindowState(QZShowWindowController &show);

    QRectF mainWindowFrame() const override;
    double positionForMainSplitViewDivider() const override;
    bool hidingLiveControls() const override;
    double displayZoom() const override;
    QVariantMap toolbarConfigurationDictionary() const override;
    bool toolbarIsVisible() const override;
    qint64 windowFlags() const override;

    // As the main window is made, before its panes lay out: its frame (else
    // the preferred size of a new window).
    void applyMainWindowFrame();
    // Before the main window first shows: its zoom and toolbar.
    void applyToMainWindow();
    // Once it shows: the windows that were open when the show was saved.
    void reopenWindows();

private:
    QZShowWindowController &m_show;
};

} // namespace tessaline
