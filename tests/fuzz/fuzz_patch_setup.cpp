// Reads arbitrary text as a show file's patch ("channels_setup" or the older
// "ml_master_channels"), then runs the DMX pass over it: nothing may crash,
// write outside the DMX array or report more than 6144 addresses.
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelsSetup.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace tessaline;
    if (size < 1)
        return 0;
    const qint64 importMode = data[0]; // every combination of the import bits
    const auto root =
        CTXMLObject::rootWithData(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!root)
        return 0;
    auto setup = QZChannelsSetup::channelsSetup();
    if (root->ident() == QLatin1String("ml_master_channels")) {
        setup->importMultimastersXMLFromRootImportMode(*root, importMode);
        setup->removeFineSubchannels();
    } else {
        setup->setupWithXMLObjectChannelsImportMode(*root, 0, importMode);
    }
    const qint64 slots = setup->makeSubchannelRefs();
    std::vector<double> levels(size_t(std::min<qint64>(slots, 1 << 16)) + 1, 100.0);
    std::array<std::uint8_t, 6144> dmx{};
    std::lock_guard<QZChannelsSetup> lock(*setup);
    const quint64 use = setup->setLevelsInArrayWithLevelArrayMaxIndex(dmx.data(), levels.data(),
                                                                       qint64(levels.size()));
    const quint32 count = quint32(use & 0xffffffffu);
    if (count < 1 || count > 6144 || (use >> 32) >= (1u << 12))
        std::abort();
    (void)setup->checkPatch();
    return 0;
}
