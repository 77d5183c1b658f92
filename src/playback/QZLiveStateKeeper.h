#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;

// Keeps a small record of one show's live state on disk while the show is
// open (the cue on stage and where its fade is going, the levels as they
// stand, captured levels, the masters and submasters, running effects and
// sequences, Hold), so that a crash or a power cut does not cost the stage:
// the record is taken a few times a second and at every GO, only when it
// changed, and written by the background file writer (whole, through a
// renamed temporary file). When the show closes normally the record goes: a
// record found when a show opens means the last session ended without a
// clean quit, and the keeper puts that state back before it records anew.
//
// Threads: main thread only; the files are written on the background file
// writer's thread.
class QZLiveStateKeeper
{
public:
    static constexpr int kRecordIntervalMs = 200;

    // Restores the show's record when one is left from an unclean end.
    explicit QZLiveStateKeeper(QZDocumentPlayback &playback);
    // A clean end: the record goes.
    ~QZLiveStateKeeper();
    QZLiveStateKeeper(const QZLiveStateKeeper &) = delete;
    QZLiveStateKeeper &operator=(const QZLiveStateKeeper &) = delete;

    // Where the record of the show of a file lives (empty for no file).
    static QString recordPathForShow(const QString &showPath);
    // Where the record of an open show lives: its file's, or for an
    // untitled show one under the show's own key.
    static QString recordPathForDocument(const QZCueDocument &document);
    // The keys of untitled shows whose records are left from a session
    // that did not end cleanly, oldest first.
    static QStringList untitledKeysWithRecords();
    // A record of that show is left from a session that did not end cleanly.
    static bool hasRecordForShow(const QString &showPath);

    // True when this keeper put a crashed session's state back.
    bool restoredAfterUncleanEnd() const { return m_restored; }
    // Takes the record now (GO); written only when it changed.
    void recordNow();
    // The show's contents were replaced (a copy opened in its place): the
    // state last recorded goes back onto them (take recordNow just before).
    void restoreAgain();

    // The record's bytes for the show as it is now.
    QByteArray recordBytes() const;

private:
    bool restoreFromBytes(const QByteArray &bytes);

    QZDocumentPlayback &m_playback;
    QObject m_context;
    QTimer m_timer;
    QString m_recordPath;
    QByteArray m_lastWritten;
    bool m_restored = false;
};

} // namespace tessaline
