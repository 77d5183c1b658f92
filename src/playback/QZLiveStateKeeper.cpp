#include "playback/QZLiveStateKeeper.h"

#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "platform/CTNotificationCenter.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "playback/QZLiveRecordQuickCopy.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

const QString kUntitledPrefix = QStringLiteral("untitled-");

QString liveFolder()
{
    const QString folder = QDir(QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("live"));
    // Records a crash left in memory and not yet on disk take their place
    // before any record there is read.
    QZLiveRecordQuickCopy::takeBack(folder);
    return folder;
}

QZLiveStateKeeper::FoundRecords g_foundRecords = QZLiveStateKeeper::FoundRecords::PutBack;
// A launch is bringing its shows back: releases wait for its end.
bool g_launchRestore = false;
bool g_releaseDue = false;
bool g_refusedAtLaunch = false;

} // namespace

void QZLiveStateKeeper::setFoundRecords(FoundRecords how)
{
    g_foundRecords = how;
}

QZLiveStateKeeper::FoundRecords QZLiveStateKeeper::foundRecords()
{
    return g_foundRecords;
}

void QZLiveStateKeeper::beginLaunchRestore()
{
    g_launchRestore = true;
    g_releaseDue = false;
    g_refusedAtLaunch = false;
}

void QZLiveStateKeeper::endLaunchRestore()
{
    if (!std::exchange(g_launchRestore, false))
        return;
    const bool release = g_releaseDue && !g_refusedAtLaunch;
    g_releaseDue = g_refusedAtLaunch = false;
    if (release)
        if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager())
            manager->releaseOutput();
}

QZLiveStateKeeper::QZLiveStateKeeper(QZDocumentPlayback &playback) : m_playback(playback)
{
    m_key = recordKeyForDocument(playback.document());
    m_recordPath = recordPathForKey(m_key);
    // Beside another console the live folder is the other's: the next
    // launch there reopens every show whose record it finds, with that look
    // on its stage. This console's shows write none there, and read none.
    m_leaveAlone = g_foundRecords == FoundRecords::LeaveAlone;
    if (const std::optional<QByteArray> bytes = m_leaveAlone ? std::nullopt : readRecordFile(m_recordPath)) {
        switch (g_foundRecords) {
        case FoundRecords::PutBack:
            m_restored = restoreFromBytes(*bytes, true);
            if (m_restored)
                m_uncleanEnd = *bytes;
            else
                m_refusedStage = stageBytes();
            break;
        case FoundRecords::Offer:
            // Out of the way before this show records anew, and kept there
            // whatever the operator answers.
            m_offeredAside = setAside(m_recordPath);
            if (m_offeredAside.isEmpty())
                CTLog::log(QStringLiteral("Could not set the live-state record %1 aside").arg(m_recordPath));
            m_offered = *bytes;
            break;
        case FoundRecords::LeaveAlone:
            break;
        }
    }
    // What the stage shows changes by a GO (recorded at once, with its
    // start) or by an operator's change (recorded a moment later, once for
    // a burst; a fade held or let go on at once, as the output takes it
    // at its next pass). Either is the operator acting: held outputs send
    // again.
    m_playback.setFadeStartObserver([this] {
        operatorActed();
        recordNow();
    });
    m_playback.setStageChangeObserver([this](bool atOnce) {
        if (m_refusedStage.isEmpty() || stageBytes() != m_refusedStage)
            operatorActed();
        if (atOnce)
            recordNow();
        else
            recordSoon();
    });
    // A fade's end is on stage once its last levels are: recorded then, so
    // the record never holds the look from before a fade that is over.
    m_playback.setFadeOverObserver([this] { recordNow(); });
    // The place moves without the stage changing (Next typed, a cue gone
    // to): recorded too. A GO's own moves are recorded with its fade.
    CTNotificationCenter::defaultCenter().addObserver(
        &m_context, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification),
        static_cast<const QZCueDocument *>(&playback.document()), [this](const CTNotification &) {
            if (!m_playback.startingFade() && place() != m_recordedPlace)
                recordSoon();
        });
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRecordDelayMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        if (std::exchange(m_changedSinceRecord, false))
            recordSoon();
    });
    recordNow();
}

