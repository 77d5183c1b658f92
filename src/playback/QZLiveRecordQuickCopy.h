#pragma once

#include <QByteArray>
#include <QString>

namespace tessaline {

// A copy of each live-state record in memory-backed storage (the user's
// runtime folder, else /dev/shm), written at once on the main thread however
// busy the disk is: a crash a moment after a GO finds the GO's record there
// even while the disk has not taken it yet. It does not outlive a power cut;
// the record on disk does. A copy newer than its record on disk is put in
// that record's place (takeBack) before any record of its folder is read.
// Every copy goes when its record goes or is set aside, so a record removed
// never comes back from its copy.
//
// Threads: main thread only.
class QZLiveRecordQuickCopy
{
public:
    // The copies of the records in that folder (empty: no memory-backed
    // storage here, and no copies are kept).
    static QString folderFor(const QString &recordFolder);
    // Writes the copy of the record at that path; false when it could not.
    static bool write(const QString &recordPath, const QByteArray &bytes);
    static void remove(const QString &recordPath);
    // Puts each copy that differs from its record on disk and is not older
    // than it (or has none) in the record's place; once per folder and process.
    static void takeBack(const QString &recordFolder);

private:
    static QString copyPath(const QString &recordPath);
};

} // namespace tessaline
