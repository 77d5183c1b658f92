// Base64 text arrives inside show files: any text must decode or be refused
// without crashing, and whatever decodes must encode and decode to the same bytes.
#include "foundation/CTBase64Codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = CTBase64Codec::decodeBase64String(text);
    if (decoded && decoded->size() > text.size())
        std::abort();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto again = CTBase64Codec::decodeBase64String(CTBase64Codec::encodeDataAsBase64(bytes));
    if (size > 0 && (!again || *again != bytes))
        std::abort();
    return 0;
}
