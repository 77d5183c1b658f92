/*
 * Keeps an OSC message's address as a list of parts and answers two kinds of question: whether
 * that address matches another, and what its arguments hold. Whole-address matching runs through
 * partsMatch, which pairs the parts and gives each pair to patternPartMatchesAddressPart; that
 * walks the characters and hands "[...]" and "{...}" to helpers of their own. Typed reads end in
 * argumentAtIndex, whose range check lets them answer 0, false or an empty value for a missing
 * argument.
 */
#include "remote/QZOSCMessage.h"

#include "platform/CTNumberText.h"

namespace tessaline {

QZOSCMessage::QZOSCMessage(const QString &address)
    : m_addressPattern(addressPartsWithString(address))
{
}

QStringList QZOSCMessage::addressPartsWithString(const QString &address)
{
    // "/a//b/" and "a/b" both give the parts a and b, so leading, doubled and trailing slashes
    // play no role in a match made from strings.
    return address.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void QZOSCMessage::setAddressPatternWithString(const QString &address)
{
    m_addressPattern = addressPartsWithString(address);
}

QString QZOSCMessage::addressPatternString() const
{
    QString text;
    for (const QString &part : m_addressPattern) {
        // addAddressPart and setAddressPattern store parts unfiltered, so an empty one can be
        // here; skipping it avoids a doubled slash.
        if (part.isEmpty())
            continue;
        text += QLatin1Char('/');
        text += part;
    }
    return text;
}

QString QZOSCMessage::addressPartAt(int index) const
{
    // lastAddressPart asks for index -1 when the address has no parts; that ends here too.
    if (index < 0 || index >= addressCount())
        return QString();
    return m_addressPattern.at(index);
}

// --- Matching ---------------------------------------------------------------

bool QZOSCMessage::partsMatch(const QStringList &patterns, const QStringList &address)
{
    if (patterns.size() != address.size())
        return false;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (!patternPartMatchesAddressPart(patterns.at(i), address.at(i)))
            return false;
    }
    return true;
}

bool QZOSCMessage::matchesOSCAddress(const QStringList &address) const
{
    return partsMatch(m_addressPattern, address);
}

// The reverse of matchesOSCAddress: the caller's parts are the patterns and this message's own
// parts are taken literally.
bool QZOSCMessage::matchesAddressPattern(const QStringList &patterns) const
{
    return partsMatch(patterns, m_addressPattern);
}

bool QZOSCMessage::matchesOSCAddressString(const QString &address) const
{
    return matchesOSCAddress(addressPartsWithString(address));
}

bool QZOSCMessage::matchesAddressPatternString(const QString &patterns) const
{
    return matchesAddressPattern(addressPartsWithString(patterns));
}

bool QZOSCMessage::partAtIndexMatchesAddressPart(int index, const QString &addressPart) const
{
    if (index < 0 || index >= addressCount())
        return false;
    return patternPartMatchesAddressPart(m_addressPattern.at(index), addressPart);
}

bool QZOSCMessage::firstPatternPartMatchesAddressPart(const QString &addressPart) const
{
    return partAtIndexMatchesAddressPart(0, addressPart);
}

// With no parts the index is -1, which partAtIndexMatchesAddressPart answers with false.
bool QZOSCMessage::lastPatternPartMatchesAddressPart(const QString &addressPart) const
{
    return partAtIndexMatchesAddressPart(addressCount() - 1, addressPart);
}

namespace {

// Characters compare by their low byte, as the wire carries them.
bool sameByte(QChar a, QChar b)
{
    return (a.unicode() & 0xFF) == (b.unicode() & 0xFF);
}

} // namespace

// A single left-to-right walk without backtracking: "*" takes the shortest
// run up to the first occurrence of the character after it.
bool QZOSCMessage::patternPartMatchesAddressPart(QStringView pattern, QStringView addressPart)
{
    if (addressPart == pattern)
        return true;
    // Past this point the address part has at least one character, which the first at(i) in the
    // loop relies on.
    if (addressPart.isEmpty())
        return pattern.isEmpty();
    const qsizetype aEnd = addressPart.size();
    const qsizetype pEnd = pattern.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (j < pEnd) {
        const QChar p = pattern.at(j);
        if (p == QLatin1Char('*')) {
            if (j == pEnd - 1)
                return true;
            // For "a*c" against "abc" the star is met with i at 1; i moves on to the "c" at 2, j
            // skips both the star and the "c", and the ++i below then steps past the matched
            // character.
            const QChar next = pattern.at(j + 1);
            while (i < aEnd && !sameByte(addressPart.at(i), next))
                ++i;
            if (i >= aEnd)
                return false;
            j += 2;
        } else if (sameByte(p, addressPart.at(i)) || p == QLatin1Char('?')) {
            ++j;
        } else if (p == QLatin1Char('[')) {
            // For "x[0-9]" j is 1 and close is 5: the set is "0-9" and j continues at 6. An
            // unclosed bracket matches nothing.
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), j + 1);
            if (close < 0)
                return false;
            if (!addressCharMatchesBracketPattern(addressPart.at(i), pattern.mid(j + 1, close - j - 1)))
                return false;
            j = close + 1;
        } else if (p == QLatin1Char('{')) {
            // The helper settles the rest of both texts, including whatever follows the closing
            // brace, so the walk ends here.
            return addressPartMatchesBracePatternPart(addressPart.mid(i), pattern.mid(j + 1));
        } else {
            return false;
        }
        ++i;
        // Each round uses up one address character. Returning as soon as they run out keeps at(i)
        // in range for the next round.
        if (i >= aEnd)
            return j >= pEnd;
    }
    return i >= aEnd;
}

