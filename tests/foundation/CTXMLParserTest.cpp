/*
 * Runs XML text and raw bytes through the parser and checks the object trees, status reports and
 * log lines that come out. The fixture opens the shared log in a temporary directory and listens
 * for status notifications, which gather in one vector. Its parse helper empties that vector,
 * parses, then lets pending events run, so the report checks after a call see the messages of that
 * call alone. The log file, in contrast, keeps growing for the length of a test. The last test
 * does without the fixture and asks the parser itself for the first fault and its line.
 */
#include "foundation/CTXMLParser.h"

#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTNotificationCenter.h"

#include "common/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaline;

namespace {

// Ends in a line break, so a root tag appended to it stands on a line of its own.
const QString kProlog = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

// A copy of a message's text and level, so checks can read them after the notification has gone.
struct Report
{
    QString text;
    quint64 level;
};

// Parses with the shared log open, so that every report can be checked: status
// messages (levels 1, 4, 17) arrive as notifications, log lines in the file.
class CTXMLParserTest : public ::testing::Test
{
protected:
    // The directory has to be valid before the log is opened inside it. A failed assertion here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CTLog::beginSharedCTLogWithPathStartMessage(dir.filePath("tessaline.log"), QString());
        // The callback holds a bare pointer to the fixture, which is also the key for removal in
        // TearDown. The registration must not outlive the fixture, because the notification center
        // is shared.
        CTNotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(StatusUpdateNotification), nullptr, [this](const CTNotification &n) {
                const auto *m = n.payloadAs<CTStatusMessage>();
                statuses.push_back({m->status(), m->level()});
            });
    }
    void TearDown() override
    {
        // Pending events run first, while the observer is registered and the log is open, so none
        // of them reaches a later test.
        drainEvents();
        CTNotificationCenter::defaultCenter().removeObserver(this);
        CTLog::endSharedCTLog();
    }

    CTXMLObject::Ptr parse(const QString &text)
    {
        // Dropping the earlier reports here lets one test call this repeatedly and still tie each
        // message to its own document.
        statuses.clear();
        CTXMLObject::Ptr root = CTXMLObject::rootWithString(text);
        drainEvents();
        return root;
    }

    // True if at least one message has exactly this level and begins with the given text. Matching
    // the start alone leaves room for details that follow, and also keeps "Invalid escape
    // sequence:" apart from "Ignored invalid escape sequence:".
    bool reported(const QString &start, quint64 level) const
    {
        for (const Report &r : statuses) {
            if (r.level == level && r.text.startsWith(start))
                return true;
        }
        return false;
    }

    // A file that can't be opened reads as empty, so a check that some text is absent means
    // something only beside one that finds text, as in FailureTable.
    QString logText() const
    {
        QFile file(dir.filePath("tessaline.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Deletes the directory when the fixture is destroyed, which is after TearDown has ended the
    // log written there.
    QTemporaryDir dir;
    std::vector<Report> statuses;
};

// Gives a missing tree a printable form, so failures show up in string comparisons. Two missing
// trees compare equal, so a caller that compares two dumps should first rule out "(nil)".
QString dump(const CTXMLObject::Ptr &root)
{
    return root ? root->stringWithDocType("NO_PROLOG") : QStringLiteral("(nil)");
}

} // namespace

// Builds a tree, writes it, reads it and writes it again. Equal texts cover order and structure as
// a whole, while the single lookups show which value went wrong.
TEST_F(CTXMLParserTest, ReadsBackWhatTheWriterWrote)
{
    auto root = CTXMLObject::objectWithIdent("qzcues");
    root->addAttributeChildWithIdentData("version", "3.2");
    auto cue = root->addChildWithIdent("cue");
    // Holds both kinds of quote, an ampersand and both angle brackets, so the writer has to escape
    // the value and the reader has to undo it.
    cue->addAttributeChildWithIdentData("name", "say \"hi\" & 'bye' <now>");
    cue->addChildWithIdentData("num", "  1.5 ");
    cue->addChildWithIdentData("what", "Act 1 & <Scene 2>");
    // The reader removes one trailing line break from an element's text, so data that itself ends
    // in one survives only if the writer allows for that.
    cue->addChildWithIdentData("ascii", "chan 1@50\nchan 2@FL\n");
    cue->addChildWithIdentData("empty", "");
    cue->addChildWithIdent("flag");
    // The emoji lies beyond 16 bits and takes two units in a QString, so it also checks that
    // surrogate pairs stay together.
    cue->addChildWithIdentData("uni", "Ä € ✓ 😀");
    const QString text = root->stringWithDocType(QString());

    const auto back = parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stringWithDocType(QString()), text);
    EXPECT_EQ(back->parent(), nullptr);
    EXPECT_EQ(back->ident(), "qzcues");
    const auto c = back->oneChildWithIdent("cue");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->dataOfOneChildWithIdent("name"), "say \"hi\" & 'bye' <now>");
    EXPECT_TRUE(c->oneChildWithIdent("name")->isAttribute());
    EXPECT_EQ(c->dataOfOneChildWithIdent("num"), "  1.5 ");
    EXPECT_EQ(c->dataOfOneChildWithIdent("ascii"), "chan 1@50\nchan 2@FL\n");
    EXPECT_EQ(c->dataOfOneChildWithIdent("empty"), "");
    EXPECT_TRUE(c->dataOfOneChildWithIdent("flag").isEmpty());
    EXPECT_EQ(c->dataOfOneChildWithIdent("uni"), "Ä € ✓ 😀");
    // An element with children keeps the (empty) text after its last child.
    EXPECT_FALSE(c->data().isNull());
    EXPECT_TRUE(c->data().isEmpty());
    EXPECT_TRUE(statuses.empty());
}

