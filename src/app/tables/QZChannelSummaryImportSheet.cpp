/*
 * Holds a channel summary text until its sheet is closed, then passes it on OK to the import
 * function given at construction and drops it either way.
 */
#include "app/tables/QZChannelSummaryImportSheet.h"

#include "foundation/CTLog.h"

namespace tessaline {

QZChannelSummaryImportSheet::QZChannelSummaryImportSheet(QString channelData, Mode mode, Import import)
    : m_channelData(std::move(channelData))
    , m_mode(mode)
    , m_import(std::move(import))
{
}

bool QZChannelSummaryImportSheet::end(int returnCode)
{
    if (m_ended)
        return false;
    // Set before the calls below, so a repeated or nested end() answers false and does not import
    // twice.
    m_ended = true;
    m_options.finish(returnCode);
    bool imported = false;
    if (returnCode == 1 && m_import) {
        imported = m_import(m_channelData, m_mode);
        if (!imported)
            CTLog::log(QStringLiteral("The channel summary could not be read; nothing was imported"));
    }
    m_channelData.clear();
    return imported;
}

} // namespace tessaline
