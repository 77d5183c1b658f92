/*
 * Turns the selected rows of a cue table into entries and runs delete, copy, cut and paste on
 * them. Row numbers are resolved through cueOfRow(), which a subclass may override, and the
 * entries then go to CueTableEditing or the structure editor. After a deletion or a paste the
 * table is read again through the subclass's reload(), so row numbers held from before no longer
 * count.
 */
#include "app/tables/CueTableController.h"

#include "app/tables/CueTableEditing.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "platform/Pasteboard.h"

#include <algorithm>

namespace tessaline {

CueTableController::CueTableController(QZCommandLineController &commandLine, QZDocumentPlayback *playback)
    : m_cl(commandLine)
    , m_doc(commandLine.document())
    , m_editor(commandLine.editor())
    , m_structure(std::make_unique<QZCueStructureEditor>(commandLine.editor()))
    , m_playback(playback)
{
}

CueTableController::~CueTableController() = default;

std::shared_ptr<QZCueList> CueTableController::cueList() const
{
    return cueDocument().cues();
}

std::shared_ptr<QZCue> CueTableController::cueAtIndex(qsizetype row) const
{
    const auto list = cueList();
    if (!list || row < 0 || row >= list->count())
        return nullptr;
    return list->cues()[row];
}

QList<std::shared_ptr<QZCue>> CueTableController::cuesOfRows(const QList<qsizetype> &rows)
{
    QList<qsizetype> sorted = rows;
    // Sorting makes the result independent of the order of selection, and an entry shown by
    // several rows is taken once. Rows 5, 2, 2 give the entry of row 2, then that of row 5; rows
    // without an entry are skipped.
    std::sort(sorted.begin(), sorted.end());
    QList<std::shared_ptr<QZCue>> cues;
    for (qsizetype row : sorted)
        if (const auto cue = cueOfRow(row); cue && !cues.contains(cue))
            cues.append(cue);
    return cues;
}

bool CueTableController::deleteCue(const QList<qsizetype> &rows)
{
    // The order of the tests keeps the question from appearing when nothing is selected or
    // deleting is not allowed now.
    if (rows.isEmpty() || !mayDelete() || !CueTableEditing::askToDelete())
        return false;
    deleteCues(rows);
    return true;
}

void CueTableController::deleteCues(const QList<qsizetype> &rows)
{
    // All rows are turned into entries before the first deletion, since each removal would shift
    // the rows after it.
    const auto cues = cuesOfRows(rows);
    if (cues.isEmpty())
        return;
    makeCurrentAfterDelete(CueTableEditing::deleteEntries(m_editor, *m_structure, cueList(), cues));
    reload();
}

void CueTableController::makeCurrentAfterDelete(const std::shared_ptr<QZCue> &entry)
{
    cueDocument().setCurrentQZCue(entry);
}

void CueTableController::copyCues(const QList<qsizetype> &rows)
{
    // The copies hold what the cues play, so that they play the same where they are pasted.
    const QZTrackedLevels played = cueDocument().trackedLevels();
    QList<std::shared_ptr<QZCue>> copies;
    for (const auto &cue : cuesOfRows(rows))
        copies.append(played.playedCue(*cue));
    CueTableEditing::copyEntries(copies);
}

void CueTableController::cut(const QList<qsizetype> &rows)
{
    // Copying has to come first: it finds the entries by row and works out their played levels
    // while they are still in the list.
    copyCues(rows);
    deleteCues(rows);
}

bool CueTableController::canPaste() const
{
    const QMimeData *mime = Pasteboard::general()->mimeData();
    if (!mime || cueList() != m_doc.currentCueList())
        return false;
    return mime->hasFormat(QString::fromLatin1(QZCueStructureEditor::kCueType))
           || mime->hasFormat(QString::fromLatin1(QZCueStructureEditor::kCuesType)) || mime->hasText();
}

void CueTableController::paste()
{
    if (!canPaste())
        return;
    m_structure->pasteCues();
    reload();
}

} // namespace tessaline