// Both views start after what the walk has already matched, and the pattern starts just after the
// "{". Alternatives are tried in the order written and compared as whole, case-sensitive
// characters, not by low byte.
bool QZOSCMessage::addressPartMatchesBracePatternPart(QStringView addressRest, QStringView patternRest)
{
    const qsizetype close = patternRest.indexOf(QLatin1Char('}'));
    if (close < 0)
        return false;
    const QStringView after = patternRest.mid(close + 1);
    for (QStringView alternative : patternRest.left(close).split(QLatin1Char(','))) {
        if (alternative.isEmpty() || !addressRest.startsWith(alternative))
            continue;
        if (addressRest.size() == alternative.size())
            return true;
        // With text after the brace, the first alternative that fits decides and later ones are
        // not tried. Without it the loop goes on: "{a,ab}" against "ab" passes over "a", which
        // leaves "b" unmatched, and succeeds with "ab".
        if (!after.isEmpty())
            return patternPartMatchesAddressPart(after, addressRest.mid(alternative.size()));
    }
    return false;
}

bool QZOSCMessage::addressCharMatchesBracketPattern(QChar c, QStringView set)
{
    const bool negated = set.startsWith(QLatin1Char('!'));
    if (negated)
        set = set.mid(1);
    // Flips the answer for a negated set: "[!0-9]" gives false for "5" and true for "x".
    const auto result = [negated](bool matched) { return matched != negated; };
    // Single characters and the ends of ranges are found here, which is why the range test below
    // can leave both ends out.
    for (QChar s : set) {
        if (sameByte(s, c))
            return result(true);
    }
    if (set.size() < 3)
        return result(false);
    const int value = c.unicode() & 0xFF;
    // A dash at position 0 has no lower end, so the search starts at 1; that also keeps dash - 1 a
    // valid index.
    qsizetype from = 1;
    while (from < set.size()) {
        const qsizetype dash = set.indexOf(QLatin1Char('-'), from);
        if (dash < 0)
            break;
        if (dash == set.size() - 1)
            return false; // an open range refuses, negated or not
        // For "0-9" and "5": low is 48, high is 57 and value is 53, so it matches.
        const int low = set.at(dash - 1).unicode() & 0xFF;
        const int high = set.at(dash + 1).unicode() & 0xFF;
        if (low < value && value < high)
            return result(true);
        from = dash + 1;
    }
    return result(false);
}

// --- Arguments ----------------------------------------------------------------

const QZOSCArgument *QZOSCMessage::argumentAtIndex(int index) const
{
    // The pointer leads into m_arguments, so adding or setting arguments can leave it dangling;
    // use it before changing the message.
    if (index < 0 || index >= argumentCount())
        return nullptr;
    return &m_arguments[std::size_t(index)];
}

// Null only when the message has no arguments; a negative index falls back to the first one as
// well.
const QZOSCArgument *QZOSCMessage::firstArgumentOrArgumentAtIndex(int index) const
{
    if (const QZOSCArgument *a = argumentAtIndex(index))
        return a;
    return argumentAtIndex(0);
}

void QZOSCMessage::replaceArgumentAtWithFloat(int index, float value)
{
    // An index outside the list is ignored: this never adds an argument. The old argument's type
    // is lost, whatever it was.
    if (index >= 0 && index < argumentCount())
        m_arguments[std::size_t(index)] = QZOSCArgument::argumentWithFloat(value);
}

bool QZOSCMessage::argumentIsStringAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a && a->isStringType();
}

bool QZOSCMessage::argumentIsNumberAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a && a->isNumberType();
}

float QZOSCMessage::floatAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a ? a->floatValue() : 0.0f;
}

qint64 QZOSCMessage::integerAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a ? a->integerValue() : 0;
}

float QZOSCMessage::percentageAtIndex(int index) const
{
    return floatAtIndex(index) * 100.0f;
}

double QZOSCMessage::dmxPercentageAtIndex(int index) const
{
    // Maps 0 to 255 onto 0 to 100: a value of 51 gives 20.
    return double(floatAtIndex(index)) / 255.0 * 100.0;
}

QString QZOSCMessage::stringAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a ? a->sv() : QString();
}

QByteArray QZOSCMessage::dataAtIndex(int index) const
{
    const QZOSCArgument *a = argumentAtIndex(index);
    return a ? a->bv() : QByteArray();
}

float QZOSCMessage::firstPercentageOrPercentageAtIndex(int index) const
{
    // Only an index past the end falls back to the first argument; a negative one is passed on and
    // reads as 0, unlike in firstArgumentOrArgumentAtIndex.
    return percentageAtIndex(index < argumentCount() ? index : 0);
}

float QZOSCMessage::firstFloatOrFloatAtIndex(int index) const
{
    return floatAtIndex(index < argumentCount() ? index : 0);
}

QString QZOSCMessage::percentageStringAtIndex(int index) const
{
    return stringWithFormat("%3.2f", double(percentageAtIndex(index)));
}

QString QZOSCMessage::inversePercentageStringAtIndex(int index) const
{
    // A missing argument counts as 0 percent, so its inverse is 100.
    return stringWithFormat("%3.2f", double(100.0f - percentageAtIndex(index)));
}

QString QZOSCMessage::floatStringAtIndex(int index) const
{
    return stringWithFormat("%4.1f", double(floatAtIndex(index)));
}

QString QZOSCMessage::integerStringAtIndex(int index) const
{
    return stringWithFormat("%lli", static_cast<long long>(integerAtIndex(index)));
}

QString QZOSCMessage::dmxPercentageStringAtIndex(int index) const
{
    return stringWithFormat("%3.2f", dmxPercentageAtIndex(index));
}

} // namespace tessaline
