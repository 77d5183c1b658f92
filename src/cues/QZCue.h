#pragma once

#include "cues/QZCueChannelRecords.h"
#include "cues/QZCueTime.h"
#include "cues/QZPart.h"
#include "cues/QZQChannel.h"
#include "platform/CTAttributedString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tessaline {

class CTXMLObject;
class KeyedArchiver;
class KeyedUnarchiver;
class QZChannelsSetup;
class QZCueActions;
class QZCueDocumentInterface;
class QZCuePartRef;
class QZGroupList;
class QZSubindexList;

// One cue of a show: number, times (its own and those of its parts), link,
// "what" and "when" texts, flags, actions, preset-group references and one
// QZQChannel per channel of the patch. Groups, subs and the live cue are kinds
// of cue and override the virtual members.
//
// Owned by its list (shared: the live cue and table rows hold cues too). Holds
// its document unretained. Edited on the main thread. The output thread reads
// the live cue's and the subs' levels through the buffer operations while the
// document's live-state lock is held, so edits of those cues' levels, marks
// and flags take that lock (the document's setters do); rebuilding the
// channel array holds the patch's lock and swaps the new array in one step.
// Part times are never read by the output thread (fades copy them).
class QZCue : public std::enable_shared_from_this<QZCue>
{
public:
    using ChannelArray = QZCueChannelRecords::ChannelArray;
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    // Tag of the bare constructor that copies start from.
    struct ForCopy {};

    QZCue(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup);
    virtual ~QZCue();
    QZCue(const QZCue &) = delete;
    QZCue &operator=(const QZCue &) = delete;

