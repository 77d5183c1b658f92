#include "app/tables/QZShowTables.h"

namespace tessaline {

QZShowTables::QZShowTables(QZCommandLineController &commandLine, QZDocumentPlayback *playback)
    : m_cueTimes(commandLine, playback), m_cueSheet(commandLine, playback), m_trackSheet(commandLine)
{
}

void QZShowTables::reloadAll()
{
    m_cueTimes.reload();
    m_cueSheet.reload();
    m_trackSheet.reload();
}

std::map<QString, QZNetSharingDelegate *> QZShowTables::sharingPages()
{
    return {{QStringLiteral("cues.html"), &m_cueTimes},
            {QStringLiteral("cues.pdf"), &m_cueTimes}};
}

void QZShowTables::setNetSharingAddress(const std::function<QString()> &address)
{
    m_cueTimes.setNetSharingAddress(address);
    m_cueSheet.setNetSharingAddress(address);
}

} // namespace tessaline