std::optional<QByteArray> QZLiveStateKeeper::readRecordFile(const QString &path)
{
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Bounded whatever the file holds: one byte over the limit tells a
    // larger file, which is refused as such.
    return record.read(QZLiveStateRecord::kMaxBytes + 1);
}

QString QZLiveStateKeeper::refusalOfTime(const QZLiveStateRecord &record, qint64 nowMs)
{
    const auto when = [](double ms) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    if (nowMs - record.writtenMs > kStaleAfterMs)
        return QStringLiteral("it was left on %1, too long ago to put on stage unasked").arg(when(record.writtenMs));
    // The clock went back, or the file is not what this console wrote:
    // which stage is meant cannot be told.
    if (record.writtenMs - nowMs > kClockToleranceMs)
        return QStringLiteral("it is dated %1, later than the clock says it is now").arg(when(record.writtenMs));
    // A fade is recorded as started no later than the record was written.
    if (record.fade && record.fade->startedMs > double(record.writtenMs) + 1)
        return QStringLiteral("its fade starts at %1, after the record was written").arg(when(record.fade->startedMs));
    return {};
}

QString QZLiveStateKeeper::setAsideFolder()
{
    return QDir(liveFolder()).filePath(QStringLiteral("set-aside"));
}

QString QZLiveStateKeeper::setAside(const QString &recordPath)
{
    // Where that folder cannot be (a file of its name), the record stays
    // beside the others under an ending no launch reads.
    const QString folder = setAsideFolder();
    const QString aside = QDir().mkpath(folder) ? QDir(folder).filePath(QFileInfo(recordPath).fileName())
                                                : recordPath + QStringLiteral(".set-aside");
    QFile::remove(aside);
    if (!QFile::rename(recordPath, aside))
        return {};
    QZLiveRecordQuickCopy::remove(recordPath);
    return aside;
}

QDateTime QZLiveStateKeeper::offeredRecordWritten() const
{
    const auto record = QZLiveStateRecord::fromBytes(m_offered, nullptr);
    return record ? QDateTime::fromMSecsSinceEpoch(record->writtenMs) : QDateTime();
}

bool QZLiveStateKeeper::putOfferedRecordOnStage()
{
    const QByteArray bytes = std::exchange(m_offered, {});
    if (bytes.isEmpty())
        return false;
    m_restored = restoreFromBytes(bytes, true);
    if (m_restored)
        recordNow();
    return m_restored;
}

void QZLiveStateKeeper::declineOfferedRecord()
{
    m_offered.clear();
}

bool QZLiveStateKeeper::wouldPutOnStage(const QString &recordPath)
{
    const std::optional<QByteArray> bytes = readRecordFile(recordPath);
    const auto record = bytes ? QZLiveStateRecord::fromBytes(*bytes, nullptr) : std::nullopt;
    return record && refusalOfTime(*record, QDateTime::currentMSecsSinceEpoch()).isEmpty()
           && !record->holdsNothingForStage();
}

QZLiveStateKeeper::~QZLiveStateKeeper()
{
    m_timer.stop();
    CTNotificationCenter::defaultCenter().removeObserver(&m_context);
    m_playback.setFadeStartObserver(nullptr);
    m_playback.setStageChangeObserver(nullptr);
    m_playback.setFadeOverObserver(nullptr);
    QZBackgroundFileWriter &writer = QZBackgroundFileWriter::shared();
    if (!m_leaveAlone) {
        writer.remove(m_recordPath);
        QZLiveRecordQuickCopy::remove(m_recordPath);
    }
    // The clean end is on disk before the process can go.
    writer.waitUntilIdle();
}

QString QZLiveStateKeeper::recordKeyForDocument(const QZCueDocument &document)
{
    // An untitled show's key is the show's own, which its temporary copy
    // carries too, so the two come back together.
    return document.fileURL().isEmpty() ? kUntitledPrefix + document.untitledKey()
                                        : QZCueDocument::showPathKey(document.fileURL());
}

QString QZLiveStateKeeper::untitledShowKeyOfRecord(const QString &recordKey)
{
    return recordKey.startsWith(kUntitledPrefix) ? recordKey.mid(kUntitledPrefix.size()) : QString();
}