    static std::shared_ptr<QZCue> cueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                            QZChannelsSetup *channelsSetup,
                                                                            float up, float down);

    // A deep copy owned by the caller (of the same kind of cue).
    virtual std::shared_ptr<QZCue> copy() const;
    virtual void setWithCue(const QZCue &other);
    // Whether the other cue, of the same kind, holds exactly what this one
    // holds of all its file writes (levels to the bit, marks, parts, times,
    // texts, actions, flags, presets), so the file's text of one serves for
    // the other. Kinds that hold more compare that too. The channel records,
    // the bulk of a cue, are not compared when the caller knows they hold the
    // same (a copy made at the other's channelsStamp).
    enum class ChannelRecords { Compared, KnownSame };
    virtual bool holdsTheSameAs(const QZCue &other, ChannelRecords records = ChannelRecords::Compared) const;

    QZCueDocumentInterface *document() const { return m_doc; }
    void setDocument(QZCueDocumentInterface *document) { m_doc = document; }
    virtual bool hasPresets() const { return true; }

    // Number.
    float number() const { return m_number; }
    void setNumber(float number)
    {
        // Only a change makes the lists look their cues up again.
        if (m_number == number)
            return;
        m_number = number;
        noteNumberChanged();
    }
    // Counts number changes of every cue, so that lists can tell whether their
    // lookup index by number is still good.
    static quint64 numberGeneration() { return s_numberGeneration.load(std::memory_order_relaxed); }
    virtual QString numberString() const;
    static bool cueMatchesNumber(const QZCue &cue, double number);
    // -1 ascending (receiver lower), 0 same, 1 descending.
    int compareNumber(const QZCue &other) const;

    // Parts: index 0 is the cue itself, 1..numberOfParts the further parts.
    const QList<std::shared_ptr<QZPart>> &parts() const { return m_parts; }
    void setParts(QList<std::shared_ptr<QZPart>> parts)
    {
        m_parts = std::move(parts);
        partsReplaced();
    }
    qint64 numberOfParts() const { return m_parts.size(); }
    std::shared_ptr<QZPart> partForPartIndex(qint64 index) const;
    qint64 currentPartIndex() const { return m_cpart; }
    std::shared_ptr<QZPart> currentPart() const { return partForPartIndex(m_cpart); }
    bool setCurrentPart(qint64 index);
    qint64 indexOfPartNameCreate(const QString &name, bool create);
    std::shared_ptr<QZPart> partForNameCreate(const QString &name, bool create);
    std::shared_ptr<QZPart> addNewPartWithIDName(qint64 idName);
    void flattenParts();

    // Times: the cue's own unless a part is named.
    const QZCueTime &cuetime() const { return m_qtime; }
    void setCueTime(const QZCueTime &time) { m_qtime = time; }
    QZCueTime cuetimeAtRate(double rate) const;
    virtual double up() const { return m_qtime.up(); }
    virtual void setUp(double t) { m_qtime.setUp(t); }
    virtual double upDelay() const { return m_qtime.upDelay(); }
    virtual void setUpDelay(double t) { m_qtime.setUpDelay(t); }
    virtual double down() const { return m_qtime.down(); }
    virtual void setDown(double t) { m_qtime.setDown(t); }
    virtual double downDelay() const { return m_qtime.downDelay(); }
    virtual void setDownDelay(double t) { m_qtime.setDownDelay(t); }
    virtual double followon() const { return m_qtime.followon(); }
    virtual void setFollowon(double t) { m_qtime.setFollowon(t); }
    QString upString() const { return QZCueTime::cueFormattedTime(up()); }
    QString upDelayString() const { return QZCueTime::cueFormattedTime(upDelay()); }
    QString downString() const { return QZCueTime::cueFormattedTime(down()); }
    QString downDelayString() const { return QZCueTime::cueFormattedTime(downDelay()); }
    virtual QString upStringForCurrentPart() const { return upStringForPart(m_cpart); }
    virtual QString upDelayStringForCurrentPart() const { return upDelayStringForPart(m_cpart); }
    virtual QString downStringForCurrentPart() const { return downStringForPart(m_cpart); }
    virtual QString downDelayStringForCurrentPart() const { return downDelayStringForPart(m_cpart); }
    QString upStringForPart(qint64 index) const;
    QString upDelayStringForPart(qint64 index) const;
    QString downStringForPart(qint64 index) const;
    QString downDelayStringForPart(qint64 index) const;
    void setUpPart(double t, qint64 index);
    void setUpDelayPart(double t, qint64 index);
    void setDownPart(double t, qint64 index);
    void setDownDelayPart(double t, qint64 index);
    // A null or empty part name, or one below 2, sets the cue's own time.
    void setUpStringPart(const QString &text, const QString &partName);
    void setUpDelayStringPart(const QString &text, const QString &partName);
    void setDownStringPart(const QString &text, const QString &partName);
    void setDownDelayStringPart(const QString &text, const QString &partName);
    QString followonString() const { return QZCueTime::cueFormattedTime(followon()); }
    void setFollowonString(const QString &text) { setFollowon(QZCueTime::secondsWithTimeString(text)); }
    double cueLength() const;
    QString timeDescriptionString() const;

    // Link: -1 is none.
    virtual float link() const { return m_link; }
    virtual void setLink(float link) { m_link = link; }
    QString linkString() const;
    void setLinkString(const QString &text);
    float linkForNextCueWithFX(bool fx) const;

    // Texts.
    virtual std::optional<CTAttributedString> what() const { return m_what; }
    void setWhat(std::optional<CTAttributedString> what) { m_what = std::move(what); }
    virtual std::optional<CTAttributedString> when() const { return m_when; }
    void setWhen(std::optional<CTAttributedString> when) { m_when = std::move(when); }
    QString whatHTMLString() const;
    QString whenHTMLString() const;
    QString whatAsciiTextString() const;
    void setWhatToTextColor();
    void setWhenToTextColor();
    static CTAttributedString defaultWhatText();
    static CTAttributedString defaultWhenText();

    // Actions.
    virtual std::shared_ptr<QZCueActions> actions() const { return m_actions; }
    void setActions(std::shared_ptr<QZCueActions> actions) { m_actions = std::move(actions); }
    QString actionsStringRepresentation() const;
    void setActionsWithString(const QString &text);
    void executeActions();
    void effectNameChangedTo(const QString &oldName, const QString &newName);
    void verifyActions();

    // Flags.
    bool hasPageBreak() const { return m_pagebreak; }
    void setHasPageBreak(bool on) { m_pagebreak = on; }
    bool block() const { return m_block; }
    void setBlock(bool on) { m_block = on; }
    bool only() const { return m_only; }
    void setOnly(bool on) { m_only = on; }
    bool actionsOnly() const { return m_actionsOnly; }
    void setActionsOnly(bool on) { m_actionsOnly = on; }

    // Channels: channel n is element n - 1.
    const ChannelArray &channels() const { return m_channels.read(); }
    void setChannels(ChannelArray channels) { m_channels.write() = std::move(channels); }
    qint64 numberOfChannels() const { return qint64(m_channels.read().size()); }
    // A stamp of the channel records (levels, marks, parts): a new one, never
    // used before by any cue, at every change of them.
    quint64 channelsStamp() const { return m_channels.stamp(); }
    // Positions outside the array (at most its count for an insertion) are ignored.
    void insertChannelAtIndex(qint64 index);
    void deleteChannelAtIndex(qint64 index);
    std::shared_ptr<QZChannelsSetup> channelsSetup() const;
    void setupWithQZChannelsSetup(QZChannelsSetup *setup);
    // Lays out channel n alone from the patch, keeping its levels; a channel
    // beyond the record first adds the patch's channels up to the patch's
    // count. Costs one channel, not the whole record, when a parameter is new.
    void setupChannelWithQZChannelsSetup(qint64 channel, QZChannelsSetup *setup);
    void updateForChannelsSetup();

    // Preset-group references: a group number, optionally "@" and a level.
    const QStringList &presets() const { return m_presets; }
    void setPresets(const QStringList &presets) { m_presets = presets; }
    qint64 numberOfPresets() const { return m_presets.size(); }
    QString presetAtIndex(qint64 index) const;
    static float presetGroupNumberFromString(const QString &text);
    float presetGroupNumberAtIndex(qint64 index) const;
    qint64 indexOfPresetWithGroupNumber(float number) const;
    qint64 indexOfPresetWithString(const QString &text) const;
    bool setPresetAtIndex(const QString &text, qint64 index);
    void addPreset(const QString &text) { m_presets.append(text); }
    void insertPresetAtIndex(const QString &text, qint64 index);
    void deletePresetAtIndex(qint64 index);
    void movePresetAtIndexToIndex(qint64 from, qint64 to);
    void includePresetString(const QString &text);
    static QString standarizePresetString(const QString &text);

    // Texts for windows and reports.
    CTAttributedString cueListString() const;
    virtual QString labelStringWithLabel(const QString &label) const { return label + numberString(); }
    QString displayString() const;
    virtual void addCSVSummaryToMutableString(QString &text) const;
    void addCSVCueSheetSummaryToMutableString(QString &text) const;
    void addReferencesToCuePartsList(QList<std::shared_ptr<QZCuePartRef>> &list) const;
    void printParts() const;
    void printQChannels() const;

    // ---- level operations ----
    double levelForChannelSubindex(qint64 channel, qint64 subindex) const;
    const QZQLevel *qLevelForChannelSubindex(qint64 channel, qint64 subindex) const;
    QString levelStringForChannelSubindex(qint64 channel, qint64 subindex) const;
    QString hexLevelStringForChannelSubindex(qint64 channel, qint64 subindex) const;
    QString dmxLevelStringForChannelSubindex(qint64 channel, qint64 subindex) const;
    bool markForChannelSubindex(qint64 channel, qint64 subindex) const;
    qint64 partForChannelSubindex(qint64 channel, qint64 subindex) const;
    virtual void setChannelSubindexLevel(qint64 channel, qint64 subindex, float level);
    void setChannelSubindexLevelString(qint64 channel, qint64 subindex, const QString &text);
    void setChannelSubindexPart(qint64 channel, qint64 subindex, qint64 part);
    void setChannelSubindexPartString(qint64 channel, qint64 subindex, const QString &partName);
    void setChannelSubindexMark(qint64 channel, qint64 subindex, bool mark);
    qint64 currentSubindex() const;

    void clearLevelsForSubindex(qint64 code);
    void markAll(bool mark);

    void copyLevelsFromCue(const QZCue &other);
    void mergeLevelsHTPFromCueTakeNonIntensity(const QZCue &other, bool takeNonIntensity);
    void copyLevelsFromCueIfHighlightedIn(const QZCue &other, const QZChannelsSetup &setup);
    void copyLevelsFromCueIfHighlightedInSubindicesMark(const QZCue &other, const QZChannelsSetup &setup,
                                                        const QZSubindexList &subindices, bool mark);
    void copyLevelsFromCueAtPercentNimodeSkipMyMarkedSetMarks(const QZCue &other, float p, bool nimode,
                                                              bool skipMyMarked, bool setMarks);
    void copyLevelsFromCueAtPercentNimodeSkipMyMarkedMarks(const QZCue &other, float p, bool nimode,
                                                           bool skipMyMarked, int marks);
    void copyIntensityLevelsFromCueAtPercent(const QZCue &other, float p);
    void copyNonIntensityLevelsFromCue(const QZCue &other);
    void copyLevelsFromCueAtPercentNiProportionalTo(const QZCue &other, float p, const QZCue &reference);
    void copyInhibitiveLevelsFromCueAtPercentNimode(const QZCue &other, float p, bool nimode);
    void applyInhibitiveLevelsFrom(const QZCue &other);
    void copyMarksFromCue(const QZCue &other);
    void copyLevelsFromGroupUsingLevel(const QZCue &group, float level);
    void updateLevelsFromCue(const QZCue &other);
    void markDifferencesWithCue(const QZCue *other);
    void highlightAndCopyLevelsFromCueAtPercentHtp(const QZCue &other, float p, bool htp);
    void setLevelsFromCueSubindexLevelHtp(const QZCue &other, qint64 subindex, float level, bool htp);
    void setHighlightsForCueSubindexHtp(const QZCue &other, qint64 subindex, bool htp);

    void hiliteCurrentPart();
    void hiliteNonZeroChannels();
    // Lowers unselected channels to the "unselected_dim_level" preference.
    void dimUnselectedChannels();
    bool isBlackout() const;

    // Preset groups.
    void updateWithPresets(const QZGroupList &groups);
    std::shared_ptr<QZCue> presetGroupForChannelSubindexPresetsLevel(qint64 channel, qint64 subindex,
                                                                     const QZGroupList &groups,
                                                                     float *level) const;
    float channelSubindexIsSetByPresets(qint64 channel, qint64 subindex, const QZGroupList &groups) const;
    void updatePresetsWithCue(const QZGroupList &groups, const QZCue &cue) const;

    // Levels for playback and feedback.
    ChannelLevelRefs allChannelLevels() const;
    ChannelLevelRefs allChannelLevelsUnlessMarkedInCue(const QZCue *other) const;
    ChannelLevelRefs allChannelLevelsIncludingNonIntensityIfMarked() const;
    // Output thread: allocation-free.
    qint64 addAllChannelLevelsToCueBufferHtpBufferMax(std::span<double> cueBuffer, std::span<bool> htpBuffer,
                                                      qint64 max) const;
    qint64 addAllChannelLevelsToSubBufferTakeBufferMaxUnlessMarkedInCue(std::span<double> subBuffer,
                                                                        std::span<bool> takeBuffer, qint64 max,
                                                                        const QZCue *other) const;
    qint64 addAllChannelLevelsToInhibitiveSubBufferMaxUnlessMarkedInCue(std::span<double> buffer, qint64 max,
                                                                        const QZCue *other) const;
    // Live level feedback; a marked level outranks the sub buffer when the
    // "mark_over_sub" preference is on.
    QStringList channelLevelsWithSubBufferMasterLevel(const QZCue *subBuffer, float masterLevel) const;
    QList<QByteArray> channelLevelDataArrayWithSubBufferMasterLevel(const QZCue *subBuffer, float masterLevel) const;
    QList<double> dimmerLevelsForPart(qint64 part) const;
    QVariantList levelDictionaryArrayForHighlightedChannelsWithSubindexList(const QZSubindexList &list) const;
    qint64 readLevelsFromArrayInitialIndexMaxlength(std::span<const double> array, qint64 start, qint64 max);
    qint64 readLevelsFromDMXArrayInitialIndexMaxlength(std::span<const quint8> array, qint64 start, qint64 max);
    void readLevelsFromArrayInitialIndexMaxIndexUniverse(std::span<const quint8> bytes, qint64 start, qint64 end,
                                                        qint64 channelOffset);

    // Level dictionaries ("cn", "si", "lv") for copy and paste.
    void addChannelDictionariesToMutableArrayForIndexSubindex(QVariantList &array, qint64 index,
                                                              qint64 subindex) const;
    QVariantList levelDictionaryArrayForHighlightedChannelsWithSubindexFirstOnly(qint64 subindex,
                                                                                 bool firstOnly) const;
    void setLevelsFromLevelDictionaryArrayMark(const QVariantList &array, bool mark);
    void setMarksFromLevelDictionaryArray(const QVariantList &array);
    void setLevelsInHilitedChannelsForDocumentLevelDictionaryArray(QZCueDocumentInterface &document,
                                                                   const QVariantList &array);

    // Marks text: "all", or items "n" (intensity) and "n.s" joined by ",".
    QString markedChannelString() const;
    void setMarkedChannelsWithString(const QString &text);
    QString markedChannelsWithStringLowChannelHighChannel(const QString &text, qint64 low, qint64 high) const;

    // A bare cue for copying: own times, part 0, no parts, empty actions.
    explicit QZCue(ForCopy);

    // ---- persistence ----
    // The show file's element: "number", "ascii" (the levels as cue text) and
    // "what", then addDataToXMLRoot's children. Groups and subs keep the first
    // three and write their own rest.
    virtual QString xmlIdentString() const { return QStringLiteral("cue"); }
    std::shared_ptr<CTXMLObject> xmlObject() const;
    virtual void addDataToXMLRoot(CTXMLObject &root) const;
    // The number as the show file writes it ("5", "5.5").
    static QString numberElementText(float number);
    // The keyed archive for copies that leave the process. A decoded cue has
    // no document: whoever decodes it gives it one.
    void encodeWithCoder(KeyedArchiver &coder) const;
    explicit QZCue(const KeyedUnarchiver &coder);

