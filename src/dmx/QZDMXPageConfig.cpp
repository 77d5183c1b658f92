/*
 * Builds one DMX output page from defaults, from a base address shared by several pages, or from
 * its comma-separated text, and writes it back as such text. Reading text starts with the default
 * page and overwrites it only after the range checks pass, so a page is never half-read.
 */
#include "dmx/QZDMXPageConfig.h"

#include "dmx/QZDMXEthernetConfig.h"
#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"

#include <QStringList>

#include <algorithm>

namespace tessaline {

QZDMXPageConfig::QZDMXPageConfig(int page)
{
    defaultInit(page);
}

QZDMXPageConfig::QZDMXPageConfig(int page, int net, int sub, int artuniv, int sacnuniv, int single)
    : m_artnet_enabled(true)
    , m_sacn_enabled(single < 1 || single == page + 1)
    , m_artnet_net(std::clamp(net, 0, kMaxNet))
    , m_artnet_subnet(std::clamp(sub, 0, kMaxSubnet))
    , m_artnet_univ(QZDMXEthernetConfig::univForPage(std::clamp(artuniv, 0, kMaxArtNetUniverse), page))
{
    // A base near the top would run past the last sACN universe: those pages get none.
    const qint64 s = qint64(sacnuniv) + page;
    // Base 63998 gives page 0 universe 63998 and page 1 none; base 0 gives page 0 none and page 1
    // universe 1.
    m_sacn_univ = (s >= 1 && s <= kMaxSacnUniverse) ? int(s) : -1;
}

void QZDMXPageConfig::defaultInit(int page)
{
    m_artnet_net = 0;
    m_artnet_subnet = 0;
    m_artnet_univ = page;
    m_artnet_enabled = true;
    m_sacn_univ = page + 1;
    m_sacn_enabled = true;
}

QZDMXPageConfig QZDMXPageConfig::pageWithStringPage(const QString &text, int page)
{
    QZDMXPageConfig config(page);
    const QStringList parts = text.split(QLatin1Char(','));
    // A wrong number of fields gives the default page without a log line; a value out of range is
    // logged below.
    if (parts.size() != kPageFields)
        return config;
    const int net = intValue(parts[0]);
    const int sub = intValue(parts[1]);
    const int artuniv = intValue(parts[2]);
    const int sacnuniv = intValue(parts[4]);
    if (!isValidNet(net) || !isValidSubnet(sub) || !isValidArtNetUniverse(artuniv) || !isValidSacnUniverse(sacnuniv)) {
        CTLog::reportStatusLevel(stringWithFormat("DMX output page %i: \"%s\" out of range, default used.",
                                                  page + 1, text.toUtf8().constData()), StatusLevelError);
        return config;
    }
    config.m_artnet_net = net;
    config.m_artnet_subnet = sub;
    config.m_artnet_univ = artuniv;
    config.m_artnet_enabled = boolValue(parts[3]);
    config.m_sacn_univ = sacnuniv;
    config.m_sacn_enabled = boolValue(parts[5]);
    return config;
}

QString QZDMXPageConfig::stringRepresentation() const
{
    // Same field order as pageWithStringPage reads: the default page 2 gives "0,0,2,1,3,1".
    return stringWithFormat("%i,%i,%i,%i,%i,%i", m_artnet_net, m_artnet_subnet, m_artnet_univ,
                            m_artnet_enabled ? 1 : 0, m_sacn_univ, m_sacn_enabled ? 1 : 0);
}

} // namespace tessaline
