// Colour library files and colour texts from outside: any bytes must read as a
// library (possibly empty) or a colour without crashing, and what was read must
// sort, search and write out.
#include "patch/QZColorLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)QZColorEntry::colorWithString(QString::fromUtf8(bytes));

    const QZColorLibrary::Ptr library = QZColorLibrary::libraryWithXMLData(bytes);
    library->sortEntriesByName();
    const QString text = library->xmlObject()->xmlString();
    if (library->count() > 0 && text.isEmpty())
        std::abort();
    if (library->count() > 0) {
        (void)QZColorLibrary::findClosestToColorFromEntryArray(CTColor::colorWithCalibratedRed(1, 0, 0),
                                                               library->entries());
        (void)library->colorForName(library->entryAtIndex(0)->name());
    }
    return 0;
}
