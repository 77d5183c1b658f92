/*
 * Builds a show's table controllers on one command line and gives the rest of the program a single
 * place to reload them, find their web pages and set their link address. Playback drives the cue
 * tables through two callbacks installed by the constructor. Groups and subs are two instances of
 * one class, told apart by their mode.
 */
#include "app/tables/QZShowTables.h"

#include "commandline/QZCommandLineController.h"
#include "playback/QZDocumentPlayback.h"

namespace tessaline {

QZShowTables::QZShowTables(QZCommandLineController &commandLine, QZDocumentPlayback *playback)
    : m_cueTimes(commandLine, playback)
    , m_cueSheet(commandLine, playback)
    , m_trackSheet(commandLine)
    , m_groups(commandLine, playback, QZGroupSubListWindowController::GroupMode)
    , m_subs(commandLine, playback, QZGroupSubListWindowController::SubMode)
    , m_patchPage(commandLine.document(), QZPatchTableController::Use::PageOnly)
{
    // Playback may go before or after the tables: the follower it keeps
    // does nothing once they are gone.
    if (playback) {
        // The callbacks hold a weak pointer because a shared one would keep the flag alive as long
        // as playback kept them, and the test for expiry would never succeed.
        std::weak_ptr<bool> alive = m_alive;
        playback->setCueTablesFollower({[this, alive](float number) {
                                            if (alive.expired())
                                                return;
                                            // A cue number moves the selection in both cue tables;
                                            // the fade fraction below concerns the cue sheet
                                            // alone.
                                            m_cueTimes.selectCueWithNumber(number);
                                            m_cueSheet.selectCueWithNumber(number);
                                        },
                                        [this, alive](double fraction) {
                                            if (!alive.expired())
                                                m_cueSheet.setCueFadePercentage(fraction);
                                        }});
    }
}

void QZShowTables::reloadAll()
{
    m_cueTimes.reload();
    m_cueSheet.reload();
    m_trackSheet.reload();
    m_groups.reload();
    m_subs.reload();
}

std::map<QString, QZNetSharingDelegate *> QZShowTables::sharingPages()
{
    // The pointers refer to members, so the map must not be used after this object is gone. Both
    // cue pages lead to the same controller.
    return {{QStringLiteral("cues.html"), &m_cueTimes},
            {QStringLiteral("cues.pdf"), &m_cueTimes},
            {QStringLiteral("groups.html"), &m_groups},
            {QStringLiteral("subs.html"), &m_subs},
            {QStringLiteral("patch.html"), &m_patchPage}};
}

void QZShowTables::setNetSharingAddress(const std::function<QString()> &address)
{
    m_cueTimes.setNetSharingAddress(address);
    m_cueSheet.setNetSharingAddress(address);
    m_groups.setNetSharingAddress(address);
    m_subs.setNetSharingAddress(address);
    m_patchPage.setNetSharingAddress(address);
}

} // namespace tessaline
