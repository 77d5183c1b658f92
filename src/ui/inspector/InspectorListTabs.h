#pragma once

#include "app/tables/PrintableSheet.h"

namespace tessaline {

class QZCueDocument;
class QZInspectorPane;
class QZPatchTableWindow;
class QZShowWindowController;

// The cue list, group and sub tabs of the inspector: the list windows' own
// table views over the show's table controllers, with the Edit menu's
// operations. Nothing without the show's table controllers.
void installInspectorListTabs(QZInspectorPane &pane, QZShowWindowController &show);

// The patch table of the patch tab as it prints, headed "Channel Patch: "
// and the show's name.
PrintableSheet printableSheetOfPatch(const QZPatchTableWindow &patch, const QZCueDocument &document);

} // namespace tessaline
