#pragma once

#include "cues/QZAbstractAsciiParser.h"
#include "patch/AddressHolders.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

#include <memory>
#include <vector>

namespace tessaline {

class QZChannelTranslations;
class QZChannelsSetup;
class QZCue;
class QZCueList;
class QZSubindexList;

// Applies USITT ASCII cue text to a show: CUE records fill a cue list, GROUP
// records a group list and SUB records a sub list; CHAN, UP, DOWN, FOLLOWON,
// LINK, PART and TEXT set levels, times and texts; PATCH and the maker's patch
// lines patch channels; CLEAR empties lists or the patch; SET CHANNELS sizes
// the patch; channel translations move the file's channels onto the show's.
// Channel numbers outside 1-2048, addresses outside 1-6144 and subindices
// outside 0-1499 are refused with a message.
//
// Changes the lists, patch and translations it is given (owned by the caller)
// in place; owns its subindex list and the alternate patch it may make. One
// parser per import or show-file record; main thread.
class QZCueListParser : public QZAbstractAsciiParser
{
public:
    static constexpr qint64 kMaxChannel = 2048;
    static constexpr qint64 kMaxAddress = 6144;

    QZCueListParser(std::shared_ptr<QZCueList> cueList, std::shared_ptr<QZChannelsSetup> channelsSetup,
                    bool allowPatch, std::shared_ptr<QZChannelTranslations> translations);
    ~QZCueListParser() override;

    static std::shared_ptr<QZCueListParser>
    parserWithCueListChannelsSetupAllowPatchTranslations(std::shared_ptr<QZCueList> list,
                                                         std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
                                                         std::shared_ptr<QZChannelTranslations> translations);
    static std::shared_ptr<QZCueListParser>
    parserWithSubListChannelsSetupAllowPatchTranslations(std::shared_ptr<QZCueList> list,
                                                         std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
                                                         std::shared_ptr<QZChannelTranslations> translations);
    static std::shared_ptr<QZCueListParser>
    parserWithGroupListChannelsSetupAllowPatchTranslations(std::shared_ptr<QZCueList> list,
                                                           std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
                                                           std::shared_ptr<QZChannelTranslations> translations);

    // A fragment (a show-file record's levels): ENDDATA is not required.
    bool processPartialString(const QString &text);

    std::shared_ptr<QZCueList> cueList() const { return m_cuelist; }
    void setCueList(std::shared_ptr<QZCueList> list);
    std::shared_ptr<QZCueList> subList() const { return m_sublist; }
    void setSubList(std::shared_ptr<QZCueList> list) { m_sublist = std::move(list); }
    std::shared_ptr<QZCueList> groupList() const { return m_grouplist; }
    void setGroupList(std::shared_ptr<QZCueList> list) { m_grouplist = std::move(list); }
    std::shared_ptr<QZSubindexList> subindexList() const { return m_subindices; }
    std::shared_ptr<QZChannelTranslations> channelTranslations() const { return m_translations; }
    void setChannelTranslations(std::shared_ptr<QZChannelTranslations> t) { m_translations = std::move(t); }
    bool shouldAllowPatch() const { return m_shouldallowpatch; }
    void setShouldAllowPatch(bool on) { m_shouldallowpatch = on; }
    bool shouldParseText() const { return m_shouldparsetext; }
    void setShouldParseText(bool on) { m_shouldparsetext = on; }
    bool allowClear() const { return m_allowclear; }
    void setAllowClear(bool on) { m_allowclear = on; }
    bool allowSet() const { return m_allowset; }
    void setAllowSet(bool on) { m_allowset = on; }
    bool markChannelsWithLevels() const { return m_markwithlevel; }
    void setMarkChannelsWithLevels(bool on) { m_markwithlevel = on; }
    // A group of the text holds the levels the text names (as the text is
    // exported: the levels it holds, 0 too).
    void setMarkGroupLevels(bool on) { m_markgrouplevels = on; }
    bool markCueDifferences() const { return m_markcuedifferences; }
    void setMarkCueDifferences(bool on) { m_markcuedifferences = on; }
    // The cues of the cue list the parse has written, while it marks cue
    // differences: once the text is read, each and the cue after it mark
    // where they differ from the cue before (QZTrackedLevels).
    const std::vector<std::shared_ptr<QZCue>> &writtenCues() const { return m_writtenCues; }
    void setClearExisting(bool on) { m_clear_existing = on; }
    // Null accepts every page; "*" too.
    QString acceptedPage() const { return m_acceptedpage; }
    void setAcceptedPage(const QString &page) { m_acceptedpage = page; }
    bool setNumberOfChannelsByHighest() const { return m_channels_canbe_set; }
    void setShouldSetNumberOfChannelsByHighest(bool on) { m_channels_canbe_set = on; }
    qint64 highestChannel() const { return m_highestchan; }
    void setHighestChannel(qint64 channel) { m_highestchan = channel; }
    bool limitChannelRange() const { return m_limit_channel_range; }
    void setLimitChannelRange(bool on) { m_limit_channel_range = on; }
    qint64 lowChannel() const { return m_lowchannel; }
    void setLowChannel(qint64 channel) { m_lowchannel = channel; }
    qint64 highChannel() const { return m_highchannel; }
    // Levels refused because their channel lies outside the range or the show.
    qint64 droppedLevels() const { return m_droppedLevels; }
    void setHighChannel(qint64 channel) { m_highchannel = channel; }
    std::shared_ptr<QZChannelsSetup> channelsSetup() const { return m_channelsSetup; }
    void setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup)
    {
        m_channelsSetup = std::move(setup);
        m_filePatch.holders.invalidate();
    }
    std::shared_ptr<QZChannelsSetup> altChannelsSetup() const { return m_altChannelsSetup; }
    // The show's title a "$$ShowName" line gave; null without one.
    QString showName() const { return m_showName; }
    void setAltChannelsSetup(std::shared_ptr<QZChannelsSetup> setup)
    {
        m_altChannelsSetup = std::move(setup);
        m_altFilePatch.holders.invalidate();
    }

