// Patch elements read from show files and side files: any bytes that parse as
// XML go through every element reader, which must neither crash nor grow
// lists beyond their limits, and must keep offsets and fine offsets in range.
#include "foundation/CTXMLObject.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

namespace {

void checkSubchannel(const QZSubchannel &sc)
{
    const qint64 f = sc.fineOffset();
    if (!(f == -1 || (f >= 1 && f <= QZSubchannel::kMaximumOffset)))
        std::abort();
    if (sc.offset() > QZSubchannel::kMaximumOffset || sc.address() < 0 || sc.address() > QZMaximumDMXAddress)
        std::abort();
    if (sc.fineAddress() < 0 || sc.fineAddress() > QZMaximumDMXAddress)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto root = CTXMLObject::rootWithData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!root)
        return 0;
    const auto translations = QZChannelTranslations::channelTranslationsWithXMLObject(*root);
    if (translations->numberOfItems() > 2048)
        std::abort();
    translations->translateMarkedChannelsString(QStringLiteral("1,2.3,5"));
    translations->xmlObject()->xmlString();

    auto list = QZSubindexList::subindexList();
    list->setupWithXMLObject(*root);
    list->xmlobject()->xmlString();

    const auto table = QZDMXTable::DMXTableWithXMLObject(*root, nullptr);
    table->indexForDefinedValueAtLevel(50);
    table->stringWithDelimiter(QStringLiteral(","));

    // A channel under every import mode the readers know.
    for (const qint64 mode : {qint64(0), QZChannelsSetup::kShowFileImportMode, qint64(0xff)}) {
        const auto channel = QZChannelTemplate::channelTemplateWithXMLObjectImportMode(*root, mode);
        for (const auto &part : channel->parts())
            for (const auto &sc : part->subchannels())
                checkSubchannel(*sc);
        QZAddressRowArray rows(6144);
        qint64 row = 0;
        channel->addToAddressRowsRow(rows, row);
        channel->checkPatch();
        channel->colorMixType();
        channel->xmlObjectWithChannelNumber(1)->xmlString();
    }

    for (const auto &child : root->children()) {
        if (const auto sc = QZSubchannel::subchannelWithXMLObject(*child, 6144, 0xff)) {
            checkSubchannel(*sc);
            sc->xmlObject()->xmlString();
        }
    }
    return 0;
}
