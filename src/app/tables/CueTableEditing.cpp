/*
 * Carries out the edits that cue tables share, together with the questions and refusals around
 * them. Renumbering and deleting make their changes inside one undoableEdit() call each, under a
 * name that tells the entry or the count. Checks and questions come before that call, so a refused
 * or cancelled edit leaves the list as it was. Copying and exporting stay outside undo: one puts
 * an archive on the pasteboard, the other writes a text file.
 */
#include "app/tables/CueTableEditing.h"

#include "app/tables/TableExport.h"
#include "cues/QZCueNumberText.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZGroup.h"
#include "cues/QZSub.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTNumberText.h"
#include "platform/Pasteboard.h"

#include <QMimeData>

namespace tessaline::CueTableEditing {

namespace {

// "Cue 4", "Group 2", "Sub 1".
QString entryTitle(const QZCue &entry)
{
    const QString kind = dynamic_cast<const QZSub *>(&entry)     ? QStringLiteral("Sub")
                       : dynamic_cast<const QZGroup *>(&entry) ? QStringLiteral("Group")
                                                                : QStringLiteral("Cue");
    return kind + QLatin1Char(' ') + entry.numberString();
}

} // namespace

QString undoName(const QZCue &entry, const QString &what)
{
    return QStringLiteral("%1 %2").arg(entryTitle(entry), what);
}

void refuseEdit(const QString &message, const QString &informative)
{
    AlertPresenter::tell(message, informative);
}

bool isNegativeTime(const QString &text)
{
    // Blank text is ruled out first, so an emptied cell does not count as negative whatever the
    // time parser makes of it.
    return !text.trimmed().isEmpty() && QZCueTime::secondsWithTimeString(text) < 0;
}

bool renumberEntry(QZDocumentEditor &editor, QZCueStructureEditor &structure,
                   const std::shared_ptr<QZCueList> &list,
                   const std::shared_ptr<QZCue> &entry, const QString &text)
{
    if (!list || !entry)
        return false;
    const float number = floatValue(text);
    // Written as a negation so that a NaN is refused along with 0 and negative numbers; number <=
    // 0 would let it through.
    if (!(number > 0)) {
        refuseEdit(QStringLiteral("\"%1\" is not a number above 0.").arg(text));
        return false;
    }
    if (!QZCueNumberText::isCueNumber(number)) {
        refuseEdit(QZCueNumberText::problem(text.trimmed()));
        return false;
    }
    // Finding the entry itself means it already has this number, so there is no edit to make and
    // no undo step is added.
    const auto existing = list->existingCueForCueNumber(number);
    if (existing == entry)
        return false;
    if (existing) {
        if (AlertPresenter::ask(QStringLiteral("%1 exists already.").arg(entryTitle(*existing)),
                                QStringLiteral("Replace it with the renumbered one?"),
                                {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0)
            return false;
    }
    // The cue that followed the renumbered one now follows another.
    const qint64 at = list->indexOfCue(entry.get());
    // The follower has to be looked up before the sort, which loses the old position. With cues 1,
    // 2 and 3, renumbering 2 to 5 gives 1, 3, 5: cue 3 was the follower and now comes after 1.
    const auto follower = at != QZCue::kNotFound && at + 1 < list->count() ? list->cueAtIndex(at + 1) : nullptr;
    // The name is built before the edit runs, so it carries the old number: turning cue 4 into 7
    // is listed as "Cue 4 Number".
    editor.undoableEdit(undoName(*entry, QStringLiteral("Number")), [&] {
        // The replaced entry goes before the number is handed over, so the list does not hold two
        // entries with the same number.
        if (existing)
            structure.deleteCueFromCueListSetCurrent(existing, list, false);
        editor.setCueNumberObject(entry, QString::asprintf("%f", double(number)));
        list->sortCues();
        structure.markChangesOfCueAndNext(entry, list);
        // The follower can be the very entry that was replaced, as when 2 becomes 3 in a list of
        // 1, 2, 3; it is then out of the list and must not be marked.
        if (follower && follower != existing)
            structure.markChangesOfCueAndNext(follower, list);
    });
    return true;
}

bool askToDelete()
{
    // Cancel is listed first here, so consent is answer 1, unlike the renumbering question, where
    // OK is 0.
    return AlertPresenter::ask(QStringLiteral("Delete the selected cues?"),
                               QStringLiteral("Their levels, times and texts go with them."),
                               {QStringLiteral("Cancel"), QStringLiteral("OK")}) == 1;
}

std::shared_ptr<QZCue> deleteEntries(QZDocumentEditor &editor, QZCueStructureEditor &structure,
                   const std::shared_ptr<QZCueList> &list,
                                     const QList<std::shared_ptr<QZCue>> &entries)
{
    std::shared_ptr<QZCue> replacement;
    if (!list || entries.isEmpty())
        return replacement;
    // One entry is named, as in "Delete Cue 4", where trimming removes the blank that the empty
    // second part leaves; three entries give "Delete 3 Entries".
    const QString name = entries.size() == 1 ? QStringLiteral("Delete ") + undoName(*entries.first(), QString()).trimmed()
                                              : QStringLiteral("Delete %1 Entries").arg(entries.size());
    editor.undoableEdit(name, [&] {
        // Each pass overwrites replacement, so the caller gets the entry returned for the last
        // deletion. That is why the order of the entries matters.
        for (const auto &entry : entries)
            replacement = structure.deleteCueFromCueListSetCurrent(entry, list, false);
    });
    return replacement;
}

bool saveExport(const QString &path, const QString &text)
{
    if (writeUTF8File(path, text))
        return true;
    refuseEdit(QStringLiteral("Error saving file"), QStringLiteral("Try saving in another location."));
    return false;
}

void copyEntries(const QList<std::shared_ptr<QZCue>> &entries)
{
    if (entries.isEmpty())
        return;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(QZCueStructureEditor::kCuesType), QZCueStructureEditor::archivedCues(entries));
    Pasteboard::general()->setMimeData(std::move(mime));
}

} // namespace tessaline::CueTableEditing