    void setCue(const QString &cue) override;
    void setGroup(const QString &group) override;
    void setSub(const QString &sub) override;
    bool acceptPage(const QString &page) const;

protected:
    bool doClearItemPage(const QString &item, const QString &page) override;
    bool doSetItemValue(const QString &item, const QString &value) override;
    bool doPatchPageChannelDimmerLevel(const QString &page, const QString &channel, const QString &dimmer,
                                       const QString &level) override;
    bool doChannelForCuePageChannelLevel(const QString &cue, const QString &page, const QString &channel,
                                         const QString &level) override;
    bool doChannelForGroupPageChannelLevel(const QString &group, const QString &page, const QString &channel,
                                           const QString &level) override;
    bool doChannelForSubPageChannelLevel(const QString &sub, const QString &page, const QString &channel,
                                         const QString &level) override;
    bool doUpForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                 const QString &delay) override;
    bool doDownForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                   const QString &delay) override;
    bool doUpForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                 const QString &delay) override;
    bool doDownForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                   const QString &delay) override;
    bool doFollowonForCuePageTime(const QString &cue, const QString &page, const QString &time) override;
    bool doLinkForCuePageLink(const QString &cue, const QString &page, const QString &link) override;
    bool doTextForCuePageText(const QString &cue, const QString &page, const QString &text) override;
    bool doTextForGroupPageText(const QString &group, const QString &page, const QString &text) override;
    bool doTextForSubPageText(const QString &sub, const QString &page, const QString &text) override;
    bool recognizedMfgBasic() override;
    bool recognizedMfgPrimary() override;
    bool recognizedMfgSecondary() override;
    bool doMfgBasic() override;
    bool doMfgPrimary() override;
    bool doMfgSecondaryForCuePage(const QString &cue, const QString &page) override;
    bool doMfgSecondaryForGroupPage(const QString &group, const QString &page) override;
    bool doMfgSecondaryForSubPage(const QString &sub, const QString &page) override;
    void finishProcessingLine() override;
    void doFinalCleanup() override;
    void parseStopped() override;

    std::shared_ptr<QZCue> setCueListCue(QZCueList &list, const QString &number);
    // A level text outside 0 to 100, or no number, gets a warning.
    void warnAboutLevel(const QString &channelText, const QString &level);
    bool doChannelForCueListCuePageChannelLevel(QZCueList *list, const QString &number, const QString &page,
                                                const QString &channel, const QString &level);
    void createSubchannelForChannel(const QString &channelText);
    bool keywordPatchChannel();
    bool keywordPatchChannels();
    bool keywordSubchannel();
    bool keywordPartType();
    QString tokensAfterKeyword() const;
    bool mfgKeywordCue();

