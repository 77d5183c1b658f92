#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

class QZCue;
class QZCueList;
class QZQChannel;

// Writes cues, groups and subs as blocks of USITT ASCII cue text (with the
// "$$sChan" extension lines), and a cue list as the blocks of its records.
// The file's header lines and closing ENDDATA are the exporter's.
// Stateless; reads the cues it is given, on the thread that owns them (main).
class QZCueAsciiWriter
{
public:
    QZCueAsciiWriter() = delete;

    // Option bits.
    static constexpr int kDimmersAsChannels = 1;
    static constexpr int kSubchannelLines = 2;
    static constexpr int kHexLevels = 4;
    static constexpr int kTextLine = 8;
    // A group writes the levels it holds (marked ones, at 0 too) and no
    // other: what it gives a cue, not what it has lit.
    static constexpr int kHeldGroupLevels = 16;
    // The options of the levels block stored in a show file's records.
    static constexpr int kShowFileOptions = kSubchannelLines | kHexLevels;
    // Entries per level line.
    static constexpr int kEntriesPerLine = 9;

    static QString asciiStringWithOptions(const QZCue &cue, int options);
    // Every record but those numbered 0 and actions-only cues, in list order.
    static QString asciiStringWithOptions(const QZCueList &list, int options);

    // The number as the record is named: to the 0.001 by which cue numbers are
    // told apart, trailing zeros dropped ("2.25", "7", "0.001").
    static QString asciiNumberString(float number);

    // "\nCue ", "\nGroup " or "\nSub ".
    static QString initMutableAsciiString(const QZCue &cue);
    // Up and Down lines of the cue (part 0) or of part N; groups write none.
    static void addUpDownToAsciiStringForPart(const QZCue &cue, QString &text, qint64 part);
    // Followon and Link lines of cues (not groups or subs).
    static void addLinkFollowToAsciiString(const QZCue &cue, QString &text);
    static void addChannelsToAsciiStringPartOptions(const QZCue &cue, QString &text, qint64 part, int options);
    static void addDimmersAsChannelsToAsciiStringPartHexFormat(const QZCue &cue, QString &text, qint64 part,
                                                               bool hex);
    // One channel's entries of one part; answer the new column.
    static int appendAsciiToMutableStringChannelStringPartHexColumn(const QZQChannel &channel, QString &text,
                                                                    const QString &channelString, qint64 part,
                                                                    bool hex, int column);
    static int appendSubchannelAsciiToMutableStringChannelStringPartHexColumn(const QZQChannel &channel,
                                                                              QString &text,
                                                                              const QString &channelString,
                                                                              qint64 part, bool hex, int column);
};

} // namespace tessaline
