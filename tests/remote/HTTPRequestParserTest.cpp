/*
 * Checks how HTTP requests are read from bytes: first the helpers that decode forms and paths,
 * then the parser that uses bytes as they arrive. The parser is fed piece by piece and stays
 * Incomplete until it reaches Complete or Failed; the request or the error status is read after
 * that. Query and form arguments are kept apart, and each is optional, so a missing set differs
 * from an empty one.
 */
#include "remote/QZHTTPForms.h"
#include "remote/QZHTTPRequestParser.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

using State = QZHTTPRequestParser::State;

TEST(HTTPForms, ArgumentsAreDecodedOnceByTheFormRules)
{
    struct Case
    {
        const char *text;
        QZHTTPArgs expected;
    };
    const Case cases[] = {
        {"cmdline=1%2B2&d=1", {{"cmdline", "1+2"}, {"d", "1"}}},        // an encoded plus stays a plus
        {"cmd=1+2", {{"cmd", "1 2"}}},                                   // a bare plus is a space
        {"go=1&x", {{"go", "1"}}},                                        // a piece without "=" is skipped
        {"a=1&a=2", {{"a", "2"}}},                                        // a later key replaces
        {"k%ZZ=1&v=%G0", {{"v", ""}}},                                    // broken key skipped, broken value empty
        {"t=%C3%A9t%C3%A9&=x", {{"t", QString::fromUtf8("\u00e9t\u00e9")}, {"", "x"}}},
        {"half=%4", {{"half", ""}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dictFromArgString(QByteArrayView(c.text)), c.expected);
    }
    // Paths follow another rule than forms: %20 becomes a space, but a bare plus stays a plus.
    EXPECT_EQ(percentDecode("/Show%20One/a+b.html"), QStringLiteral("/Show One/a+b.html"));
    // The escapes themselves are well formed; it is the decoded bytes that are refused, and the
    // result is empty rather than a repaired string.
    EXPECT_FALSE(percentDecode("/%FF%FE").has_value()) << "not UTF-8";
}

// The name may stand with or without quotes, and the line break before the next boundary is not
// part of the value. A boundary that does not occur in the body gives no result at all, not an
// empty set.
TEST(HTTPForms, MultipartFieldsKeepTheirWholeValue)
{
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\n1 thru 5 @ 50\r\n"
                            "--XyZ\r\nContent-Disposition: form-data; name=go\r\n\r\nGo\r\n--XyZ--\r\n";
    const auto args = multipartFormArgs(body, "XyZ");
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, (QZHTTPArgs{{"cmd", "1 thru 5 @ 50"}, {"go", "Go"}}));
    EXPECT_FALSE(multipartFormArgs(body, "other").has_value());
}

QZHTTPRequestParser::State feedWhole(QZHTTPRequestParser &parser, const QByteArray &bytes)
{
    return parser.feed(bytes);
}

// The hardest split, with each piece a single byte. Results along the way are ignored and only the
// final state is returned, so it can stand in for feedWhole.
QZHTTPRequestParser::State feedBytewise(QZHTTPRequestParser &parser, const QByteArray &bytes)
{
    for (const char c : bytes)
        parser.feed(QByteArrayView(&c, 1));
    return parser.state();
}

TEST(HTTPRequestParser, ARequestSplitAnywhereReadsTheSame)
{
    const QByteArray request = "POST /Show%20One/window.html?cmdline=GO HTTP/1.1\r\nHost: x\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 15\r\n\r\n"
                               "next=next&cue=1";
    // Both helpers have the same signature, so one set of checks covers both ways of feeding, each
    // with a fresh parser.
    for (auto feed : {feedWhole, feedBytewise}) {
        QZHTTPRequestParser parser;
        ASSERT_EQ(feed(parser, request), State::Complete);
        const QZHTTPRequest &r = parser.request();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, QStringLiteral("/Show One/window.html"));
        // The request spelled it Host; header names are found whatever their case.
        EXPECT_EQ(r.header("host"), "x");
        // The body is kept as it came, 15 bytes as announced, even though its fields are also
        // decoded into formArgs.
        EXPECT_EQ(r.body, "next=next&cue=1");
        ASSERT_TRUE(r.formArgs.has_value());
        EXPECT_EQ(*r.formArgs, (QZHTTPArgs{{"next", "next"}, {"cue", "1"}}));
        ASSERT_TRUE(r.queryArgs.has_value());
        EXPECT_EQ(r.queryArgs->value("cmdline"), "GO");
    }
}

