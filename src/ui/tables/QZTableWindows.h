#pragma once

#include "app/QZShowSharing.h"
#include "app/tables/QZGroupSubListWindowController.h"

namespace tessaline {

class QZCueListWindow;
class QZCueTimesTableView;
class QZGroupSubListTableView;
class QZImportExportMenu;
class CTNotesWindow;
class QZShowTables;
class QZShowWindowController;
class QZTrackSheetWindow;

// The table windows of an open show: the show's table controllers (made once
// per show and kept with its main window), the Tables menu that opens the
// cue list, cue sheet, track sheet, group, sub and notes windows and prints the channel display
// (the cue sheet, track sheet and notes windows open where the show kept them),
// the tables' pages for the HTTP sharing, and their refresh after edits.
// Main thread.
namespace QZTableWindows {

// Makes the show's table controllers and adds the Tables menu and the
// import, export and merge commands to its main window.
void install(QZShowWindowController &show);
// The show's controllers (none before install).
QZShowTables *tables(QZShowWindowController &show);
// The tables' pages go into the show's sharing hooks.
void addSharingPages(QZShowWindowController &show, QZShowSharing::Hooks &hooks);
// Every open table reads the show again.
void reloadTables(QZShowWindowController &show);
// The cue sheet and the cue times lists (window and inspector tab) select the
// cue of that number, without making it current again.
void selectCueWithNumber(QZShowWindowController &show, float number);

QZCueTimesTableView &openCueTimes(QZShowWindowController &show);
QZCueListWindow &openCueSheet(QZShowWindowController &show);
QZTrackSheetWindow &openTrackSheet(QZShowWindowController &show);
CTNotesWindow &openNotes(QZShowWindowController &show);
// Whether the window is made and shown (a save keeps which windows were open).
bool cueSheetIsOpen(const QZShowWindowController &show);
// Before a revert: the cue sheet and track sheet close (a text edited in
// place goes into the show as it was) and the notes window goes, so that no
// page as edited is shown or typed back into the saved notes; answers whether
// the notes window was open.
bool showWillRevert(QZShowWindowController &show);
// After a revert (or a failed one): a notes window that was open opens again
// on the show's notes, where they keep it; a show without notes has none.
void showDidRevert(QZShowWindowController &show, bool notesWereOpen);
bool trackSheetIsOpen(const QZShowWindowController &show);
QZGroupSubListTableView &openGroupSubList(QZShowWindowController &show, QZGroupSubListWindowController::Mode mode);
// The show window's import, export and merge commands (none before install).
QZImportExportMenu *importExport(QZShowWindowController &show);

} // namespace QZTableWindows

} // namespace tessaline
