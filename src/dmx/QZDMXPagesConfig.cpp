/*
 * Holds the table of output pages, converts it to and from text, finds pages by address and
 * answers what the packets need. The address setters check range and duplicates first and silently
 * change nothing if either check fails. The shared table is a pointer to a const instance: an init
 * call publishes the first one, then each shared setter copies it, edits the copy and publishes
 * that under one write lock. Before init and after release the pointer is null and shared setters
 * do nothing.
 */
#include "dmx/QZDMXPagesConfig.h"

#include "dmx/QZDMXEthernetConfig.h"
#include "foundation/SharedSnapshot.h"
#include "platform/CTUserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <mutex>

namespace tessaline {

namespace {

SharedSnapshot<QZDMXPagesConfig> g_shared;
std::mutex g_sharedWriteLock; // serialises copy-edit-publish

template <typename Edit>
void editShared(Edit edit)
{
    // Held from load to store: if two edits copied the same table, the later store would lose the
    // other's change. The mutex is not recursive, so edit must not call a shared setter or
    // publish.
    std::lock_guard lock(g_sharedWriteLock);
    std::shared_ptr<const QZDMXPagesConfig> current = g_shared.load();
    if (!current)
        return;
    auto copy = std::make_shared<QZDMXPagesConfig>(*current);
    edit(*copy);
    // Published even if the setter refused the value; readers holding the old pointer keep the old
    // table.
    g_shared.store(std::move(copy));
}

void publish(std::shared_ptr<const QZDMXPagesConfig> config)
{
    // Takes the same lock so that an edit already under way cannot store its copy over this newer
    // table, or bring back a released one.
    std::lock_guard lock(g_sharedWriteLock);
    g_shared.store(std::move(config));
}

} // namespace

QZDMXPagesConfig::QZDMXPagesConfig()
{
    setupDefault();
}

QZDMXPagesConfig::QZDMXPagesConfig(const QString &text, int pages)
{
    setupWithStringPages(text, pages);
}

QZDMXPagesConfig QZDMXPagesConfig::configWithOldPrefs()
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    const int pa = int(defaults.integerForKey(QStringLiteral("senddmx_artportaddress")));
    // sACN universes start at 1: an unset base (a fresh install) means 1, not
    // a first page that never goes out.
    const int sacn = std::max(1, int(defaults.integerForKey(QStringLiteral("senddmx_sacnuniverse"))));
    // 3 leaves sACN on for page 2 alone; 0 or less leaves it on for all pages.
    const int single = int(defaults.integerForKey(QStringLiteral("sacn_single_universe")));
    QZDMXPagesConfig config;
    // The constructor has already filled in 12 default pages; without this the table would hold
    // 24.
    config.m_configs.clear();
    for (int p = 0; p < kNumberOfPages; ++p)
        config.m_configs.emplace_back(p, QZDMXEthernetConfig::portAddress2NetSw(pa),
                                      QZDMXEthernetConfig::portAddress2SubSw(pa),
                                      QZDMXEthernetConfig::portAddress2Univ(pa), sacn, single);
    return config;
}

void QZDMXPagesConfig::setupDefault()
{
    m_configs.clear();
    for (int p = 0; p < kNumberOfPages; ++p)
        m_configs.emplace_back(p);
}

void QZDMXPagesConfig::setupWithStringPages(const QString &text, int pages)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    m_configs.clear();
    // The page count, not the text, sets the table's size: with 12 pages and three parts, pages 0
    // to 2 are read and 3 to 11 become defaults; surplus parts are ignored. Addresses used twice
    // in the text are kept, as only the setters check for that.
    for (int p = 0; p < pages; ++p)
        m_configs.push_back(p < parts.size() ? QZDMXPageConfig::pageWithStringPage(parts[p], p) : QZDMXPageConfig(p));
}

QString QZDMXPagesConfig::stringRepresentation() const
{
    if (m_configs.empty())
        return QString();
    QStringList parts;
    for (const QZDMXPageConfig &c : m_configs)
        parts << c.stringRepresentation();
    return parts.join(QLatin1Char(';'));
}

// The pointer goes into m_configs, so it is dead once the table is set up again or destroyed.
const QZDMXPageConfig *QZDMXPagesConfig::configForPage(int page) const
{
    return page >= 0 && page < numberOfPages() ? &m_configs[size_t(page)] : nullptr;
}

QZDMXPageConfig *QZDMXPagesConfig::configForPage(int page)
{
    return page >= 0 && page < numberOfPages() ? &m_configs[size_t(page)] : nullptr;
}

