#pragma once

#include "playback/QZLiveStateRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;

// Keeps a small record of one show's live state on disk while the show is
// open, so that a crash or a power cut does not cost the stage. What changes
// the stage is recorded when it changes: a GO (its start, its levels at the
// start and its targets: where the fade stands follows from those), a
// fade's end or stop (once its last levels are in the live cue), a level
// set, a master, a sub, an effect or sequence, Hold, and the place (the cue
// on stage, the cue GO runs next, the display mode). Nothing is sampled and
// nothing is done while nothing changes; the record is made on the main
// thread from the show's own state and the fade's record (never from the
// output under its lock; levels a fade sent that the live cue does not
// hold yet are read back into it first, as the fade's own steps are), and
// written by the background file writer (whole, through a renamed temporary
// file). A GO's new look goes out once its record is in place (the output
// waits a moment at most), so a crash right after it finds that record. When the show closes normally the record goes: a record found when a
// show opens means the last session ended without a clean quit, and the
// keeper puts that state back before it records anew, the fade going on from
// where it stands now. A record that cannot be read, names another show or is
// too old changes nothing on stage: the window says why and the outputs stay
// held until the operator acts.
//
// An untitled show's record has a key of its own ("untitled-" and a unique
// id), so it is never taken for another untitled show's.
//
// What a record found when a show opens means is decided for the whole
// process (foundRecords): while a launch brings back the shows of a session
// that ended uncleanly, it is put on stage at once, and held outputs send
// again only once the last of those shows is back (several shows' looks
// share the stage: each record brings back its own show's channels, and no
// frame goes out with one show back and another's channels still dark).
// A record found later, when a show that was left waiting is opened, is
// set aside and offered: the operator decides whether it goes on stage.
// When another console runs on the same data folder, the records there are
// its own: they are neither read, written over nor removed, and this
// console's shows write none beside them (the other's next launch would
// take them for its own shows' and put their looks on its stage).
//
// Threads: main thread only; the files are written on the background file
// writer's thread.
class QZLiveStateKeeper
{
public:
    // A change is recorded at once; the rest of a burst (a fader moving)
    // at most once per this.
    static constexpr int kRecordDelayMs = 100;
    // A record older than this is not put on stage unasked.
    static constexpr qint64 kStaleAfterMs = 12LL * 3600 * 1000;
    // Nor one dated later than now by more than this.
    static constexpr qint64 kClockToleranceMs = 60LL * 1000;

    enum class FoundRecords
    {
        PutBack,    // put on stage at once (a launch brings its shows back)
        Offer,      // set aside and offered to the operator
        LeaveAlone, // another console's: none read, written or removed
    };
    // How a record found when a show opens is met, from now on (PutBack at first).
    static void setFoundRecords(FoundRecords how);
    static FoundRecords foundRecords();
    // Between these, outputs a restored record would release stay held, and
    // are released once at the end when a record was put back and none was
    // refused (a refusal keeps them held until the operator acts).
    static void beginLaunchRestore();
    static void endLaunchRestore();

    // Restores the show's record when one is left from an unclean end.
    explicit QZLiveStateKeeper(QZDocumentPlayback &playback);
    // A clean end: the record goes.
    ~QZLiveStateKeeper();
    QZLiveStateKeeper(const QZLiveStateKeeper &) = delete;
    QZLiveStateKeeper &operator=(const QZLiveStateKeeper &) = delete;

    // Where the record of the show of a file lives (empty for no file).
    static QString recordPathForShow(const QString &showPath);
    // Where the record with that key lives.
    static QString recordPathForKey(const QString &key);
    // A record of that show is left from a session that did not end cleanly.
    static bool hasRecordForShow(const QString &showPath);
    // Any record is left from a session that did not end cleanly (asked
    // before any show opens, while nothing of this session records yet).
    static bool anyRecordLeft();
    // The records untitled shows left at an unclean end, newest first.
    struct UntitledRecord
    {
        QString key;
        QString path;
        QDateTime written;
    };
    static QList<UntitledRecord> uncleanUntitledRecords();
    // The records saved shows left at an unclean end, newest first, with the
    // show each names (empty when the record cannot be read).
    struct ShowRecord
    {
        QString path;
        QString show;
        QDateTime written;
    };
    static QList<ShowRecord> uncleanShowRecords();
    // The key of an open show's record: its file's, or for an untitled show
    // one made of the show's own key (QZCueDocument::untitledKey), so a show
    // that takes an old key over (adoptUntitledKey) restores that record.
    static QString recordKeyForDocument(const QZCueDocument &document);
    // The untitled show's key in an untitled show's record key (empty for another).
    static QString untitledShowKeyOfRecord(const QString &recordKey);
    // The key of this show's record.
    QString recordKey() const { return m_key; }

