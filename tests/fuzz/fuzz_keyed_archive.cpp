// Keyed archives are read back from stored bytes: any bytes must be refused or
// give values without crashing, and a UUID decodes from whatever the key holds.
#include "foundation/CTUUID.h"
#include "platform/KeyedArchive.h"

#include <cstddef>
#include <cstdint>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto archive = KeyedUnarchiver::fromData(bytes);
    if (!archive)
        return 0;
    const QString key = QStringLiteral("root");
    (void)archive->decodeBoolForKey(key);
    (void)archive->decodeIntegerForKey(key);
    (void)archive->decodeFloatForKey(key);
    (void)archive->decodeDoubleForKey(key);
    (void)archive->decodeStringForKey(key);
    (void)archive->decodeDataForKey(key);
    const auto uuid = KeyedUnarchiver::unarchivedObjectOfClassFromData<CTUUID>(bytes);
    if (uuid)
        (void)uuid->stringValue();
    return 0;
}
