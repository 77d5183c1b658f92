#include "playback/QZLiveStateKeeper.h"

#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZLiveController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tessaline {

namespace {

const QString kRoot = QStringLiteral("tessaline_live_state");

QString levelText(double level)
{
    return QString::number(level, 'g', 7);
}

} // namespace

QZLiveStateKeeper::QZLiveStateKeeper(QZDocumentPlayback &playback)
    : m_playback(playback)
    , m_recordPath(recordPathForDocument(playback.document()))
{
    if (!m_recordPath.isEmpty()) {
        QFile record(m_recordPath);
        if (record.open(QIODevice::ReadOnly)) {
            m_restored = restoreFromBytes(record.readAll());
            if (m_restored)
                CTLog::reportStatusLevel(
                    QStringLiteral("Tessaline did not quit normally: the live state of \u201c%1\u201d is back as it was.")
                        .arg(QFileInfo(playback.document().fileURL()).fileName()),
                    StatusLevelNotice);
        }
    }
    m_playback.setFadeStartObserver([this] { recordNow(); });
    m_timer.setInterval(kRecordIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { recordNow(); });
    m_timer.start();
    recordNow();
}

QZLiveStateKeeper::~QZLiveStateKeeper()
{
    m_timer.stop();
    m_playback.setFadeStartObserver(nullptr);
    if (!m_recordPath.isEmpty()) {
        QZBackgroundFileWriter &writer = QZBackgroundFileWriter::shared();
        writer.remove(m_recordPath);
        // The clean end is on disk before the process can go.
        writer.waitUntilIdle();
    }
}

QString QZLiveStateKeeper::recordPathForShow(const QString &showPath)
{
    if (showPath.isEmpty())
        return {};
    return QDir(QZApplicationSupport::userSupportPath())
        .filePath(QStringLiteral("live/%1.xml").arg(QZCueDocument::showPathKey(showPath)));
}

namespace {

const QString kUntitledRecordPrefix = QStringLiteral("untitled-");

QString liveFolder()
{
    return QDir(QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("live"));
}

} // namespace

QString QZLiveStateKeeper::recordPathForDocument(const QZCueDocument &document)
{
    if (!document.fileURL().isEmpty())
        return recordPathForShow(document.fileURL());
    return QDir(liveFolder()).filePath(kUntitledRecordPrefix + document.untitledKey() + QStringLiteral(".xml"));
}

