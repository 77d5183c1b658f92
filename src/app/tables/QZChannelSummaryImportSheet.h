#pragma once

#include "app/tables/QZImportChannelsOptionsSheet.h"

#include <QString>

#include <functional>

namespace tessaline {

// A channel summary handed to a show from outside (a script), waiting for the
// operator's choice of what to take from it in the channel import options
// sheet: the text is kept while the sheet is up; OK imports it with the
// options just chosen, Cancel drops it. Either way the text is let go.
// Main thread.
class QZChannelSummaryImportSheet
{
public:
    // Summary lines (tab- or comma-separated) or the XML channel summary.
    enum class Mode { ChannelSummary, XMLChannelSummary };
    // Imports the text; false when it cannot be read.
    using Import = std::function<bool(const QString &channelData, Mode mode)>;

    QZChannelSummaryImportSheet(QString channelData, Mode mode, Import import);

    OptionSheet &options() { return m_options; }
    Mode mode() const { return m_mode; }
    const QString &channelData() const { return m_channelData; }
    // The sheet ended with 1 (OK) or -1 (Cancel); true when OK imported the text.
    bool end(int returnCode);
    bool hasEnded() const { return m_ended; }

private:
    // The channel import's own page of the sheet.
    static constexpr qint64 kImportPageFlags = 1;

    QZImportChannelsOptionsSheet m_options{kImportPageFlags};
    QString m_channelData;
    Mode m_mode;
    Import m_import;
    bool m_ended = false;
};

} // namespace tessaline
