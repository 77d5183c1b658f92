/*
 * Feeds the text one character at a time to a handler chosen by the current state. Handlers gather
 * a field in one buffer, move finished fields to the current line and finished lines to the
 * results. Both unquoted fields and closed quotes end through the same separator check, and the
 * first misplaced character stops the parse.
 */
#include "foundation/CTDelimitedDataParser.h"

#include "foundation/CTTextConversions.h"

namespace tessaline {

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kTab = 9;

} // namespace

std::optional<CTDelimitedDataParser::Lines> CTDelimitedDataParser::parseStringDelimiter(const QString &text,
                                                                                        QChar delimiter)
{
    CTDelimitedDataParser parser;
    return parser.parseStringWithDelimiter(text, delimiter);
}

std::optional<CTDelimitedDataParser::Lines> CTDelimitedDataParser::parseStringWithDelimiter(const QString &text,
                                                                                           QChar delimiter)
{
    // Everything is reset here, so a parser can be used again even after a failed parse left half
    // a line behind.
    m_results.clear();
    m_cline.clear();
    m_cvalue.clear();
    m_valid = true;
    m_state = kBetweenLines;
    m_delimiter = delimiter;

    for (const QChar c : text) {
        processCharacter(c);
        if (!m_valid)
            return std::nullopt;
    }
    // Text may end without a line break, so the open field and line are finished here. After a
    // final line break the state is between lines and no extra line is added.
    switch (m_state) {
    case kInValue:
    case kAfterQuote:
        finishCurrentValue();
        finishCurrentLine();
        break;
    case kInQuotes:
        return std::nullopt;
    default:
        break;
    }
    Lines results = std::move(m_results);
    m_results.clear();
    return results;
}

void CTDelimitedDataParser::processCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Other control characters are dropped in every state, even inside quotes, so one of them
    // can't serve as a delimiter.
    if (u < 32 && u != kTab && !isLineEndCharacter(c))
        return;
    switch (m_state) {
    case kBetweenLines:
        doInitialCharacter(c);
        break;
    case kInValue:
        doValueCharacter(c);
        break;
    case kInQuotes:
        doQuoteModeCharacter(c);
        break;
    case kAfterQuote:
        doCharacterAfterAnotherQuote(c);
        break;
    default:
        m_valid = false;
        break;
    }
}

void CTDelimitedDataParser::doInitialCharacter(QChar c)
{
    // Blank lines are passed over and give no entry in the results.
    if (isLineEndCharacter(c))
        return;
    m_state = kInValue;
    // The same character is handled again as field content, so a line starting with the delimiter
    // gets an empty first field.
    doValueCharacter(c);
}

void CTDelimitedDataParser::doValueCharacter(QChar c)
{
    // A quote opens quoting only at the start of a field; in ab"c it is kept as text.
    if (c.unicode() == kQuote && m_cvalue.isEmpty())
        m_state = kInQuotes;
    else if (!finishAtSeparator(c))
        m_cvalue.append(c);
}

void CTDelimitedDataParser::doQuoteModeCharacter(QChar c)
{
    // Delimiters and line breaks are plain text here. Whether this quote closes the field or is
    // half of a doubled one depends on the next character.
    if (c.unicode() == kQuote)
        m_state = kAfterQuote;
    else
        m_cvalue.append(c);
}

void CTDelimitedDataParser::doCharacterAfterAnotherQuote(QChar c)
{
    // A doubled quote stands for one: "a""b" in the input becomes a"b.
    if (c.unicode() == kQuote) {
        m_cvalue.append(c);
        m_state = kInQuotes;
    } else if (!finishAtSeparator(c)) {
        m_state = kErrorState;
        m_valid = false;
    }
}

bool CTDelimitedDataParser::finishAtSeparator(QChar c)
{
    if (matchesDelimiter(c)) {
        // Staying inside a value makes a trailing delimiter count: "a," at the end of the text
        // gives "a" and an empty field.
        m_state = kInValue;
        finishCurrentValue();
        return true;
    }
    if (isLineEndCharacter(c)) {
        m_state = kBetweenLines;
        // The field must be finished before the line, or it would land in the next one.
        finishCurrentValue();
        finishCurrentLine();
        return true;
    }
    return false;
}

void CTDelimitedDataParser::finishCurrentValue()
{
    // An empty field is the empty text; a cleared buffer would hand on a null one.
    m_cline.append(m_cvalue.isNull() ? QString(QLatin1StringView("")) : m_cvalue);
    m_cvalue.clear();
}

void CTDelimitedDataParser::finishCurrentLine()
{
    m_results.append(m_cline);
    resetCurrentLine();
}

} // namespace tessaline