QStringList QZLiveStateKeeper::untitledKeysWithRecords()
{
    QStringList keys;
    const QFileInfoList records = QDir(liveFolder()).entryInfoList(
        {kUntitledRecordPrefix + QStringLiteral("*.xml")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &record : records) {
        const QString key = record.completeBaseName().mid(kUntitledRecordPrefix.size());
        // Keys are made by the console: anything else in the folder is not a show's.
        static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{12}$"));
        if (shape.match(key).hasMatch())
            keys << key;
    }
    return keys;
}

bool QZLiveStateKeeper::hasRecordForShow(const QString &showPath)
{
    const QString path = recordPathForShow(showPath);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void QZLiveStateKeeper::recordNow()
{
    // A show saved under a new name keeps its record under the new name.
    const QString path = recordPathForDocument(m_playback.document());
    if (path != m_recordPath) {
        if (!m_recordPath.isEmpty())
            QZBackgroundFileWriter::shared().remove(m_recordPath);
        m_recordPath = path;
        m_lastWritten.clear();
    }
    if (m_recordPath.isEmpty())
        return;
    QByteArray bytes = recordBytes();
    if (bytes == m_lastWritten)
        return;
    m_lastWritten = bytes;
    QZBackgroundFileWriter::shared().write(m_recordPath, bytes);
}

QByteArray QZLiveStateKeeper::recordBytes() const
{
    QZCueDocument &doc = m_playback.document();
    auto root = CTXMLObject::objectWithIdent(kRoot);
    root->addChildWithIdentData(QStringLiteral("show"), doc.fileURL());
    QStringList levels;
    {
        std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
        const auto &live = doc.liveCue();
        if (live && live->currentCue())
            root->addChildWithIdentData(QStringLiteral("cue"), live->currentCue()->numberString());
        root->addChildWithIdentBoolData(QStringLiteral("running"), live && live->isRunning());
        // Captured (marked) levels: a GO leaves them as they are; their levels
        // are among the targets below.
        if (live) {
            qint64 channel = 0;
            for (const QZQChannel &record : live->channels()) {
                ++channel;
                for (const QZQLevel &level : record.levels())
                    if (level.mark())
                        levels << QStringLiteral("%1:%2").arg(channel).arg(level.subindex());
            }
        }
        QStringList subs;
        if (const auto &list = doc.subs())
            for (const auto &cue : list->cues())
                if (const auto sub = std::dynamic_pointer_cast<QZSub>(cue); sub && sub->masterLevel() != 0)
                    subs << sub->numberString() + QLatin1Char('=') + levelText(sub->masterLevel());
        root->addChildWithIdentData(QStringLiteral("subs"), subs.join(QLatin1Char(';')));
    }
    root->addChildWithIdentData(QStringLiteral("captured"), levels.join(QLatin1Char(';')));
    root->addChildWithIdentBoolData(QStringLiteral("hold"), m_playback.liveController().holding());
    root->addChildWithIdentData(QStringLiteral("master"), levelText(m_playback.masterLevel()));
    root->addChildWithIdentData(QStringLiteral("cue_master"), levelText(m_playback.cueMasterLevel()));
    root->addChildWithIdentData(QStringLiteral("subs_master"), levelText(m_playback.subsMasterLevel()));
    QStringList effects;
    for (const auto &effect : m_playback.effectList().effects())
        if (effect->effectIsRunning())
            effects << effect->name();
    for (const QString &name : effects)
        root->addChildWithIdentData(QStringLiteral("effect"), name);
    for (const auto &sequence : m_playback.sequenceList().sequences())
        if (sequence->running())
            root->addChildWithIdentData(QStringLiteral("sequence"), sequence->name());
    // What the cue side puts on stage now (mid-fade, the levels reached), and
    // where a running fade goes.
    root->addChildWithIdentData(QStringLiteral("output"), m_playback.fadeBuffer()->bufferStateString());
    root->addChildWithIdentData(QStringLiteral("target"), m_playback.fadeBuffer()->fadeTargetStateString());
    return root->nsdataWithDocType(QString());
}

void QZLiveStateKeeper::restoreAgain()
{
    if (!m_lastWritten.isEmpty())
        restoreFromBytes(m_lastWritten);
}

bool QZLiveStateKeeper::restoreFromBytes(const QByteArray &bytes)
{
    QString problem;
    const auto root = CTXMLObject::wellFormedRootWithData(bytes, &problem);
    if (!root || root->ident() != kRoot) {
        CTLog::log(QStringLiteral("The live state record %1 cannot be read: %2").arg(m_recordPath, problem));
        return false;
    }
    QZCueDocument &doc = m_playback.document();
    const auto text = [&](const char *name) {
        const auto child = root->oneChildWithIdent(QLatin1String(name));
        return child ? child->data() : QString();
    };
    const auto flag = [&](const char *name) {
        const auto child = root->oneChildWithIdent(QLatin1String(name));
        return child && child->boolData();
    };
    // The live cue takes the levels the stage was going to (a fade's targets;
    // captured levels keep theirs), then the look on stage goes back, so the
    // output resumes from it.
    QZFadeBuffer &buffer = *m_playback.fadeBuffer();
    QString targetText = text("target");
    if (targetText.isEmpty())
        targetText = text("output");
    std::vector<double> targets;
    for (const QStringView value : QStringView(targetText).split(QLatin1Char(','), Qt::SkipEmptyParts))
        targets.push_back(std::clamp(value.toDouble() * 100 / 255, 0.0, 100.0));
    buffer.setBufferStateWithString(text("output"));
    std::shared_ptr<QZCue> cue;
    {
        std::lock_guard<std::recursive_mutex> guard(doc.liveStateLock());
        const auto &live = doc.liveCue();
        if (live) {
            live->readLevelsFromArrayInitialIndexMaxlength(
                targets, 0, std::min<qint64>(qint64(targets.size()), buffer.dmxArraySize()));
            for (const QString &entry : text("captured").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QStringList parts = entry.split(QLatin1Char(':'));
                if (parts.size() == 2)
                    live->setChannelSubindexMark(parts[0].toLongLong(), parts[1].toLongLong(), true);
            }
        }
        const QString number = text("cue");
        if (!number.isEmpty() && doc.cues())
            cue = doc.cues()->existingCueForCueNumber(number.toFloat());
    }
    // A master the record does not hold stays as it is (never dark by omission).
    const auto master = [&](const char *name, void (QZDocumentPlayback::*set)(float)) {
        bool ok = false;
        const float level = text(name).toFloat(&ok);
        if (ok)
            (m_playback.*set)(level);
    };
    master("master", &QZDocumentPlayback::setMasterLevel);
    master("cue_master", &QZDocumentPlayback::setCueMasterLevel);
    master("subs_master", &QZDocumentPlayback::setSubsMasterLevel);
    if (const auto &list = doc.subs())
        for (const QString &entry : text("subs").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype at = entry.indexOf(QLatin1Char('='));
            if (const auto sub = std::dynamic_pointer_cast<QZSub>(list->existingCueForCueNumber(entry.left(at).toFloat())))
                m_playback.setSubMasterLevel(*sub, entry.mid(at + 1).toFloat());
        }
    if (cue && flag("running")) {
        // The fade that ran at the end goes on to its target from the levels it had reached.
        m_playback.startFadeToQZCueStopIfFadingManual(cue, true, false);
        if (flag("hold"))
            m_playback.liveController().hold();
    } else {
        if (cue)
            m_playback.setLiveCueCurrentCue(cue);
        m_playback.sendCurrentCueToDMXInterface();
    }
    for (const auto &item : root->allChildrenWithIdent(QStringLiteral("effect")))
        m_playback.effectList().executeEFXStart(item->data());
    for (const auto &item : root->allChildrenWithIdent(QStringLiteral("sequence")))
        m_playback.sequenceList().executeSEQStart(item->data());
    return true;
}

} // namespace tessaline
