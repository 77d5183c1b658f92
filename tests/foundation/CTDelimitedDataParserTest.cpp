/*
 * Runs a table of delimited texts through the parser and compares the lines it returns. In the
 * table nullopt means that the parse must fail, while empty Lines means success with nothing
 * found. A last test uses one parser object again after an error.
 */
#include "foundation/CTDelimitedDataParser.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

using Lines = CTDelimitedDataParser::Lines;

struct ParseCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char *name;
    QString text;
    char16_t delimiter;
    std::optional<Lines> expected;
};

// GoogleTest finds this by argument lookup and prints the name in failure messages in place of raw
// bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class DelimitedParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DelimitedParse, GivesTheExpectedLines)
{
    const ParseCase &c = GetParam();
    const std::optional<Lines> result = CTDelimitedDataParser::parseStringDelimiter(c.text, QChar(c.delimiter));
    // This must stop the test on a mismatch, since the expected value is read below whenever there
    // is a result.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
        EXPECT_EQ(*result, *c.expected);
        // An empty field is "", never a null text (null means no field).
        for (const auto &line : *result)
            for (const QString &field : line)
                EXPECT_FALSE(field.isNull());
    }
}

// A quote opens a quoted field only as the field's first character. Inside it delimiters and
// breaks are kept and two quotes give one, so the three quotes after q are one literal quote and
// the closing one. The literals with control characters are split because a hex escape would
// otherwise take in the letter b or c after it.
const ParseCase kCases[] = {
    {"EmptyMiddleField", "a,,b\n", u',', Lines{{"a", "", "b"}}},
    {"TrailingComma", "a,b,\n", u',', Lines{{"a", "b", ""}}},
    {"LeadingComma", ",a\n", u',', Lines{{"", "a"}}},
    {"CrLfSameAsLf", "a,b\r\nc,d\r\n", u',', Lines{{"a", "b"}, {"c", "d"}}},
    {"BlankLinesSkipped", "\n\na\n\r\n\nb\n", u',', Lines{{"a"}, {"b"}}},
    {"QuotedDelimiterBreakAndQuote", "\"x,y\nz \"\"q\"\"\",w\n", u',', Lines{{"x,y\nz \"q\"", "w"}}},
    {"QuoteAfterBlankIsOrdinary", " \"a\",b\n", u',', Lines{{" \"a\"", "b"}}},
    {"QuoteInsideFieldIsOrdinary", "ab\"c\n", u',', Lines{{"ab\"c"}}},
    {"LetterAfterClosingQuote", "\"a\"b,c\n", u',', std::nullopt},
    {"OpenQuoteAtEnd", "a,\"bc\n", u',', std::nullopt},
    {"EmptyText", "", u',', Lines{}},
    {"OnlyLineBreaks", "\r\n\n", u',', Lines{}},
    {"LastLineWithoutBreak", "a,b\nc", u',', Lines{{"a", "b"}, {"c"}}},
    {"QuotedLastFieldWithoutBreak", "a,\"b\"", u',', Lines{{"a", "b"}}},
    {"EmptyQuotedField", "\"\",a\n", u',', Lines{{"", "a"}}},
    {"TabDelimiter", "a\tb,c\t\n", u'\t', Lines{{"a", "b,c", ""}}},
    {"ControlCharactersDropped", QString::fromUtf8("a\x01" "b,\x1f" "c\n"), u',', Lines{{"ab", "c"}}},
    {"QuoteClosedThenBreakEndsLine", "\"a\"\nb\n", u',', Lines{{"a"}, {"b"}}},
    {"OtherDelimiter", "a;b;\"c;d\"\n", u';', Lines{{"a", "b", "c;d"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DelimitedParse, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CTDelimitedDataParser, ParserCanBeReusedAfterAnError)
{
    CTDelimitedDataParser parser;
    // The x after the closing quote is the error. The state stays readable after the call, and the
    // next parse must start afresh.
    EXPECT_FALSE(parser.parseStringWithDelimiter("\"a\"x\n", u','));
    EXPECT_EQ(parser.state(), CTDelimitedDataParser::kErrorState);
    const auto again = parser.parseStringWithDelimiter("a,b\n", u',');
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (Lines{{"a", "b"}}));
}

} // namespace