QString QZLiveStateKeeper::recordPathForKey(const QString &key)
{
    return QDir(liveFolder()).filePath(key + QStringLiteral(".xml"));
}

QString QZLiveStateKeeper::recordPathForShow(const QString &showPath)
{
    if (showPath.isEmpty())
        return {};
    return recordPathForKey(QZCueDocument::showPathKey(showPath));
}

bool QZLiveStateKeeper::hasRecordForShow(const QString &showPath)
{
    const QString path = recordPathForShow(showPath);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool QZLiveStateKeeper::anyRecordLeft()
{
    return !QDir(liveFolder()).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty();
}

QList<QZLiveStateKeeper::UntitledRecord> QZLiveStateKeeper::uncleanUntitledRecords()
{
    QList<UntitledRecord> records;
    const QFileInfoList files =
        QDir(liveFolder()).entryInfoList({kUntitledPrefix + QStringLiteral("*.xml")}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : files)
        records.append({file.completeBaseName(), file.absoluteFilePath(), file.lastModified()});
    return records;
}

QList<QZLiveStateKeeper::ShowRecord> QZLiveStateKeeper::uncleanShowRecords()
{
    QList<ShowRecord> records;
    const QFileInfoList files = QDir(liveFolder()).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(kUntitledPrefix))
            continue;
        const std::optional<QByteArray> bytes = readRecordFile(file.absoluteFilePath());
        const auto record = bytes ? QZLiveStateRecord::fromBytes(*bytes, nullptr) : std::nullopt;
        records.append({file.absoluteFilePath(), record ? record->show : QString(), file.lastModified()});
    }
    return records;
}


QString QZLiveStateKeeper::showName() const
{
    const QZCueDocument &doc = m_playback.document();
    return doc.fileURL().isEmpty() ? doc.nameForAuxWindowTitle() : QFileInfo(doc.fileURL()).fileName();
}

void QZLiveStateKeeper::setRefusalEndedHandler(std::function<void()> handler)
{
    m_refusalEnded = std::move(handler);
}

void QZLiveStateKeeper::operatorActed()
{
    g_refusedAtLaunch = false;
    const bool wasRefused = !m_refusal.isEmpty();
    m_refusedStage.clear();
    m_refusal.clear();
    releaseOutputs();
    if (wasRefused && m_refusalEnded)
        m_refusalEnded();
}

void QZLiveStateKeeper::releaseOutputs()
{
    if (g_launchRestore) {
        g_releaseDue = true;
        return;
    }
    if (QZFadeBufferManager *manager = m_playback.manager())
        manager->releaseOutput();
}

void QZLiveStateKeeper::recordSoon()
{
    // The first change is written at once, so a lone level set is on disk
    // within moments; the rest of a burst once more when it has settled.
    if (m_timer.isActive()) {
        m_changedSinceRecord = true;
        return;
    }
    recordNow();
    m_timer.start();
}

void QZLiveStateKeeper::recordNow()
{
    m_changedSinceRecord = false;
    // While the show's contents are replaced the stage held before stays
    // the record: what passes meanwhile is not the stage.
    if (m_leaveAlone || !m_heldStage.isEmpty())
        return;
    // A show saved under a new name keeps its record under the new name:
    // the new record is written before the old one goes, so one is always there.
    // The file's key is worked out again only when the show's file changes:
    // its canonical path asks the file system at each step of the path, and
    // a fader moved has a record made ten times a second.
    const QString file = m_playback.document().fileURL();
    if (!file.isEmpty() && file != m_keyedFile) {
        m_keyedFile = file;
        m_fileKey = QZCueDocument::showPathKey(file);
    }
    const QString key = file.isEmpty() ? m_key : m_fileKey;
    const QString oldPath = key != m_key ? m_recordPath : QString();
    m_key = key;
    m_recordPath = recordPathForKey(m_key);
    QZLiveStateRecord record = currentRecord();
    // A change that leaves the stage as the record in place says it is (an
    // edit of a cue not on stage, ten a second from a fader) writes nothing.
    if (oldPath.isEmpty() && m_lastRecord && m_lastWritten == m_lastRecordBytes && record.sameStageAs(*m_lastRecord))
        return;
    m_lastWritten = record.bytes();
    m_lastRecordBytes = m_lastWritten;
    m_lastRecord = std::move(record);
    m_recordedPlace = place();
    ++m_recordsMade;
    // A GO's new look goes out once its record is in place (the output holds
    // it while the playback's hold lives). The copy in memory is in place at
    // once, whatever the disk is doing. Without one, the write to disk keeps
    // the hold (as does a newer record's that takes its place before it is
    // written): the look waits for the disk, a moment at most.
    if (const auto &hold = m_playback.recordHold())
        m_outputHold = hold;
    QZBackgroundFileWriter::Done inPlace;
    if (!QZLiveRecordQuickCopy::write(m_recordPath, m_lastWritten))
        if (auto hold = m_outputHold.lock())
            inPlace = [hold = std::move(hold)](const QString &) {};
    // In place before it is flushed: a crash a moment after finds it.
    QZBackgroundFileWriter::shared().writeShownFirst(m_recordPath, m_lastWritten, std::move(inPlace));
    if (!oldPath.isEmpty()) {
        QZBackgroundFileWriter::shared().remove(oldPath);
        QZLiveRecordQuickCopy::remove(oldPath);
    }
}