TEST_F(CTXMLParserTest, TextsOfElements)
{
    // Trailing breaks go one at a time, with a pair such as "\r\n" or "\n\r" counting as one:
    // "\nx\n\n" loses its first break and one of the last two, leaving "x\n". An ampersand that
    // starts no complete entity stays as it was typed.
    struct Case
    {
        const char *doc;
        const char *data;
    } cases[] = {
        {"<a>\n\n\nx\n</a>\n", "x"},              // leading line breaks skipped, one trailing removed
        {"<a>\nx\n\n</a>\n", "x\n"},
        {"<a>\nx\r\n</a>\n", "x"},
        {"<a>\nx\n\r</a>\n", "x"},
        {"<a> x </a>\n", " x "},
        {"<a>x\ty\x01z</a>\n", "x\tyz"},           // control characters dropped
        {"<a>before<b />after</a>\n", "after"},  // only the text after the last child
        {"<a>&amp;lt;</a>\n", "&lt;"},           // one level of decoding
        {"<a>&#65;&#x41;&#X61;&apos;&quot;&gt;</a>\n", "AAa'\">"},
        {"<a>x &amp y</a>\n", "x &amp y"},
        {"<a>&&amp;</a>\n", "&&"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        const auto root = parse(kProlog + QString::fromUtf8(c.doc));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->data(), QString::fromUtf8(c.data));
    }
}

