// Feeds arbitrary bytes to the XML reader (UTF-8, else Mac OS Roman), then
// writes and re-reads whatever tree comes back and walks it with a path query.
#include "foundation/CTXMLObject.h"

#include <cstddef>
#include <cstdint>

using tessaline::CTXMLObject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const CTXMLObject::Ptr root = CTXMLObject::rootWithData(bytes);
    if (!root)
        return 0;
    const QString text = root->stringWithDocType(QString());
    (void)CTXMLObject::rootWithString(text);
    (void)root->allForQuery(root->getPedigree() + QStringLiteral("<cue>"));
    return 0;
}
