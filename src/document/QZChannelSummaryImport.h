#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

class QZChannelsSetup;

// A channel summary (tab- or comma-separated lines) read against the show's
// patch before anything changes: the patch it makes, the rows it could not
// read, and what it would do beyond moving the channels it names (parts
// added, other channels unpatched, two parameters put on one address). The
// window shows this to the operator before the patch is installed.
// A value; the patch it holds is its own copy. Main thread.
class QZChannelSummaryImport
{
public:
    struct SkippedRow
    {
        qint64 line = 0; // from 1
        QString text;
        QString reason;
    };
    // An address two parameters share after the import (shared before: not listed).
    struct SharedAddress
    {
        qint64 address = 0;
        QStringList parameters; // "31.2", "31" (channel, or channel and subindex)
    };

    // What the reader takes, for the import sheet and the README.
    static constexpr const char *kColumnsText =
        "Reads one channel a line, tab- or comma-separated: Channel, Group, Use, Colour, Address, in this "
        "order. A first line naming its columns (for example \"Channel,Address,Label\"; Label is read as Use, "
        "Note as Colour, Dimmer or Patch as Address) is used for the lines after it. A column is taken only "
        "when its box is ticked. An address moves the channel's first part there with all its parameters; "
        "\"12.2\" names parameter 2 of channel 12 alone.";
    // How many unreadable rows the texts name one by one.
    static constexpr int kRowsNamed = 5;

    std::shared_ptr<QZChannelsSetup> setup; // the patch after the import
    qint64 rowsRead = 0;
    bool headerSkipped = false;
    QStringList columnsNotRead; // header columns the reader does not take
    QList<SkippedRow> skipped;
    QList<qint64> partsAdded;        // channels given a part they did not have
    QList<qint64> channelsUnpatched; // channels that lose an address to another
    QList<SharedAddress> sharedAddresses;
    // The show's channel count before and after, when the import adds channels.
    qint64 channelsBefore = 0;
    qint64 channelsAfter = 0;
    QList<qint64> channelsRepeated; // named by more than one row: the last row counts

    // The reason the import is refused (two parameters on one address, or
    // nothing read); a null text when it may go ahead.
    QString refusal() const;
    // What the operator confirms before it goes ahead; a null text when the
    // import only changes the channels it names.
    QString changes() const;
    // The rows not read (their count and the first few) and the columns not
    // taken; a null text when every row was read.
    QString skippedText() const;
};

} // namespace tessaline