QString QZLiveStateKeeper::place() const
{
    const QZCueDocument &doc = m_playback.document();
    const auto &live = doc.liveCue();
    const auto number = [](const std::shared_ptr<QZCue> &cue) { return cue ? cue->numberString() : QString(); };
    return live ? QStringLiteral("%1/%2/%3").arg(number(live->currentCue()), number(live->nextCue()))
                      .arg(doc.masterDisplayMode())
                : QString();
}

QByteArray QZLiveStateKeeper::stageBytes() const
{
    QZLiveStateRecord record = currentRecord();
    record.writtenMs = 0;
    return record.bytes();
}

QZLiveStateRecord QZLiveStateKeeper::currentRecord() const
{
    // Read on the main thread, the only one that changes what is read here
    // (the output thread only reads the live cue and the subs), so no lock
    // is taken; the fade comes from its own immutable record.
    QZCueDocument &doc = m_playback.document();
    QZFadeBuffer &buffer = *m_playback.fadeBuffer();
    // The live cue takes what a fade has sent and it does not hold yet
    // (a GO whose fade the output ended before the main thread heard of it).
    m_playback.catchUpWithOutput();
    QZLiveStateRecord record;
    record.show = doc.fileURL();
    record.key = m_key;
    record.writtenMs = QDateTime::currentMSecsSinceEpoch();
    const auto &live = doc.liveCue();
    if (live && live->currentCue())
        record.cue = live->currentCue()->numberString();
    if (live && live->nextCue())
        record.next = live->nextCue()->numberString();
    record.last = m_playback.liveController().lastCueField();
    record.mode = doc.masterDisplayMode();
    record.running = live && live->isRunning();
    record.hold = m_playback.liveController().holding();
    if (live) {
        qint64 channel = 0;
        for (const QZQChannel &levels : live->channels()) {
            ++channel;
            for (const QZQLevel &level : levels.levels())
                if (level.mark())
                    record.captured.append({channel, level.subindex()});
        }
    }
    record.master = m_playback.masterLevel();
    record.cueMaster = m_playback.cueMasterLevel();
    record.subsMaster = m_playback.subsMasterLevel();
    if (const auto &list = doc.subs())
        for (const auto &cue : list->cues())
            if (const auto sub = std::dynamic_pointer_cast<QZSub>(cue); sub && sub->masterLevel() != 0)
                record.subs.append({sub->numberString(), float(sub->masterLevel())});
    for (const auto &effect : m_playback.effectList().effects())
        if (effect->effectIsRunning())
            record.effects << effect->name();
    for (const auto &sequence : m_playback.sequenceList().sequences())
        if (sequence->running())
            record.sequences << sequence->name();

    const auto fade = buffer.fadeRecord();
    const double elapsed = buffer.autoFadeElapsed();
    if (record.running && fade && fade->generation == buffer.generation() && elapsed >= 0) {
        QZLiveStateRecord::Fade f;
        f.cueNumber = fade->cueNumber;
        f.cueTime = fade->cueTime;
        f.startedMs = double(record.writtenMs) - elapsed * 1000;
        if (buffer.holding())
            f.heldElapsed = elapsed;
        f.from = fade->from;
        f.to = fade->to;
        f.atStart = fade->atStart;
        record.fade = std::move(f);
    } else if (live) {
        // The levels the cue side holds: the live cue laid out as the output
        // lays it out, in buffers of this thread's own.
        std::array<double, QZFadeBuffer::kMaxBufferLength> levels{};
        std::array<bool, QZFadeBuffer::kMaxBufferLength> htp{};
        const qint64 n = std::clamp<qint64>(
            live->addAllChannelLevelsToCueBufferHtpBufferMax(levels, htp, QZFadeBuffer::kMaxBufferLength), 0,
            QZFadeBuffer::kMaxBufferLength);
        record.levels.assign(levels.begin(), levels.begin() + n);
    }
    return record;
}