protected:
    // A new Kind (QZCue or a subclass) with its up and down times.
    template <typename Kind>
    static std::shared_ptr<Kind> newWithTimes(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup,
                                              float up, float down)
    {
        auto cue = std::make_shared<Kind>(document, channelsSetup);
        cue->setUp(up);
        cue->setDown(down);
        return cue;
    }
    // What copy() answers for each kind of cue: a bare Kind that takes this cue's contents.
    template <typename Kind>
    std::shared_ptr<QZCue> copyAs() const
    {
        auto cue = std::make_shared<Kind>(ForCopy{});
        // A copy is in no list yet: taking the number changes no list's lookup.
        static_cast<QZCue &>(*cue).m_number = m_number;
        cue->setWithCue(*this);
        return cue;
    }
    // "number,what" (the CSV line of groups and subs).
    void addNumberAndWhatCSVLine(QString &text) const;
    QZQChannel *channelRecord(qint64 channel);
    const QZQChannel *channelRecord(qint64 channel) const;
    // Channel n laid out from its patch template, with the levels and marks of previous.
    static QZQChannel laidOutChannel(const QZChannelsSetup &setup, qint64 channel, const QZQChannel *previous);
    // fn(mine, theirs, channel) for the records of both cues, paired by position.
    template <typename Fn> void forEachPairedRecord(const QZCue &other, Fn fn);
    template <typename Fn> void forEachHighlighted(Fn fn) const;