TEST(HTTPRequestParser, GetArgumentsOnlyWhenTheQueryHoldsAnEqualsSign)
{
    QZHTTPRequestParser plain;
    ASSERT_EQ(plain.feed("GET /Show/x?flag HTTP/1.1\n\n"), State::Complete) << "bare LF lines are read too";
    // The query "flag" has no equals sign, so there is no argument set at all. It is still cut
    // from the path.
    EXPECT_FALSE(plain.request().queryArgs.has_value());
    EXPECT_EQ(plain.request().path, QStringLiteral("/Show/x"));

    QZHTTPRequestParser args;
    ASSERT_EQ(args.feed("GET /Show/window.html?cmdline=1%2B2&d=1 HTTP/1.1\r\n\r\n"), State::Complete);
    EXPECT_EQ(*args.request().queryArgs, (QZHTTPArgs{{"cmdline", "1+2"}, {"d", "1"}}));
}

TEST(HTTPRequestParser, BadOrOversizedRequestsFailWithTheirStatus)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int status;
    };
    // The limits are set low so that short inputs can break them: 300 filler bytes pass the 256
    // allowed for the head, and 1200 pass the 1000 allowed for a body.
    QZHTTPRequestParser::Limits limits;
    limits.maxHeaderBytes = 256;
    limits.maxBodyBytes = 1000;
    const Case cases[] = {
        {"one word", "GET\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"not HTTP", "GET / FTP/1.0\r\n\r\n", 400},
        {"relative target", "GET x HTTP/1.1\r\n\r\n", 400},
        {"broken escape in path", "GET /%zz HTTP/1.1\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"long head", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a') + "\r\n\r\n", 431},
        {"long head without end", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a'), 431},
        // Refused from its header: not one byte of the body has come.
        {"announced body too large", "PUT /x HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n", 413},
        {"marker body too large", "PUT /x HTTP/1.1\r\n\r\n" + QByteArray(1200, 'a'), 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QZHTTPRequestParser parser(limits);
        // One feed is enough to fail. An endless head is refused as soon as it passes its limit,
        // without waiting for the blank line.
        EXPECT_EQ(parser.feed(c.bytes), State::Failed);
        EXPECT_EQ(parser.errorStatus(), c.status);
        // Failed is final, so a caller may go on feeding without getting a second request out of
        // the same parser.
        EXPECT_EQ(parser.feed("more"), State::Failed) << "later bytes change nothing";
    }
}

TEST(HTTPRequestParser, BodiesWaitForTheirLengthOrThePushMarker)
{
    QZHTTPRequestParser post;
    // The head is complete but none of the 4 body bytes have come. "go=" brings 3, and the first
    // byte of "1EXTRA" completes the body.
    EXPECT_EQ(post.feed("POST /S/window.html HTTP/1.1\r\nContent-Length: 4\r\n\r\n"), State::Incomplete);
    EXPECT_EQ(post.feed("go="), State::Incomplete);
    EXPECT_EQ(post.feed("1EXTRA"), State::Complete);
    EXPECT_EQ(post.request().body, "go=1") << "bytes past the length are not the body";

    QZHTTPRequestParser put;
    EXPECT_EQ(put.feed("PUT /x HTTP/1.1\r\n\r\nPUT Show\nline one\n"), State::Incomplete);
    EXPECT_EQ(put.feed("line two\\ENDDATA\\"), State::Complete);
    EXPECT_EQ(put.request().body, "PUT Show\nline one\nline two\\ENDDATA\\");

    QZHTTPRequestParser get;
    EXPECT_EQ(get.feed("GET / HTTP/1.1\r\n\r\n"), State::Complete) << "a GET without a length has no body";
    EXPECT_TRUE(get.request().body.isEmpty());
}

} // namespace
} // namespace tessaline::test