void QZLiveStateKeeper::holdStage()
{
    recordNow();
    m_heldStage = m_lastWritten;
}

void QZLiveStateKeeper::putHeldStageBack(bool contentsReplaced)
{
    const QByteArray stage = std::exchange(m_heldStage, {});
    if (!stage.isEmpty() && contentsReplaced)
        restoreFromBytes(stage, false);
    recordNow();
}

void QZLiveStateKeeper::holdUncleanEnd()
{
    if (m_uncleanEnd.isEmpty())
        return;
    m_heldStage = m_uncleanEnd;
    m_lastWritten = m_uncleanEnd;
    QZLiveRecordQuickCopy::write(m_recordPath, m_uncleanEnd);
    QZBackgroundFileWriter::shared().writeShownFirst(m_recordPath, m_uncleanEnd);
}

void QZLiveStateKeeper::restoreUncleanEndAgain()
{
    m_heldStage.clear();
    if (!m_uncleanEnd.isEmpty() && restoreFromBytes(m_uncleanEnd, false))
        recordNow();
}

bool QZLiveStateKeeper::restoreFromBytes(const QByteArray &bytes, bool afterUncleanEnd)
{
    QString problem;
    std::optional<QZLiveStateRecord> record = QZLiveStateRecord::fromBytes(bytes, &problem);
    if (record) {
        const QString file = m_playback.document().fileURL();
        const bool sameShow = file.isEmpty() ? record->show.isEmpty() && record->key == m_key
                                             : !record->show.isEmpty()
                                                   && QZCueDocument::showPathKey(record->show) == m_key;
        if (!sameShow) {
            problem = record->show.isEmpty()
                          ? QStringLiteral("it is the record of another untitled show")
                          : QStringLiteral("it is the record of another show (%1)")
                                .arg(QZLiveStateRecord::excerpt(record->show, 200));
            record.reset();
        } else if (afterUncleanEnd) {
            problem = refusalOfTime(*record, QDateTime::currentMSecsSinceEpoch());
            if (!problem.isEmpty())
                record.reset();
        }
    }
    if (!record) {
        if (afterUncleanEnd)
            m_refusal = problem;
        g_refusedAtLaunch = g_refusedAtLaunch || (afterUncleanEnd && g_launchRestore);
        CTLog::reportStatusLevel(
            QStringLiteral("The live state of \u201c%1\u201d left by the last session is not put back: %2. Nothing "
                           "was sent: the stage keeps what the nodes hold until you act. (%3)")
                .arg(showName(), problem, m_recordPath),
            StatusLevelError);
        return false;
    }
    apply(*record);
    if (afterUncleanEnd && record->mode >= 0)
        m_restoredMode = record->mode;
    // Said as what it is: the stage as last recorded, at that moment.
    if (afterUncleanEnd)
        CTLog::reportStatusLevel(
            QStringLiteral("Tessaline did not quit normally: the live state of \u201c%1\u201d is back as it was "
                           "recorded at %2.")
                .arg(showName(), QDateTime::fromMSecsSinceEpoch(record->writtenMs)
                                     .toString(QStringLiteral("HH:mm:ss.zzz"))),
            StatusLevelNotice);
    releaseOutputs();
    return true;
}

