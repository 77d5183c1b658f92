// Reads arbitrary bytes as a DMX output pages text (the preference, or a file
// the user imports): it must never crash, every page it keeps must be in
// range, and the text it writes must read back to the same table.
#include "dmx/QZDMXPagesConfig.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace tessaline;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QZDMXPagesConfig config(text, QZDMXPagesConfig::kNumberOfPages);
    if (config.numberOfPages() != QZDMXPagesConfig::kNumberOfPages)
        std::abort();
    for (int p = 0; p < config.numberOfPages(); ++p) {
        const QZDMXPageConfig *page = config.configForPage(p);
        if (!QZDMXPageConfig::isValidNet(page->artnet_net()) || !QZDMXPageConfig::isValidSubnet(page->artnet_subnet())
            || !QZDMXPageConfig::isValidArtNetUniverse(page->artnet_univ())
            || !QZDMXPageConfig::isValidSacnUniverse(page->sacn_univ()))
            std::abort();
    }
    if (QZDMXPagesConfig(config.stringRepresentation(), QZDMXPagesConfig::kNumberOfPages) != config)
        std::abort();
    return 0;
}