private:
    // What the text's own patch pairs did to one patch page.
    struct FilePatch
    {
        // Channel and subindex pairs patched, and those the text made.
        QSet<QPair<qint64, qint64>> patched;
        QSet<QPair<qint64, qint64>> created;
        QSet<qint64> addresses;
        // Who holds each address, so that a pair patches without walking
        // the whole patch.
        AddressHolders holders;
    };
    // A part's type named by a "$$PartType" line: the part of the channel
    // that holds the address.
    struct PartType
    {
        bool alternate = false;
        qint64 channel = 0;
        qint64 address = 0;
        QString type;
    };
    // The dimmer text's address, 1-6144, is read already.
    void patchPairOnPage(QZChannelsSetup &setup, FilePatch &file, const QString &channelText,
                         const QString &dimmer, qint64 address, const QString &level);
    // Parameter names and part types the text gave, onto the patch it made.
    void nameWhatThePatchMade(QZChannelsSetup &setup, const FilePatch &file, bool alternate) const;
    bool channelTextInRange(const QString &channelText);
    bool channelInRange(qint64 channel, const QString &channelText);
    bool subindexInRange(qint64 subindex, const QString &channelText);
    // Counts what it refuses.
    bool inLimitedRange(const QString &channelText);
    void setTimesInListUp(QZCueList *list, const QString &number, const QString &page, bool up,
                          const QString &time, const QString &delay);
    std::shared_ptr<QZCue> recordInList(QZCueList *list, const QString &number, const QString &page);
    // The record's "what", when texts are read at all.
    void setTextInList(QZCueList *list, const QString &number, const QString &page, const QString &text);
    QZCue *lineRecordInList(QZCueList *list, const QString &number, const QString &page);
    void setupListsAgain();
    // The patch's layout changed: records already read are laid out again
    // once the text is read.
    void layoutChanged();

    std::shared_ptr<QZCueList> m_cuelist;
    std::shared_ptr<QZCueList> m_sublist;
    std::shared_ptr<QZCueList> m_grouplist;
    std::shared_ptr<QZChannelTranslations> m_translations;
    std::shared_ptr<QZSubindexList> m_subindices;
    qint64 m_highestchan = 0;
    bool m_channels_canbe_set = true;
    qint64 m_lowchannel = 1;
    qint64 m_highchannel = kMaxChannel;
    bool m_limit_channel_range = false;
    bool m_shouldallowpatch = false;
    bool m_shouldparsetext = false;
    bool m_allowclear = false;
    bool m_allowset = true;
    bool m_markwithlevel = false;
    bool m_markgrouplevels = false;
    bool m_markcuedifferences = false;
    std::vector<std::shared_ptr<QZCue>> m_writtenCues;
    bool m_clear_existing = true;
    QString m_acceptedpage;
    std::shared_ptr<QZChannelsSetup> m_channelsSetup;
    std::shared_ptr<QZChannelsSetup> m_altChannelsSetup;
    // Levels refused for channels outside the range or the show.
    qint64 m_droppedLevels = 0;
    // Which fade directions the record part being read has given.
    struct TimesSeen
    {
        QZCueList *list = nullptr;
        QString number;
        QString page;
        QString part;
        bool up = false;
        bool down = false;
    };
    TimesSeen m_timesSeen;
    // The patch grew: every record is laid out again once the text is read.
    bool m_layoutPending = false;
    // The record of the level line being read; dropped at its line end.
    struct LineRecord
    {
        bool valid = false;
        QZCueList *list = nullptr;
        QString number;
        QString page;
        std::shared_ptr<QZCue> record;
    };
    LineRecord m_lineRecord;
    FilePatch m_filePatch;
    FilePatch m_altFilePatch;
    // Parameter names by subindex from "$$subchannel" lines.
    QHash<qint64, QString> m_fileKeys;
    QList<PartType> m_partTypes;
    QString m_showName;
};

} // namespace tessaline
