// Level, address and URL texts arrive from the command line, OSC and HTTP:
// none may crash, hang or hit undefined behaviour.
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"

#include <QString>

#include <cstdint>

using namespace tessaline;

// One text goes through every conversion and the results are thrown away, so a fault shows up only
// as a crash, a hang or a sanitizer report. The numbers parsed from the text are passed on to the
// percent and DMX converters, which lets the input reach them with values far outside 0 to 100.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The explicit length matters: the input has no terminator and may contain zero bytes. Invalid
    // UTF-8 turns into replacement characters.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const double percent = percentFromLevelString(text);
    (void)percentToDmxByte(percent);
    (void)percentToDmx16Bit(percent);
    (void)percentToDmxValue(float(percent));
    (void)hexLevelStringFromPercent(float(percent));
    (void)percentToLevelText(levelFromAddressLevelString(text));
    (void)coarsePercentOfFullResLevel(floatValue(text));
    (void)finePercentOfFullResLevel(floatValue(text));
    (void)percentToDmxByte(doubleValue(text));
    // Both are handed over by reference and start at zero, so they hold defined values whatever
    // the text.
    qint64 address = 0;
    double level = 0;
    QZStringUtilities::decodeAddressLevelStringAddressLevel(text, address, level);
    (void)QZStringUtilities::encodeUniverseNotation(integerValue(text));
    (void)QZStringUtilities::decodeNumericPropertyForKey(text, QStringLiteral("dim"));
    (void)QZStringUtilities::decodeNumericPropertyForKey(text, QStringLiteral("chan"));
    (void)QZStringUtilities::decodeChannelProperty(text);
    (void)QZStringUtilities::stringWithLevelHexFormat(doubleValue(text), true);
    (void)CTStringUtilities::subIndexForString(text);
    (void)CTStringUtilities::eolTypeFromString(text);
    (void)urlDecode(text);
    (void)formUrlDecode(text);
    (void)urlEncodeAlphanumeric(text);
    (void)xmlEscapedString(text);
    (void)replaceAllOccurrences(text, text.left(2), text.left(3));
    (void)nonEmptyLines(text);
    (void)removeBlanksOutsideDelimiters(text, '\'');
    return 0;
}
