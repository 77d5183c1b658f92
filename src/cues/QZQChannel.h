#pragma once

#include "cues/QZQLevelList.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <span>
#include <vector>

namespace tessaline {

class QZChannelTemplate;
class QZChannelsSetup;
class QZChannelLevelRef;
class QZCue;
class QZSubindexList;
class QZColorSubindexArray;
class KeyedArchiver;
class KeyedUnarchiver;

using ChannelLevelRefs = QList<std::shared_ptr<QZChannelLevelRef>>;

// One channel's levels in one cue: at most one QZQLevel per subindex, laid out
// in the order of the channel's output slots in the patch. A plain value owned
// by its cue (channel n at index n - 1).
//
// Operations that pair two channels by position expect both to be laid out from
// the same template; where the layouts differ they pair up to the smaller count.
// The buffer exports run on the output thread once per output period and
// allocate nothing; everything else runs on the main thread. No lock of its
// own: the show document's live-state lock keeps the two threads apart.
class QZQChannel
{
public:
    // A new channel holds one intensity level.
    QZQChannel();
    static QZQChannel channel() { return QZQChannel(); }
    // Keyed coding: the levels under "lvs".
    explicit QZQChannel(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;
    static bool supportsSecureCoding() { return true; }

    const QZQLevelList &levels() const { return m_levels; }
    void setLevels(QZQLevelList levels) { m_levels = std::move(levels); }
    qsizetype numberOfLevels() const { return m_levels.size(); }

    // Access by subindex: getters give nullptr, 0 or NO for a missing subindex,
    // setters then do nothing.
    const QZQLevel *qLevelForSubindex(qint64 subindex) const;
    QZQLevel *qLevelForSubindex(qint64 subindex);
    double levelForSubindex(qint64 subindex) const;
    // 0 for a position outside the levels.
    double levelForQLevelAtIndex(qsizetype index) const;
    QString levelStringForSubindex(qint64 subindex) const;
    QString hexLevelStringForSubindex(qint64 subindex) const;
    QString dmxLevelStringForSubindex(qint64 subindex) const;
    void setLevelForSubindex(float level, qint64 subindex);
    void setLevelWithStringForSubindex(const QString &text, qint64 subindex);
    void setPartForSubindex(qint64 part, qint64 subindex);
    qint64 partForSubindex(qint64 subindex) const;
    bool markForSubindex(qint64 subindex) const;
    void setMarkForSubindex(bool mark, qint64 subindex);
    void markAll(bool mark);
    void flattenParts();

    // 0 or more: that subindex to 0 (mark kept); -1: every level to 0 (marks
    // kept); -3: every level to 100, unmarked; other negatives: every level to 0, unmarked.
    void clearLevelsForSubindex(qint64 code);
    void markDifferencesWithChannel(const QZQChannel &other);
    bool shouldSetHiliteForSubindexHtp(qint64 subindex, bool htp) const;
    // Lays the levels out in the template's slot order, keeping what matches.
    void setupWithChannelTemplate(const QZChannelTemplate &channelTemplate);

    // "%@," for intensity, "%@.%li," for other subindices.
    void addChannelsToStringChannelString(QString &text, const QString &channelString) const;
    // Hands every level to the array (which keeps the colour subindices).
    void addLevelsToColorSubindexArray(QZColorSubindexArray &array) const;
    void printQChannel() const;

    // Combining (matched by subindex unless stated).
    void setLevelsAndMarksFromQChannel(const QZQChannel &source);
    void copyLevelsFromQChannel(const QZQChannel &source);
    void trackLevelsFromQChannel(const QZQChannel &source);
    void copyLevelsFromUpdateQChannel(const QZQChannel &source);
    void copyMarksFromQChannel(const QZQChannel &source);
    void copyLevelsFromQChannelSubindicesMark(const QZQChannel &source, const QZSubindexList &subindices, bool mark);
    void mergeLevelsHTPFromQChannelTakeNonIntensity(const QZQChannel &source, bool takeNonIntensity);
    // marks: bit 0 marks non-intensity levels taken in nimode, bit 1 marks raised levels.
    void copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedMarks(const QZQChannel &source, float p, bool nimode,
                                                               bool skipMyMarked, int marks);
    void copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedSetMarks(const QZQChannel &source, float p, bool nimode,
                                                                  bool skipMyMarked, bool setMarks);
    void copyIntensityLevelFromQChannelAtPercent(const QZQChannel &source, float p);
    void copyNonIntensityLevelsFromQChannel(const QZQChannel &source);
    void copyLevelsFromQChannelAtPercentNiProportionalTo(const QZQChannel &source, float p,
                                                         const QZQChannel &reference);
    void copyInhibitiveLevelsFromQChannelAtPercentNimode(const QZQChannel &source, float p, bool nimode);
    void applyInhibitiveLevelsFrom(const QZQChannel &source);
    // p is a factor, or -2 (own level + 10) / -3 (own level - 10) without htp.
    bool copyLevelsFromQChannelAtPercentHtp(const QZQChannel &source, float p, bool htp);
    // level in percent.
    void copyLevelsFromPresetQChannelUsingLevel(const QZQChannel &source, float level);

    // Exports. The htp flag is YES for non-intensity levels.
    void addAllLevelsToArrayCue(ChannelLevelRefs &array, const QZCue &cue) const;
    void addAllLevelsToArrayUnlessMarkedInChannelCue(ChannelLevelRefs &array, const QZQChannel *other,
                                                     const QZCue &cue) const;
    void addAllLevelsToArrayIncludingNonIntensityIfMarkedCue(ChannelLevelRefs &array,
                                                            const QZCue &cue) const;
    // Output-thread buffer fills: write from index on, never at or past max nor
    // past the buffers; answer the next index.
    qint64 addAllLevelsToCueBufferHtpBufferAtIndexMax(std::span<double> cueBuffer, std::span<bool> htpBuffer,
                                                     qint64 index, qint64 max) const;
    qint64 addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(std::span<double> subBuffer,
                                                                           std::span<bool> takeBuffer,
                                                                           qint64 index, qint64 max,
                                                                           const QZQChannel *other) const;
    qint64 addAllLevelsToInhibitiveSubBufferAtIndexMaxUnlessMarkedInChannel(std::span<double> buffer, qint64 index,
                                                                           qint64 max,
                                                                           const QZQChannel *other) const;
    qint64 readLevelsFromArrayBeginAtMaxlength(std::span<const double> array, qint64 beginAt, qint64 maxlength);
    qint64 readLevelsFromDMXArrayBeginAtMaxlength(std::span<const quint8> array, qint64 beginAt,
                                                  qint64 maxlength);
    // Levels of one part into an address-indexed array (a zero level of a named part passes as -1).
    void setLevelsInArrayWithChannelNumberPartChannelsSetup(QList<double> &array, int channelNumber, qint64 part,
                                                            const QZChannelsSetup &setup) const;
    float virtualIntensityLevelUsingSubBufferChannelSubOK(const QZQChannel *subBufferChannel, bool subOK) const;
    void addAllLevelsToArrayChannelNameArrayChannelNumber(QList<float> &levels, QStringList &names,
                                                          int channelNumber) const;
    // "%li<separator>%li=%f" per level above 0.
    void addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(QStringList &array, qint64 channelNumber,
                                                                           const QZQChannel *subBufferChannel,
                                                                           bool subOK, float masterLevel) const;
    // The same with the universe separator as UTF-8, read once by a caller that walks every channel.
    void addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(QStringList &array, qint64 channelNumber,
                                                                           const QZQChannel *subBufferChannel,
                                                                           bool subOK, float masterLevel,
                                                                           const QByteArray &separator) const;
    // 12-byte big-endian records (channel, subindex, level) per level above 0.
    void addLevelsToDataWithChannelNumberSubBufferChannelSubOKMasterLevel(QByteArray &data, qint32 channelNumber,
                                                                          const QZQChannel *subBufferChannel,
                                                                          bool subOK, float masterLevel) const;

    bool operator==(const QZQChannel &) const = default;

private:
    qsizetype pairedCount(const QZQChannel &other) const;

    QZQLevelList m_levels;
};

} // namespace tessaline
