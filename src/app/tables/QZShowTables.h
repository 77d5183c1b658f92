#pragma once

#include "app/patch/QZPatchTableController.h"
#include "app/tables/QZCueListWindowController.h"
#include "app/tables/QZCueTimesWindowController.h"
#include "app/tables/QZGroupSubListWindowController.h"
#include "app/tables/QZTrackSheetWindowController.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace tessaline {

class QZCommandLineController;
class QZDocumentPlayback;
class QZNetSharingDelegate;

// The table controllers of one open show (cue times, cue sheet, track
// sheet, groups and subs, and the patch table's page), made once with the show so that its windows and
// the HTTP pages use the same ones, with or without a window open.
// Holds the command line and playback unretained. Main thread.
class QZShowTables
{
public:
    // The cue tables follow playback (they select the running or next cue,
    // the cue sheet shows the fade's progress) while this lives.
    QZShowTables(QZCommandLineController &commandLine, QZDocumentPlayback *playback);
    QZShowTables(const QZShowTables &) = delete;
    QZShowTables &operator=(const QZShowTables &) = delete;

    QZCueTimesWindowController &cueTimes() { return m_cueTimes; }
    QZCueListWindowController &cueSheet() { return m_cueSheet; }
    QZTrackSheetWindowController &trackSheet() { return m_trackSheet; }
    QZGroupSubListWindowController &groupList() { return m_groups; }
    QZGroupSubListWindowController &subList() { return m_subs; }

    // Every table reads the show again (after an edit, undo or redo).
    void reloadAll();
    // The pages each table serves, by page name, and the address their links use.
    std::map<QString, QZNetSharingDelegate *> sharingPages();
    void setNetSharingAddress(const std::function<QString()> &address);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QZCueTimesWindowController m_cueTimes;
    QZCueListWindowController m_cueSheet;
    QZTrackSheetWindowController m_trackSheet;
    QZGroupSubListWindowController m_groups;
    QZGroupSubListWindowController m_subs;
    QZPatchTableController m_patchPage;
};

} // namespace tessaline
