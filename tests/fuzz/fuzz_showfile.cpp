// Feeds arbitrary bytes to the show file reader as a document would open them,
// then writes the show back and reads that text into a fresh show.
#include "document/QZCueDocument.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using tessaline::QZCueDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString type = QString::fromLatin1(QZCueDocument::kShowFileType);
    QZCueDocument document;
    tessaline::CTError error;
    if (!document.readFromDataOfTypeError(bytes, type, &error))
        return 0;
    const QByteArray written = document.xmlObject()->nsdataWithDocType(QString());
    QZCueDocument again;
    (void)again.readFromDataOfTypeError(written, type, &error);
    return 0;
}
