#pragma once

#include <QImage>
#include <QString>

namespace tessaline {

class QZNetSharingDelegate;

// What a show's web pages need beyond the show document, filled by the
// application: the sharing address, the show's command line, the main
// window's buttons, the channel display's picture and the windows that own
// the other pages.
// Main thread.
class QZShowWebActions
{
public:
    virtual ~QZShowWebActions() = default;
    // host:port as links use it.
    virtual QString netSharingAddress() const = 0;
    // One console command string, as typed remotely: why it was refused
    // (not run as written), or an empty text when it ran.
    virtual QString interpretExternalCommandString(const QString &command) = 0;
    // A main-page button by its field name: "prev", "next", "cue", "group",
    // "sub", "live", "intensity", "frame", "pan", "tilt", "iris", "beam".
    virtual void performPageButton(const QString &name) = 0;
    // The label before the current cue's number ("Cue", "Group", "Sub", ...).
    virtual QString cueLabel() const = 0;
    // The channel display as it looks now; a null image when there is none.
    virtual QImage displayImage() = 0;
    // The owner of a page of another window ("cues.html", "patch.html", ...);
    // none when that page is not served.
    virtual QZNetSharingDelegate *pageOwner(const QString &page) = 0;
};

} // namespace tessaline