    // Whether the record at that path would put anything on stage (it can
    // be read, is of a time to be taken, and holds a look).
    static bool wouldPutOnStage(const QString &recordPath);
    // Moves a record out of the way of later launches, into the folder
    // setAsideFolder() (beside it under another ending when that folder
    // cannot be made); where it went, empty when it could not be moved.
    static QString setAside(const QString &recordPath);
    static QString setAsideFolder();

    // True when this keeper put a crashed session's state back.
    bool restoredAfterUncleanEnd() const { return m_restored; }
    // The display mode the show was in when that state was recorded (none
    // when not put back or not recorded); the window takes it.
    std::optional<int> restoredDisplayMode() const { return m_restoredMode; }
    // Why the record left by an unclean end was not put back (empty when it
    // was, or there was none).
    QString refusal() const { return m_refusal; }
    // Told when the operator acts after a refusal: the stage is theirs again.
    void setRefusalEndedHandler(std::function<void()> handler);
    // The record of an earlier session found when the show opened, set
    // aside and waiting for the operator (FoundRecords::Offer); empty when none.
    bool hasOfferedRecord() const { return !m_offered.isEmpty(); }
    QDateTime offeredRecordWritten() const;
    QString offeredRecordAside() const { return m_offeredAside; }
    // The operator's answer: put on stage (false with the reason in
    // refusal() when it cannot be), or left where it was set aside.
    bool putOfferedRecordOnStage();
    void declineOfferedRecord();
    // Takes the record now (GO, or a change recorded at once).
    void recordNow();
    // The show's contents are about to be replaced (a copy opened in its
    // place): the stage as it is now is recorded and held, and stays the
    // record until putHeldStageBack puts it onto the new contents (only
    // when they were replaced).
    void holdStage();
    void putHeldStageBack(bool contentsReplaced);
    // A show opened without its cues (its stage first): the record of the
    // unclean end stays the record, on disk too, until restoreUncleanEndAgain
    // (a record made meanwhile would name no cue, and a crash then would
    // lose the place).
    void holdUncleanEnd();
    // The show's contents were read whole after its stage came back from
    // the record of an unclean end (a big show's cues are read after its
    // stage): that record goes onto them again, the place with the look.
    void restoreUncleanEndAgain();
    // Records made so far (for measurements).
    quint64 recordsMade() const { return m_recordsMade; }

private:
    // The file's bytes, at most one over the largest record.
    static std::optional<QByteArray> readRecordFile(const QString &path);
    // Why a record cannot be put on stage now for its times (empty: it can).
    static QString refusalOfTime(const QZLiveStateRecord &record, qint64 nowMs);
    QZLiveStateRecord currentRecord() const;
    // Checks a record and puts it on stage; false with the reason said.
    bool restoreFromBytes(const QByteArray &bytes, bool afterUncleanEnd);
    void apply(const QZLiveStateRecord &record);
    // Something on stage changed: recorded a moment later, once for a burst.
    void recordSoon();
    // The operator acted (or the stage came back): held outputs send again.
    void releaseOutputs();
    // A GO, or a change of the stage: a refusal is over.
    void operatorActed();
    // The record of the stage as it is, without the moment it was taken.
    QByteArray stageBytes() const;
    // Where the show stands (the cue on stage, the next one, the display
    // mode), as the record last written has it in m_recordedPlace.
    QString place() const;
    QString showName() const;

    QZDocumentPlayback &m_playback;
    QObject m_context;
    QTimer m_timer;
    QString m_key;
    // The show file whose key recordNow last worked out, and that key.
    QString m_keyedFile;
    QString m_fileKey;
    QString m_recordPath;
    QByteArray m_lastWritten;
    // What recordNow last wrote: a record that says the same of the stage
    // is not written again while the record in place is still that one.
    std::optional<QZLiveStateRecord> m_lastRecord;
    QByteArray m_lastRecordBytes;
    QByteArray m_heldStage;
    QString m_recordedPlace;
    // The record of an unclean end this keeper put back.
    QByteArray m_uncleanEnd;
    bool m_restored = false;
    std::optional<int> m_restoredMode;
    bool m_changedSinceRecord = false;
    QString m_refusal;
    std::function<void()> m_refusalEnded;
    // A record refused at the start: what the stage held then. The outputs
    // stay held until the stage differs from it (a change made by the
    // operator, not the show resending what it has) or a GO.
    QByteArray m_refusedStage;
    QByteArray m_offered;
    QString m_offeredAside;
    // The live folder is another console's: this keeper writes none.
    bool m_leaveAlone = false;
    quint64 m_recordsMade = 0;
    // The output's hold for the newest GO while its record is being written.
    std::weak_ptr<const void> m_outputHold;
};

} // namespace tessaline