const QZDMXPageConfig *QZDMXPagesConfig::configForSACNUniverse(int universe) const
{
    if (universe < 0)
        return nullptr;
    // The first match wins and the enabled flag is ignored, so a page that is switched off still
    // holds its universe.
    for (const QZDMXPageConfig &c : m_configs)
        if (c.sacn_univ() == universe)
            return &c;
    return nullptr;
}

const QZDMXPageConfig *QZDMXPagesConfig::configForArtNetSubnetUniv(int net, int subnet, int univ) const
{
    return configForArtNetSubnetUnivExclude(net, subnet, univ, -1);
}

const QZDMXPageConfig *QZDMXPagesConfig::configForArtNetSubnetUnivExclude(int net, int subnet, int univ,
                                                                         int excludePage) const
{
    // Pages without a universe (-1) never match, so any number of them may share a net and
    // sub-net.
    if (univ < 0)
        return nullptr;
    for (int p = 0; p < numberOfPages(); ++p) {
        const QZDMXPageConfig &c = m_configs[size_t(p)];
        if (p != excludePage && c.artnet_univ() == univ && c.artnet_subnet() == subnet && c.artnet_net() == net)
            return &c;
    }
    return nullptr;
}

void QZDMXPagesConfig::setArtNetNetworkForPage(int value, int page)
{
    QZDMXPageConfig *c = configForPage(page);
    // The search covers this page too: setting the value it already has finds the page itself and
    // is skipped, with the same result.
    if (c && QZDMXPageConfig::isValidNet(value)
        && !configForArtNetSubnetUniv(value, c->artnet_subnet(), c->artnet_univ()))
        c->setArtnet_net(value);
}

void QZDMXPagesConfig::setArtNetSubnetForPage(int value, int page)
{
    QZDMXPageConfig *c = configForPage(page);
    if (c && QZDMXPageConfig::isValidSubnet(value)
        && !configForArtNetSubnetUniv(c->artnet_net(), value, c->artnet_univ()))
        c->setArtnet_subnet(value);
}

void QZDMXPagesConfig::setArtNetUniverseForPage(int value, int page)
{
    QZDMXPageConfig *c = configForPage(page);
    // With default pages, universe 1 is refused for page 0 because page 1 holds 0/0/1, while 12 is
    // free. -1 always passes the search.
    if (c && QZDMXPageConfig::isValidArtNetUniverse(value)
        && !configForArtNetSubnetUniv(c->artnet_net(), c->artnet_subnet(), value))
        c->setArtnet_univ(value);
}

void QZDMXPagesConfig::setSacnUniverseForPage(int value, int page)
{
    QZDMXPageConfig *c = configForPage(page);
    // -1 and 0 both mean "none" and may be shared by any number of pages.
    if (c && QZDMXPageConfig::isValidSacnUniverse(value) && (value <= 0 || !configForSACNUniverse(value)))
        c->setSacn_univ(value);
}

void QZDMXPagesConfig::setArtNetEnabledForPage(bool on, int page)
{
    if (QZDMXPageConfig *c = configForPage(page))
        c->setArtnet_enabled(on);
}

void QZDMXPagesConfig::setSacnEnabledForPage(bool on, int page)
{
    if (QZDMXPageConfig *c = configForPage(page))
        c->setSacn_enabled(on);
}

void QZDMXPagesConfig::fillNetSubnet(int net, int subnet)
{
    if (!QZDMXPageConfig::isValidNet(net) || !QZDMXPageConfig::isValidSubnet(subnet))
        return;
    for (int p = 0; p < numberOfPages(); ++p) {
        QZDMXPageConfig &c = m_configs[size_t(p)];
        // Each page sees the moves before it: if only pages 0 and 1 have universe 3, on nets 1 and
        // 2, filling 0/0 moves page 0 and leaves page 1 where it was.
        if (!configForArtNetSubnetUnivExclude(net, subnet, c.artnet_univ(), p)) {
            c.setArtnet_net(net);
            c.setArtnet_subnet(subnet);
        }
    }
}

int QZDMXPagesConfig::artNetNetworkForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->artnet_net() : 0;
}

int QZDMXPagesConfig::artNetSubnetForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->artnet_subnet() : 0;
}

int QZDMXPagesConfig::artNetUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->artnet_univ() : 0;
}

int QZDMXPagesConfig::sacnUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->sacn_univ() : 0;
}

bool QZDMXPagesConfig::artNetEnabledForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c && c->artnet_enabled() && c->artnet_univ() >= 0;
}

// 0 is off or missing, 1 is on with a universe, -1 is switched on but has no universe to go out
// on.
int QZDMXPagesConfig::artNetStateForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    if (!c || !c->artnet_enabled())
        return 0;
    return c->artnet_univ() >= 0 ? 1 : -1;
}

bool QZDMXPagesConfig::artNetHasUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c && c->artnet_univ() >= 0;
}