private:
    // Tracking pairs a cue's records with those of the cue before it.
    friend class QZTrackedLevels;

    void setPartTime(qint64 index, void (QZCueTime::*setter)(double), double t);
    QString partTimeString(qint64 index, double (QZCueTime::*getter)() const) const;
    void setPartTimeString(const QString &partName, void (QZCueTime::*setter)(double), double t);

    // The position of the first part with the ID name, -1 for none: through an
    // index, so that a cue read with many parts costs linear time.
    qsizetype partPositionForIDName(qint64 idname);
    // The part list was replaced or emptied (appending needs no call).
    void partsReplaced() { ++m_partsGeneration; }

    float m_number = 0;
    static void noteNumberChanged() { s_numberGeneration.fetch_add(1, std::memory_order_relaxed); }
    inline static std::atomic<quint64> s_numberGeneration{0};
    QZCueTime m_qtime;
    float m_link = -1;
    qint64 m_cpart = 0;
    QList<std::shared_ptr<QZPart>> m_parts;
    std::unordered_map<qint64, qsizetype> m_partPositions;
    qsizetype m_indexedParts = 0;
    quint64 m_partsGeneration = 0;
    quint64 m_indexedPartsGeneration = 0;
    QZCueChannelRecords m_channels;
    std::optional<CTAttributedString> m_what;
    std::optional<CTAttributedString> m_when;
    std::shared_ptr<QZCueActions> m_actions;
    QStringList m_presets;
    bool m_pagebreak = false;
    bool m_block = false;
    bool m_only = false;
    bool m_actionsOnly = false;
    QZCueDocumentInterface *m_doc = nullptr;
};

} // namespace tessaline