TEST_F(CTXMLParserTest, DocumentStarts)
{
    auto root = parse("<show>\n<a>1</a>\n</show>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ident(), "show");
    EXPECT_EQ(root->dataOfOneChildWithIdent("a"), "1");

    // The declaration may be absent, as above, but nothing may precede it, not even a line break.
    EXPECT_EQ(parse("\n<?xml version=\"1.0\"?>\n<a></a>\n"), nullptr);
    EXPECT_TRUE(reported("Invalid XML", 1));

    EXPECT_EQ(parse("junk\n<a></a>\n"), nullptr);
    EXPECT_TRUE(reported("Invalid XML", 1));

    // Empty input has its own message at level 17, distinct from the level 1 report for text that
    // isn't XML.
    EXPECT_EQ(parse(""), nullptr);
    EXPECT_TRUE(reported("Nothing to parse.", 17));

    // A text that never names an element is no document.
    EXPECT_EQ(parse(kProlog), nullptr);
    EXPECT_TRUE(reported("Invalid XML", 1));
    EXPECT_EQ(parse("&"), nullptr);

    // A doc type with nested angle brackets is skipped whole.
    root = parse(kProlog + "<!DOCTYPE x [ <!ENTITY y \"<z>\"> ]>\n<a>t</a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ident(), "a");
    EXPECT_EQ(root->data(), "t");

    // Processing instructions are skipped wherever they stand.
    root = parse(kProlog + "<?xml-stylesheet href=\"s.css\"?>\n<a>\n<?pi x?>\n<b>1</b>\n</a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(dump(root), "<a>\n<b>1</b>\n</a>\n");
    root = parse("<?other?>\n<a>t</a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(dump(root), "<a>t</a>\n");

    // Comments: inside the tree and after the root.
    root = parse(kProlog + "<a>\n<!-- <b>x</b> & -->\n<c>1</c>\n</a>\n<!-- end -->\n");
    // The commented-out element and the bare ampersand leave neither a child nor a report that
    // stops the parse.
    ASSERT_TRUE(root);
    EXPECT_EQ(dump(root), "<a>\n<c>1</c>\n</a>\n");
}

// Once the root is closed, further elements and text leave the tree as it was, even when they are
// never closed. One more closing tag is different: it turns the whole result into nil.
TEST_F(CTXMLParserTest, AfterTheRootCloses)
{
    for (const char *rootTag : {"<a>", "<a k=\"v\">"}) {
        SCOPED_TRACE(rootTag);
        const QString doc = kProlog + rootTag + "\n<b>1</b>\n</a>\n";
        // The same document without a tail serves as the reference, so the comparison shows that a
        // tail changes nothing.
        const QString expected = dump(parse(doc));
        ASSERT_NE(expected, "(nil)");
        for (const char *tail : {"<c />\n", "<c k=\"v\" />\n", "text\n", "<d>\n", "<d k=\"1\">x\n"}) {
            SCOPED_TRACE(tail);
            EXPECT_EQ(dump(parse(doc + tail)), expected);
        }
        EXPECT_EQ(parse(doc + "</a>\n"), nullptr);
        EXPECT_TRUE(reported("Parse Error: mismatched tag", 1));
        // No element is open any more, so the closing name is reported against "(null)".
        EXPECT_TRUE(reported("(a != (null))", 4));
    }
}

TEST_F(CTXMLParserTest, Attributes)
{
    auto root = parse("<r>\n<e a='1' b = \"2\" c=\"  3\" d= \"4\" e='x\"y' f=\"x'y\"/>\n</r>\n");
    ASSERT_TRUE(root);
    const auto e = root->oneChildWithIdent("e");
    ASSERT_TRUE(e);
    // Attributes are stored as children, so they count here and are found by the same lookup as
    // elements.
    EXPECT_EQ(e->numberOfChildren(), 6);
    EXPECT_EQ(e->dataOfOneChildWithIdent("a"), "1");
    EXPECT_EQ(e->dataOfOneChildWithIdent("b"), " 2"); // as after "=" below
    EXPECT_EQ(e->dataOfOneChildWithIdent("c"), "3");  // leading blanks of a value dropped
    EXPECT_EQ(e->dataOfOneChildWithIdent("d"), " 4"); // a blank after "=" is part of it
    EXPECT_EQ(e->dataOfOneChildWithIdent("e"), "x\"y");
    EXPECT_EQ(e->dataOfOneChildWithIdent("f"), "x'y");
    for (const auto &child : e->children())
        EXPECT_TRUE(child->isAttribute());

    // A root with attributes is the element built from its tag.
    root = parse(kProlog + "<show v=\"1\" w=\"2\">\n<x>1</x>\n</show>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ident(), "show");
    EXPECT_EQ(root->parent(), nullptr);
    // Two attributes and the element x.
    EXPECT_EQ(root->numberOfChildren(), 3);
    EXPECT_EQ(root->dataOfOneChildWithIdent("x"), "1");

    // A name, "=" and a quoted value opens an element holding that text.
    root = parse("<r>\n<n=\"val\">\n<i>1</i>\n</n>\n</r>\n");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->oneChildWithIdent("n"));
    EXPECT_EQ(root->oneChildWithIdent("n")->dataOfOneChildWithIdent("i"), "1");

    // Entities in values are text, never quotes that end the value.
    root = parse("<r>\n<e a=\"&quot;q&quot; &#34;&#39;\" b='&apos;' />\n</r>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->oneChildWithIdent("e")->dataOfOneChildWithIdent("a"), "\"q\" \"'");
    EXPECT_EQ(root->oneChildWithIdent("e")->dataOfOneChildWithIdent("b"), "'");
    // An "=" from an entity opens no value.
    root = parse("<r>\n<a&#61;b>\n<c>1</c>\n</a=b>\n</r>\n");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->oneChildWithIdent("a=b"));
    EXPECT_EQ(root->oneChildWithIdent("a=b")->dataOfOneChildWithIdent("c"), "1");
}

// A reference that can't be turned into a single 16-bit character is kept letter for letter and
// reported, and the parse goes on.
TEST_F(CTXMLParserTest, NumericReferencesThatNameNoCharacterStayRaw)
{
    struct Case
    {
        const char *doc;
        const char *data;
    } cases[] = {
        {"<a>&#0;</a>\n", "&#0;"},
        {"<a>&#x0;</a>\n", "&#x0;"},
        {"<a>&#99999;</a>\n", "&#99999;"},   // beyond 16 bits
        {"<a>&#65601;</a>\n", "&#65601;"},   // would wrap to "A"
        {"<a>&#xD800;</a>\n", "&#xD800;"},   // a lone surrogate
        {"<a>&#x;</a>\n", "&#x;"},
        {"<a>&#x4G;</a>\n", "&#x4G;"},
        {"<a>&#-65;</a>\n", "&#-65;"},
        {"<a>&#6a;</a>\n", "&#6a;"},
        {"<a>&#;</a>\n", "&#;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        const auto root = parse(kProlog + QString::fromUtf8(c.doc));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->data(), QString::fromUtf8(c.data));
        EXPECT_TRUE(reported("Ignored invalid escape sequence:", 1));
    }
    // Takes what stands between "&#" and ";", where a leading x means hexadecimal with digits in
    // either case. 65535, or xffFF, is the highest value accepted, and one more gives no
    // character.
    EXPECT_EQ(CTXMLParser::decodeCharacter(u"65535"), char16_t(0xFFFF));
    EXPECT_EQ(CTXMLParser::decodeCharacter(u"65536"), std::nullopt);
    EXPECT_EQ(CTXMLParser::decodeCharacter(u"x10000"), std::nullopt);
    EXPECT_EQ(CTXMLParser::decodeCharacter(u"xffFF"), char16_t(0xFFFF));
}

TEST_F(CTXMLParserTest, UnknownEntitiesStayRaw)
{
    auto root = parse("<r>\n<a>&abc;<b />x</a>\n</r>\n");
    ASSERT_TRUE(root);
    EXPECT_TRUE(reported("Ignored invalid escape sequence:", 1));
    // The gathered characters are reported at level 4 with the closing semicolon included.
    EXPECT_TRUE(reported("(abc;)", 4));
    // The raw entity went into the text before the inner tag, which the later
    // text replaces, like any text before a child.
    EXPECT_EQ(root->oneChildWithIdent("a")->data(), "x");
    root = parse(kProlog + "<r>&abc;</r>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->data(), "&abc;");

    // Given up once six characters have gathered.
    root = parse(kProlog + "<r>&abcdefgh</r>\n");
    ASSERT_TRUE(root);
    // The search stops after "abcdef", yet "gh" isn't lost: it follows as ordinary text.
    EXPECT_EQ(root->data(), "&abcdefgh");
    EXPECT_TRUE(reported("(abcdef)", 4));
    root = parse(kProlog + "<r>&#1234567</r>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->data(), "&#1234567");
}

// Faults that end the parse with nil, in contrast to the tolerated ones above. Place matters: a
// doubled ampersand is plain text inside an element but fatal in an attribute value, and so is an
// entity cut short inside a tag.
TEST_F(CTXMLParserTest, FailureTable)
{
    struct Case
    {
        const char *doc;
        const char *message;
        quint64 level;
    } cases[] = {
        {"<r>\n<a k=\"&&\">\n</r>\n", "Parse Error: misplaced ampersand", 17},
        {"<r>\n<a<b>\n</r>\n", "Parse Error: < found before >", 17},
        {"<r>\n<a k=\"&am>\n</r>\n", "Invalid escape sequence:", 1},
        {"<r>\n<a>x</b>\n</r>\n", "Parse Error: mismatched tag", 1},
        {"<r>\n<a>x</a >\n</r>\n", "Parse Error: mismatched tag", 1}, // a blank before ">"
        {"<r>\n</r>\n</r>\n", "Parse Error: mismatched tag", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(parse(QString::fromUtf8(c.doc)), nullptr);
        EXPECT_TRUE(reported(c.message, c.level));
    }
    parse("<r>\n<a>x</b>\n</r>\n");
    // The closing name comes first, then the name of the element that was open.
    EXPECT_TRUE(reported("(b != a)", 4));
    // An error's explanation lands in the log file; a status-only message does not.
    EXPECT_TRUE(logText().contains("Parse Error: mismatched tag"));
    // The table above has already triggered this message in the same test, so its absence from the
    // file is significant.
    EXPECT_FALSE(logText().contains("misplaced ampersand"));
}

TEST_F(CTXMLParserTest, DataEncodings)
{
    // Not UTF-8, so Mac OS Roman.
    auto root = CTXMLObject::rootWithData(kProlog.toUtf8() + QByteArray("<a>\x80\x8e\xa5\xca\xd2\xd3\xdb\xde\xf0\xff</a>\n"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->data(), QString::fromUtf16(u"Äé•\u00a0“”€ﬁ\uf8ffˇ"));
    // Bytes below 0x80 are the same in both encodings.
    EXPECT_EQ(CTXMLParser::stringWithMacRomanData(QByteArray("az\x7f")), QString("az\x7f"));
    // UTF-8 with a byte-order mark.
    root = CTXMLObject::rootWithData(QByteArray("\xef\xbb\xbf") + kProlog.toUtf8() + "<a>\xc3\xa9</a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->data(), "é");
    EXPECT_EQ(CTXMLParser::parser()->rootWithData(QByteArray()), nullptr);
}

// Neither loop checks which result it gets, only that parsing returns. Writing out each tree that
// does come back visits its nodes, so a damaged one would show.
TEST_F(CTXMLParserTest, MalformedDocumentsEndCleanly)
{
    auto sample = CTXMLObject::objectWithIdent("qzcues");
    auto cue = sample->addChildWithIdent("cue");
    cue->addAttributeChildWithIdentData("n", "1 & 'x'");
    cue->addChildWithIdentData("ascii", "chan 1@50\nchan 2@<FL>\n");
    cue->addChildWithIdent("e");
    const QString doc = sample->stringWithDocType("<!DOCTYPE q>") + "<!-- c -->\n";
    // Every truncation of a good document: a tree or nil, nothing worse.
    for (qsizetype n = 0; n <= doc.size(); ++n) {
        const auto root = CTXMLObject::rootWithString(doc.left(n));
        if (root)
            (void)root->xmlString();
    }
    for (const char *text : {"<", "<a", "<a>", "<a>\n<", "<a>\n<b", "<a>\n<b k=\"", "<a>\n<b k=\"1", "<a>\n&",
                             "<a>\n&#", "<a>\n&#x", "<a>\n<!--", "<a>\n<!-- x --", "<!", "<!DOCTYPE <<<", "<a>\n</",
                             "<a>\n< />\n", "<a>\n<>\n</>\n", "<a>\n<=>\n", "<a>\n<b =''/>\n</a>\n", "\"'<>&;=/!-",
                             "<?xml?>\n<a\n", "<a>\n<b>\n<c>\n"}) {
        SCOPED_TRACE(text);
        const auto root = parse(QString::fromUtf8(text));
        if (root)
            (void)root->xmlString();
    }
    drainEvents();
}

TEST_F(CTXMLParserTest, NestingIsLimited)
{
    // The root counts as the first level, so a depth of 3 gives r with two d elements inside each
    // other.
    const auto nested = [](int depth) {
        QString doc = "<r>\n";
        for (int i = 1; i < depth; ++i)
            doc += "<d>\n";
        for (int i = 1; i < depth; ++i)
            doc += "</d>\n";
        return doc + "</r>\n";
    };
    // The limit itself is still allowed, and one level more is refused.
    auto root = parse(nested(CTXMLParser::MaxDepth));
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->xmlString().isEmpty());
    EXPECT_EQ(parse(nested(CTXMLParser::MaxDepth + 1)), nullptr);
    EXPECT_TRUE(reported("Parse Error: elements nested too deeply", 17));
    // Unclosed opens deep enough stop as well, attribute tags included.
    EXPECT_EQ(parse("<r>\n" + QString("<d k=\"1\">").repeated(100000)), nullptr);
    EXPECT_EQ(parse("<r>\n" + QString("<d>").repeated(100000)), nullptr);
    // Siblings are not nesting.
    root = parse("<r>\n" + QString("<d />\n").repeated(5000) + QString("<d k='1' />\n").repeated(5000) + "</r>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->numberOfChildren(), 10000);
}

TEST_F(CTXMLParserTest, HugeEntityRunsStayLinearAndQuiet)
{
    const int n = 200000;
    for (const QString &run : {QString("&").repeated(n), QString("&#").repeated(n), QString("&bogus;").repeated(n),
                               QString("&#99999;").repeated(n)}) {
        const auto root = parse(kProlog + "<a>" + run + "</a>\n");
        ASSERT_TRUE(root);
        // Every repeated piece leaves at least one character in the text, so n is a lower bound
        // for all four runs.
        EXPECT_GE(root->data().size(), n);
        // Reports are capped per parse and say how many were left out.
        EXPECT_LE(statuses.size(), size_t(2 * CTXMLParser::MaxReports));
        // A bounded length shows that a report never quotes the whole run.
        for (const Report &r : statuses)
            EXPECT_LT(r.text.size(), 200);
    }
    EXPECT_TRUE(logText().contains("further XML messages suppressed"));
}

// Uses the parser directly, with a new one for each case so that no fault carries over. The
// verdict is asked for after parseString, whose own result is ignored here.
TEST(CTXMLParserWellFormed, FirstFaultAndItsLine)
{
    const struct {
        const char *text;
        bool wellFormed;
        qint64 line;
    } cases[] = {
        {"<a>\n<b>x</b>\n</a>\n", true, 0},
        {"<?xml version=\"1.0\"?>\n<a>\n<b k=\"1\" />\n<!-- note -->\n</a>\n", true, 0},
        {"<a>\n<b k=\"1>\n<c>x</c>\n</a>\n", false, 2},  // the quote swallows the rest
        {"<a>\n<b>x</b>\n", false, 1},                   // the root never closes
        {"<a>\n<b>\n<c>x</c>\n</a>\n", false, 4},         // </a> while <b> is open
        {"<a>\n</a>\n<b>\n</b>\n", false, 3},             // a second root
        {"<a>\n<!-- open\n</a>\n", false, 2},             // a comment never closed
        {"<a>\n<b x\n", false, 2},                        // a tag never closed
        {"<a>\n<b <c>\n</a>\n", false, 2},                // "<" inside a tag
    };
    for (const auto &c : cases) {
        CTXMLParser parser;
        parser.parseString(QString::fromLatin1(c.text));
        EXPECT_EQ(parser.isWellFormed(), c.wellFormed) << c.text;
        if (!c.wellFormed) {
            EXPECT_EQ(parser.problemLine(), c.line) << c.text << " " << parser.problem().toStdString();
            EXPECT_FALSE(parser.problem().isEmpty()) << c.text;
        }
    }
    // The tolerant reading still hands out what it parsed; the strict one refuses.
    const QByteArray cut("<a>\n<b>x</b>\n");
    EXPECT_TRUE(CTXMLObject::rootWithData(cut));
    QString problem;
    EXPECT_FALSE(CTXMLObject::wellFormedRootWithData(cut, &problem));
    // The message passed back names the line as well, here that of the root tag left open.
    EXPECT_TRUE(problem.contains(QLatin1String("line 1"))) << problem.toStdString();
}