bool QZDMXPagesConfig::sacnEnabledForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    // sACN counts 0 as none, unlike Art-Net, where 0 is a real universe.
    return c && c->sacn_enabled() && c->sacn_univ() > 0;
}

int QZDMXPagesConfig::sacnStateForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    if (!c || !c->sacn_enabled())
        return 0;
    return c->sacn_univ() > 0 ? 1 : -1;
}

bool QZDMXPagesConfig::sacnHasUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c && c->sacn_univ() > 0;
}

int QZDMXPagesConfig::artNetOutLowBytePortAddressForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    // Sub-net in the high four bits, universe in the low four: 2 and 5 give 37. Ask only for a
    // page that has a universe, since -1 gives 255 whatever the sub-net.
    return c ? ((c->artnet_subnet() * 16) | c->artnet_univ()) & 255 : 0;
}

int QZDMXPagesConfig::artNetOutHighBytePortAddressForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->artnet_net() & 255 : 0;
}

int QZDMXPagesConfig::sacnOutHighByteUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    // Universe 300 splits into 1 here and 44 in the low byte (1 * 256 + 44).
    return c ? (c->sacn_univ() >> 8) & 255 : 0;
}

int QZDMXPagesConfig::sacnOutLowByteUniverseForPage(int page) const
{
    const QZDMXPageConfig *c = configForPage(page);
    return c ? c->sacn_univ() & 255 : 0;
}

void QZDMXPagesConfig::initSharedDMXPagesConfig()
{
    const QString text = CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(DMXPagesConfigKey));
    // Only a null text falls back to the older preferences; an empty one that is not null gives
    // the default pages.
    if (!text.isNull())
        publish(std::make_shared<const QZDMXPagesConfig>(text, kNumberOfPages));
    else
        publish(std::make_shared<const QZDMXPagesConfig>(configWithOldPrefs()));
}

void QZDMXPagesConfig::initSharedDMXPagesConfigWithString(const QString &text)
{
    publish(std::make_shared<const QZDMXPagesConfig>(text, kNumberOfPages));
}

std::shared_ptr<const QZDMXPagesConfig> QZDMXPagesConfig::sharedDMXPagesConfig()
{
    // The holder sees one unchanging table; later edits show only after another call, so take the
    // pointer once per pass to avoid mixing two tables.
    return g_shared.load();
}

void QZDMXPagesConfig::releaseSharedDMXPagesConfig()
{
    publish(nullptr);
}

void QZDMXPagesConfig::setupSharedConfigWithString(const QString &text)
{
    // Unlike initSharedDMXPagesConfigWithString, this replaces a table only if one is already
    // published.
    editShared([&](QZDMXPagesConfig &c) { c.setupWithStringPages(text, kNumberOfPages); });
}

void QZDMXPagesConfig::resetSharedToDefault()
{
    editShared([](QZDMXPagesConfig &c) { c.setupDefault(); });
}

QString QZDMXPagesConfig::sharedStringRepresentation()
{
    const auto shared = sharedDMXPagesConfig();
    return shared ? shared->stringRepresentation() : QString();
}

void QZDMXPagesConfig::setSharedArtNetNetworkForPage(int value, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setArtNetNetworkForPage(value, page); });
}

void QZDMXPagesConfig::setSharedArtNetSubnetForPage(int value, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setArtNetSubnetForPage(value, page); });
}

void QZDMXPagesConfig::setSharedArtNetUniverseForPage(int value, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setArtNetUniverseForPage(value, page); });
}

void QZDMXPagesConfig::setSharedArtNetEnabledForPage(bool on, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setArtNetEnabledForPage(on, page); });
}

void QZDMXPagesConfig::setSharedSacnUniverseForPage(int value, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setSacnUniverseForPage(value, page); });
}

void QZDMXPagesConfig::setSharedSacnEnabledForPage(bool on, int page)
{
    editShared([&](QZDMXPagesConfig &c) { c.setSacnEnabledForPage(on, page); });
}

void QZDMXPagesConfig::toggleArtNetEnabledForPage(int page)
{
    // The flag is read and flipped under the write lock, so two toggles at once cancel out instead
    // of one being lost.
    editShared([&](QZDMXPagesConfig &c) {
        if (QZDMXPageConfig *p = c.configForPage(page))
            p->setArtnet_enabled(!p->artnet_enabled());
    });
}

void QZDMXPagesConfig::toggleSacnEnabledForPage(int page)
{
    editShared([&](QZDMXPagesConfig &c) {
        if (QZDMXPageConfig *p = c.configForPage(page))
            p->setSacn_enabled(!p->sacn_enabled());
    });
}

} // namespace tessaline
