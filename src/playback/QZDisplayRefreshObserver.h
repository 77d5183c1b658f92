#pragma once

namespace tessaline {

// What a show's windows do when the throttled display refresh reaches the
// main thread. The window layer implements it and registers with the show's
// QZDisplayRefresh; playback never sees a window.
// Main thread only.
class QZDisplayRefreshObserver
{
public:
    virtual ~QZDisplayRefreshObserver() = default;
    // Lay the channel boxes out again where needed, then redraw.
    virtual void cueDisplayNeedsRefresh() = 0;
    // Redraw what changed, without a new layout.
    virtual void cueDisplayNeedsRedraw() = 0;
    // The sequences window's table reloads.
    virtual void sequencesTableNeedsReload() {}
    // Remote surfaces are being brought in line with the show: the channel
    // controls show the levels again, and every fader is drawn (and echoed)
    // again, changed or not.
    virtual void channelControlsNeedReload() {}
    virtual void fadersNeedDisplay() {}
};

} // namespace tessaline