void QZLiveStateKeeper::apply(const QZLiveStateRecord &record)
{
    QZCueDocument &doc = m_playback.document();
    QZFadeBuffer &buffer = *m_playback.fadeBuffer();
    const auto &live = doc.liveCue();
    if (!live)
        return;
    // The live cue takes the levels the stage holds or goes to (a fade's
    // targets, the recorded ones: an unsaved level stays), and the marks.
    const std::vector<double> &targets = record.fade ? record.fade->to : record.levels;
    std::shared_ptr<QZCue> cue;
    std::shared_ptr<QZCue> next;
    {
        std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
        live->readLevelsFromArrayInitialIndexMaxlength(targets, 0, qint64(targets.size()));
        for (const auto &[channel, subindex] : record.captured)
            live->setChannelSubindexMark(channel, subindex, true);
        if (!record.cue.isEmpty() && doc.cues())
            cue = doc.cues()->existingCueForNumberString(record.cue);
        if (!record.next.isEmpty() && doc.cues())
            next = doc.cues()->existingCueForNumberString(record.next);
    }
    // The place: the cue on stage and the cue GO runs next, as recorded
    // (not the one after the cue on stage: a cue not run yet stays next).
    const auto putPlaceBack = [&] {
        if (cue)
            m_playback.setLiveCueCurrentCue(cue);
        if (next)
            m_playback.setLiveCueNextCue(next);
    };
    m_playback.setMasterLevel(record.master);
    m_playback.setCueMasterLevel(record.cueMaster);
    m_playback.setSubsMasterLevel(record.subsMaster);
    if (const auto &list = doc.subs())
        for (const auto &[number, level] : record.subs)
            if (const auto sub = std::dynamic_pointer_cast<QZSub>(list->existingCueForNumberString(number)))
                m_playback.setSubMasterLevel(*sub, level);

    const auto &fade = record.fade;
    // Never before where the fade stood when it was recorded (a clock set
    // back meanwhile must not run it again from its start).
    const double elapsed =
        !fade ? 0
        : fade->heldElapsed
            ? *fade->heldElapsed
            : std::max({0.0, (double(QDateTime::currentMSecsSinceEpoch()) - fade->startedMs) / 1000,
                        (double(record.writtenMs) - fade->startedMs) / 1000});
    // A fade with a follow-on goes on until its follow is due (at once when
    // that came while the console was down), so the cue after it starts.
    const bool follows = fade && fade->cueTime.followon() >= 0;
    const bool fading =
        record.running && fade && (fade->heldElapsed || follows || elapsed < fade->cueTime.cueLength());
    if (fading) {
        // The fade goes on from where it stands now to the recorded targets,
        // with the time it has left; its actions are not run again.
        {
            std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
            live->setIsRunning(true);
            // The buffer's slots laid out as the live cue's (which merge
            // highest-takes-precedence), before the fade takes them.
            buffer.updateCueBufferWithCue(*live);
        }
        putPlaceBack();
        buffer.resumeFade(fade->from, fade->to, fade->atStart, fade->cueTime, fade->cueNumber, elapsed, bool(fade->heldElapsed),
                          m_playback.sendsDMXAsChannels() ? nullptr : doc.channelsSetup());
        if (follows)
            m_playback.followRestoredFade();
        m_playback.liveController().restorePlace(cue, record.last, true);
        if (fade->heldElapsed || record.hold)
            m_playback.liveController().hold();
        m_playback.updateAuxWindowsForRunningCue();
    } else {
        {
            std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
            live->setIsRunning(false);
        }
        putPlaceBack();
        m_playback.liveController().restorePlace(cue, record.last, false);
        m_playback.sendCurrentCueToDMXInterface();
    }
    // Only the show's own effects and sequences, each once.
    QSet<QString> effects;
    for (const auto &effect : m_playback.effectList().effects())
        if (!effect->effectIsRunning())
            effects.insert(effect->name());
    for (const QString &name : record.effects)
        if (effects.remove(name))
            m_playback.effectList().executeEFXStart(name);
    QSet<QString> sequences;
    for (const auto &sequence : m_playback.sequenceList().sequences())
        if (!sequence->running())
            sequences.insert(sequence->name());
    for (const QString &name : record.sequences)
        if (sequences.remove(name))
            m_playback.sequenceList().executeSEQStart(name);
}

} // namespace tessaline
