// Delimited text from outside files: any bytes, with the delimiter taken from the
// first byte, must parse or be refused without crashing, and a parse must hold
// no more characters than the input carried.
#include "foundation/CTDelimitedDataParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QChar delimiter = (data[0] & 1) ? QChar(u',') : QChar(u'\t');
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto lines = CTDelimitedDataParser::parseStringDelimiter(text, delimiter);
    if (lines) {
        qsizetype characters = 0;
        for (const QStringList &line : *lines) {
            if (line.isEmpty())
                std::abort();
            for (const QString &field : line)
                characters += field.size();
        }
        if (characters > text.size())
            std::abort();
    }
    return 0;
}
