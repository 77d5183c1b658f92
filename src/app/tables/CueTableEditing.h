#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace tessaline {

class QZCueStructureEditor;
class QZDocumentEditor;
class QZCue;
class QZCueList;

// What the cue, group and sub tables share when they edit entries of a list.
namespace CueTableEditing {

// The name of an edit of an entry for the Edit menu: the entry and what
// changed ("Cue 5 Up", "Sub 2 What").
QString undoName(const QZCue &entry, const QString &what);
// Tells the operator why an edit was refused (an alert with "OK").
void refuseEdit(const QString &message, const QString &informative = QString());
// A time text the show cannot take (a negative time); empty texts are fine.
bool isNegativeTime(const QString &text);
// Renumbers an entry of the list from a typed text: a value not above 0
// changes nothing; a number another entry holds asks first and, on OK, that
// entry is deleted and this one takes its number, both in one undo step.
// Answers whether the entry was renumbered.
bool renumberEntry(QZDocumentEditor &editor, QZCueStructureEditor &structure,
                   const std::shared_ptr<QZCueList> &list,
                   const std::shared_ptr<QZCue> &entry, const QString &text);
// Asks before deleting ("cancel" first, "OK").
bool askToDelete();
// Deletes the entries, each undoably (one undo step), and answers the entry
// that takes the last one's place.
std::shared_ptr<QZCue> deleteEntries(QZDocumentEditor &editor, QZCueStructureEditor &structure,
                   const std::shared_ptr<QZCueList> &list,
                                     const QList<std::shared_ptr<QZCue>> &entries);
// Writes an export; a failure is told to the operator. Answers whether it wrote.
bool saveExport(const QString &path, const QString &text);
// Puts the entries on the general pasteboard as cues; nothing for none.
void copyEntries(const QList<std::shared_ptr<QZCue>> &entries);

} // namespace CueTableEditing

} // namespace tessaline
