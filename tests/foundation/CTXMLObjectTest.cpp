/*
 * Exercises the XML element tree: building it, writing it as text or UTF-8 bytes, reading values
 * back, walking, querying and storing it in files or on the clipboard. Attributes are children
 * with a flag, so they share the child list, its order and its lookups with the elements. Parents
 * hold their children by shared pointer, and a child's link to its parent has to be cleared when
 * either side goes. Null data means no data at all, which the writer and the lookups keep apart
 * from empty data.
 */
#include "foundation/AlertPresenter.h"
#include "foundation/CTXMLObject.h"
#include "foundation/CTXMLTreeIterator.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaline;

namespace {

const QString kProlog = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

// Turns a list of elements into short texts that are easy to compare. Null data gives the bare
// ident, and empty data gives "x=", so the two stay distinct.
QStringList identsOf(const QList<CTXMLObject::Ptr> &elements)
{
    QStringList idents;
    for (const auto &e : elements)
        idents << e->ident() + (e->data().isNull() ? QString() : "=" + e->data());
    return idents;
}

// One row of the writer table. The tree is made by a function, so it is built inside the loop,
// under the trace that names the row.
struct WriterCase
{
    const char *name;
    std::function<CTXMLObject::Ptr()> build;
    QString expected; // xmlString(), no prolog
};

} // namespace

TEST(CTXMLObjectWriter, ElementForms)
{
    const WriterCase cases[] = {
        {"no children, no data", [] { return CTXMLObject::objectWithIdent("a"); }, "<a />\n"},
        {"one-line data and two attributes in child order",
         [] {
             // The attributes come out as y, then x, in the order they were added and not sorted.
             auto a = CTXMLObject::objectWithIdent("a");
             a->setData("text");
             a->addAttributeChildWithIdentData("y", "2");
             a->addAttributeChildWithIdentData("x", "1");
             return a;
         },
         "<a y=\"2\" x=\"1\">text</a>\n"},
        {"attributes only", [] {
             auto a = CTXMLObject::objectWithIdent("a");
             a->addAttributeChildWithIdentIntegerData("n", 7);
             return a;
         },
         "<a n=\"7\" />\n"},
        {"data with a line feed, then the element children",
         [] {
             // The attribute is added between two elements but still goes into the start tag,
             // while b and c keep their order behind the data.
             auto a = CTXMLObject::objectWithIdent("a");
             a->setData("one\ntwo");
             a->addChildWithIdentData("b", "1");
             a->addAttributeChildWithIdentData("k", "v");
             a->addChildWithIdent("c");
             return a;
         },
         "<a k=\"v\">\none\ntwo\n<b>1</b>\n<c />\n</a>\n"},
        {"element children without data", [] {
             auto a = CTXMLObject::objectWithIdent("a");
             a->addChildWithIdentData("b", "1");
             return a;
         },
         "<a>\n<b>1</b>\n</a>\n"},
        {"empty data is an open and a close tag", [] {
             // Data that was never set would give the short form "<a />" instead.
             auto a = CTXMLObject::objectWithIdent("a");
             a->setData("");
             return a;
         },
         "<a></a>\n"},
        {"a carriage return alone keeps the one-line form", [] {
             auto a = CTXMLObject::objectWithIdent("a");
             a->setData("x\ry");
             return a;
         },
         "<a>x\ry</a>\n"},
        {"an attribute without data is not written but forces the long form",
         [] {
             auto a = CTXMLObject::objectWithIdent("a");
             a->addAttributeChildWithIdent("k");
             a->setData("d");
             return a;
         },
         "<a>\nd\n</a>\n"},
        {"grouping element writes only its children",
         [] {
             // With an empty ident there is no start tag to carry attributes, so the attribute c
             // is written as an element like b.
             auto g = CTXMLObject::objectWithIdent("");
             g->addChildWithIdentData("b", "1");
             g->addAttributeChildWithIdentData("c", "2");
             return g;
         },
         "<b>1</b>\n<c>2</c>\n"},
        {"the five entities, an entity escaped again",
         [] {
             // The ident is escaped as well as the data, in both the start and the end tag. The
             // "&" of an existing "&amp;" is escaped again, so text given to setData must be
             // unescaped.
             auto a = CTXMLObject::objectWithIdent("a<'\">&");
             a->setData("&amp; <b> 'q' \"d\"");
             a->addAttributeChildWithIdentData("k", "\"&'");
             return a;
         },
         "<a&lt;&apos;&quot;&gt;&amp; k=\"&quot;&amp;&apos;\">&amp;amp; &lt;b&gt; &apos;q&apos; "
         "&quot;d&quot;</a&lt;&apos;&quot;&gt;&amp;>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->xmlString(), c.expected);
    }
}

TEST(CTXMLObjectWriter, Prolog)
{
    auto root = CTXMLObject::objectWithIdent("qzcues");
    auto child = root->addChildWithIdentData("cue", "1");
    // A null doc type still writes the prolog; "NO_PROLOG" is a special value that leaves it out,
    // and other text goes on a line of its own below it.
    EXPECT_EQ(root->stringWithDocType(QString()), kProlog + "<qzcues>\n<cue>1</cue>\n</qzcues>\n");
    EXPECT_EQ(root->stringWithDocType("NO_PROLOG"), "<qzcues>\n<cue>1</cue>\n</qzcues>\n");
    EXPECT_EQ(root->stringWithDocType("<!DOCTYPE qzcues>"),
              kProlog + "<!DOCTYPE qzcues>\n<qzcues>\n<cue>1</cue>\n</qzcues>\n");
    // An element with a parent is a fragment, so it gets neither prolog nor doc type, whatever is
    // passed.
    EXPECT_EQ(child->stringWithDocType(QString()), "<cue>1</cue>\n");
    EXPECT_EQ(child->stringWithDocType("<!DOCTYPE x>"), "<cue>1</cue>\n");
    EXPECT_EQ(root->xmlString(), "<qzcues>\n<cue>1</cue>\n</qzcues>\n");
    EXPECT_EQ(root->nsdataWithDocType("NO_PROLOG"), QByteArray("<qzcues>\n<cue>1</cue>\n</qzcues>\n"));

    auto group = CTXMLObject::objectWithIdent("");
    group->addChildWithIdent("a");
    group->addChildWithIdent("b");
    // The group has no parent, so the prolog is written, and its children follow at the top level.
    EXPECT_EQ(group->stringWithDocType(QString()), kProlog + "<a />\n<b />\n");
    EXPECT_EQ(group->stringWithDocType("NO_PROLOG"), "<a />\n<b />\n");
}

TEST(CTXMLObjectWriter, BytesAreTheUtf8OfTheText)
{
    auto root = CTXMLObject::objectWithIdent("r");
    root->addAttributeChildWithIdentData("k", QString::fromUtf16(u"é & 😀"));
    root->addChildWithIdentData("a", QString::fromUtf16(u"ÄÖ € ✓ 😀 <x>\n'y'"));
    // This text mixes a valid surrogate pair with two lone halves. toUtf8() puts a replacement
    // character for a lone half, and the byte writer has to do the same.
    QString lone = "x";
    lone.append(QChar(0xD800));
    lone.append(QChar(0xDC00)); // a pair
    lone.append(QChar(0xDC01)); // alone
    lone.append(QChar(0xD801)); // alone at the end
    root->addChildWithIdentData("b", lone);
    for (const QString &docType : {QString(), QString("NO_PROLOG"), QString("<!DOCTYPE ü>")})
        EXPECT_EQ(root->nsdataWithDocType(docType), root->stringWithDocType(docType).toUtf8());
}

// The writer takes plain ASCII eight characters at a time: a character to
// escape or beyond ASCII at any place in or around such a block, in texts
// and in attribute values, gives the same bytes as one at a time.
TEST(CTXMLObjectWriter, EveryPlaceOfACharacterToEscapeOrBeyondAsciiGivesItsUtf8)
{
    // These are 23 characters, so an odd one can stand before, inside or after a block of eight,
    // and a shorter rest remains at the end.
    const QString plain = QStringLiteral("Chan 1@H4d 2@H4d 3@H4d ");
    // U+007F is the last one-byte character in UTF-8 and U+0080 the first that needs two.
    const QList<QString> odd = {"&", "<", ">", "'", "\"", "\u00e9", "\u20ac", QString::fromUtf16(u"😀"),
                                QString(QChar(0xDC01)), QString(QChar(0xD801)), "\u007f", "\u0080"};
    for (const QString &c : odd)
        for (qsizetype at = 0; at <= plain.size(); ++at) {
            const QString text = plain.left(at) + c + plain.mid(at);
            auto root = CTXMLObject::objectWithIdent("r");
            root->addAttributeChildWithIdentData("k", text);
            root->addChildWithIdentData("a", text);
            // The leading line feed shifts the text by one place and forces the long form of the
            // element.
            root->addChildWithIdentData("b", "\n" + text);
            ASSERT_EQ(root->nsdataWithDocType(QString()), root->stringWithDocType(QString()).toUtf8())
                << at << " " << c.toStdString();
        }
}

TEST(CTXMLObjectWriter, AppendsToGivenText)
{
    auto a = CTXMLObject::objectWithIdent("a");
    QString text = "before\n";
    // The addresses are compared to show that the caller's own string is returned, not a copy.
    EXPECT_EQ(&a->addXMLStringToMutableString(text), &text);
    EXPECT_EQ(text, "before\n<a />\n");
    QString unsafe = "<&>";
    // The argument is changed in place as well as returned, so a caller that still needs the raw
    // text must keep its own copy.
    EXPECT_EQ(CTXMLObject::makeSafeXMLStringFrom(unsafe), "&lt;&amp;&gt;");
    EXPECT_EQ(unsafe, "&lt;&amp;&gt;");
    a->setData("'");
    EXPECT_EQ(a->safeData(), "&apos;");
    EXPECT_EQ(a->safeIdent(), "a");
}

TEST(CTXMLObjectBuilders, TextsOfValues)
{
    auto e = CTXMLObject::objectWithIdent("e");
    EXPECT_EQ(e->addChildWithIdentIntData("i", -5)->data(), "-5");
    // "%i" keeps the low 32 bits, signed.
    EXPECT_EQ(e->addChildWithIdentIntegerData("n", 4294967297LL)->data(), "1");
    // 2147483648 is 2^31, one above the largest signed 32-bit value, so it turns into the
    // smallest. Likewise 2^32 - 1 is written as -1.
    EXPECT_EQ(e->addChildWithIdentIntegerData("n", 2147483648LL)->data(), "-2147483648");
    EXPECT_EQ(e->addAttributeChildWithIdentIntegerData("a", 4294967295LL)->data(), "-1");
    EXPECT_EQ(e->addChildWithIdentFloatData("f", 0.5f)->data(), "0.500000");
    EXPECT_EQ(e->addAttributeChildWithIdentFloatData("f", -1.25f)->data(), "-1.250000");
    EXPECT_EQ(e->addChildWithIdentBoolData("b", true)->data(), "y");
    EXPECT_EQ(e->addChildWithIdentBoolData("b", false)->data(), "n");
    EXPECT_EQ(e->addChildWithIdentIfTrueBOOLData("t", true)->data(), "y");
    EXPECT_EQ(e->addAttributeChildWithIdentIfTrueBOOLData("t", true)->data(), "y");
    // The count is taken here because the next four calls must return null and leave the child
    // list as it was.
    const qsizetype count = e->numberOfChildren();
    // A false value is stored by leaving the child out, so a reader has to treat a missing child
    // as false. addChildWithIdentBoolData writes "n" instead.
    EXPECT_EQ(e->addChildWithIdentIfTrueBOOLData("t", false), nullptr);
    EXPECT_EQ(e->addAttributeChildWithIdentIfTrueBOOLData("t", false), nullptr);
    EXPECT_EQ(e->addChildWithIdentIfNonNullData("s", QString()), nullptr);
    EXPECT_EQ(e->addAttributeChildWithIdentIfNonNullData("s", QString()), nullptr);
    EXPECT_EQ(e->numberOfChildren(), count);
    // Empty text is not null, so the child is added.
    EXPECT_EQ(e->addChildWithIdentIfNonNullData("s", "")->data(), "");
    EXPECT_TRUE(e->addAttributeChildWithIdentIfNonNullData("s", "v")->isAttribute());

    auto child = e->addChildWithIdent("c");
    EXPECT_EQ(child->parent(), e.get());
    EXPECT_TRUE(child->data().isNull());
    EXPECT_FALSE(child->isAttribute());
    EXPECT_TRUE(CTXMLObject().ident().isEmpty());
    // A default element has an ident that is empty but not null, the same as a grouping element.
    EXPECT_FALSE(CTXMLObject().ident().isNull());

    child->setIntegerData(-7);
    EXPECT_EQ(child->data(), "-7");
    child->setFloatData(100.0f);
    EXPECT_EQ(child->data(), "100.000000");
}

TEST(CTXMLObjectReads, TypedReads)
{
    CTXMLObject e("e");
    // Without data the typed reads give zero or false rather than fail.
    EXPECT_EQ(e.intData(), 0);
    EXPECT_EQ(e.floatData(), 0.0f);
    EXPECT_FALSE(e.boolData());
    // One text with what the bool, int, 64-bit and floating reads make of it. Just "y" is true.
    // Whole numbers skip leading blanks and stop at the first character that does not fit, so
    // "1e3" is 1 as an integer and 1000 as a double. 5000000000 saturates as an int but fits in 64
    // bits.
    struct Case
    {
        const char *text;
        bool b;
        int i;
        qint64 n;
        double d;
    } cases[] = {
        {"y", true, 0, 0, 0.0},
        {"Y", false, 0, 0, 0.0},
        {"yes", false, 0, 0, 0.0},
        {"  42abc", false, 42, 42, 42.0},
        {"-3.75", false, -3, -3, -3.75},
        {"+8", false, 8, 8, 8.0},
        {"abc", false, 0, 0, 0.0},
        {"5000000000", false, 2147483647, 5000000000LL, 5e9},
        {"1e3", false, 1, 1, 1000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        e.setData(c.text);
        EXPECT_EQ(e.boolData(), c.b);
        EXPECT_EQ(e.intData(), c.i);
        EXPECT_EQ(e.integerData(), c.n);
        EXPECT_DOUBLE_EQ(e.cgfloatData(), c.d);
        EXPECT_FLOAT_EQ(e.floatData(), float(c.d));
    }
}

TEST(CTXMLObjectReads, RichText)
{
    CTXMLObject e("what");
    CTAttributedString text(QStringLiteral("Lights <up> & \u20ac"),
                            CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 10, true));
    e.setAttributedData(text);
    // The rich text is stored as RTF source in the ordinary data field, so it is written like
    // other data.
    EXPECT_TRUE(e.data().startsWith(QStringLiteral("{\\rtf")));
    EXPECT_EQ(e.attributedData(), text);
    // Text that is not RTF (older files, hand edits) comes back as it stands.
    e.setData(QStringLiteral("plain words"));
    EXPECT_EQ(e.attributedData().string(), QStringLiteral("plain words"));
}

TEST(CTXMLObjectTree, EditsKeepParentLinks)
{
    auto root = CTXMLObject::objectWithIdent("r");
    auto a = root->addChildWithIdent("a");
    auto loose = CTXMLObject::objectWithIdent("b");
    root->adoptChild(loose);
    // Adopting the same child twice adds a second entry; together with a that makes three.
    root->adoptChild(loose);
    EXPECT_EQ(loose->parent(), root.get());
    EXPECT_EQ(root->numberOfChildren(), 3);

    // Both entries of the child go in one call, which takes the count from three to one.
    root->removeChild(loose);
    EXPECT_EQ(root->numberOfChildren(), 1);
    // A removed child no longer points at an element that may go away.
    EXPECT_EQ(loose->parent(), nullptr);

    auto replacement = CTXMLObject::objectWithIdent("z");
    // Without a match nothing is replaced, and false tells the caller so.
    EXPECT_FALSE(root->replaceChildWithIdentWithXMLObject("missing", replacement));
    EXPECT_TRUE(root->replaceChildWithIdentWithXMLObject("a", replacement));
    // The new element takes the place of the old one in the order.
    EXPECT_EQ(root->childAtIndex(0), replacement);
    EXPECT_EQ(replacement->parent(), root.get());
    // The old element is still held by this test, so its parent link must be cleared.
    EXPECT_EQ(a->parent(), nullptr);

    root->resetChildern();
    EXPECT_EQ(root->numberOfChildren(), 0);
    EXPECT_EQ(replacement->parent(), nullptr);

    // Children kept elsewhere forget a parent that goes away.
    auto kept = root->addChildWithIdent("k");
    // This was the last reference to the root, while kept still holds the child. A link left in
    // place would point at freed memory.
    root.reset();
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(CTXMLObjectTree, Lookups)
{
    auto root = CTXMLObject::objectWithIdent("r");
    // The attribute and the element share an ident so that the lookups below must choose between
    // them.
    root->addAttributeChildWithIdentData("x", "attr");
    root->addChildWithIdentData("x", "elem");
    root->addChildWithIdentData("y", "1\r");
    // Three children have indexes 0 to 2; an index outside that range gives null.
    EXPECT_EQ(root->childAtIndex(3), nullptr);
    EXPECT_EQ(root->childAtIndex(-1), nullptr);
    EXPECT_EQ(root->childAtIndex(1)->data(), "elem");
    // The first match wins, and attributes are searched like elements, so a reader that wants the
    // element has to look at isAttribute().
    EXPECT_EQ(root->oneChildWithIdent("x")->data(), "attr");
    EXPECT_EQ(root->oneChildWithIdent("none"), nullptr);
    EXPECT_EQ(identsOf(root->allChildrenWithIdent("x")), QStringList({"x=attr", "x=elem"}));
    EXPECT_TRUE(root->allChildrenWithIdent("none").isEmpty());
    EXPECT_EQ(root->dataOfOneChildWithIdent("x"), "attr");
    // A missing child gives null data, which differs from a child whose data is empty.
    EXPECT_TRUE(root->dataOfOneChildWithIdent("none").isNull());
    EXPECT_TRUE(root->compareIdent("r"));
    EXPECT_FALSE(root->compareIdent(QString()));
    // A lone carriage return counts here, although the writer keeps such data on one line.
    EXPECT_TRUE(root->oneChildWithIdent("y")->dataContainsNLCR());
    EXPECT_FALSE(root->oneChildWithIdent("x")->dataContainsNLCR());
}

TEST(CTXMLObjectTree, ChildrensDictionary)
{
    auto root = CTXMLObject::objectWithIdent("r");
    root->addChildWithIdentData("a", "first");
    root->addChildWithIdentData("a", "second");
    auto parent = root->addChildWithIdent("p");
    parent->addChildWithIdent("inner");
    root->addChildWithIdent("skipped");
    root->addChildWithIdentData("s", "1");
    root->addChildWithIdentData("s", "2");

    const auto all = root->childrensDictionary();
    // The three keys are a, p and s. A later child of the same ident replaces an earlier one, and
    // a child with neither data nor children is left out.
    EXPECT_EQ(all.size(), 3);
    EXPECT_EQ(std::get<QString>(all.value("a")), "second");
    // A child with children of its own is stored as the element, one with data as its text, so
    // readers must check which the variant holds.
    EXPECT_EQ(std::get<CTXMLObject::Ptr>(all.value("p")), parent);
    EXPECT_FALSE(all.contains("skipped"));

    QList<CTXMLObject::Ptr> separated;
    const auto rest = root->childrensDictionarySeparatingInto("s", separated);
    EXPECT_FALSE(rest.contains("s"));
    // Both children named s are kept in order here, whereas the plain dictionary would lose the
    // first.
    EXPECT_EQ(identsOf(separated), QStringList({"s=1", "s=2"}));
}

TEST(CTXMLObjectWalk, IteratorIsPreOrderAndRestoresTheParent)
{
    auto top = CTXMLObject::objectWithIdent("top");
    auto root = top->addChildWithIdent("r");
    auto a = root->addChildWithIdent("a");
    a->addAttributeChildWithIdentData("k", "v");
    a->addChildWithIdent("a1");
    root->addChildWithIdent("b")->addChildWithIdent("b1");
    top->addChildWithIdent("after");

    QStringList order;
    {
        CTXMLTreeIterator walk(root);
        // The walk takes the root off its parent, so it cannot climb out of the subtree and reach
        // "after". Code that runs meanwhile must not rely on root->parent().
        EXPECT_EQ(root->parent(), nullptr);
        while (auto e = walk.next())
            order << e->ident();
        // Asking again after the end still gives null.
        EXPECT_EQ(walk.next(), nullptr);
        walk.finished();
    }
    // A node comes before its children, attributes included, and the root itself is not handed
    // out.
    EXPECT_EQ(order, QStringList({"a", "k", "a1", "b", "b1"}));
    EXPECT_EQ(root->parent(), top.get());

    // An abandoned walk still gives the parent back.
    {
        auto walk = CTXMLTreeIterator::CTXMLTreeIteratorWithObject(root);
        // One step is taken and finished() is not called, so the parent must be restored when the
        // iterator goes out of scope.
        walk->next();
    }
    EXPECT_EQ(root->parent(), top.get());
}

TEST(CTXMLObjectWalk, GetChildClimbsAtTheEnd)
{
    auto root = CTXMLObject::objectWithIdent("r");
    auto a = root->addChildWithIdent("a");
    auto b = root->addChildWithIdent("b");
    // The read position lives in the element itself, so it is reset before a new pass. Two passes
    // over one element would disturb each other.
    root->resetCurrent();
    EXPECT_EQ(root->getChild(), a);
    EXPECT_EQ(a->getChild(), b); // a has no children: the parent hands out its next one
    // b has no children, the root has none left and there is no parent above it, so the climb ends
    // in null.
    EXPECT_EQ(b->getChild(), nullptr);
    root->jumpToEnd();
    EXPECT_EQ(root->getChild(), nullptr);
}

TEST(CTXMLObjectQuery, PathQueries)
{
    auto root = CTXMLObject::objectWithIdent("qzcues");
    auto cues = root->addChildWithIdent("cues");
    auto c1 = cues->addChildWithIdent("cue");
    c1->addChildWithIdentData("cue", "nested"); // inside a match: not looked at
    auto other = root->addChildWithIdent("other");
    // This cue has the right name under the wrong parent, so the query must pass over it.
    other->addChildWithIdent("cue");
    auto c2 = cues->addChildWithIdent("cue");
    auto cues2 = root->addChildWithIdent("cues");
    auto c3 = cues2->addChildWithIdent("cue");

    const auto found = root->allForQuery("<qzcues><cues><cue>");
    // ASSERT guards the indexing below. The order is that of the tree: c1 and c2 from the first
    // cues, then c3.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], c1);
    EXPECT_EQ(found[1], c2);
    EXPECT_EQ(found[2], c3);
    EXPECT_EQ(root->oneForQuery("<qzcues><cues><cue>"), c1);
    EXPECT_EQ(root->oneForQuery("<qzcues><none>"), nullptr);
    // The path must start with the element that is asked, so it cannot begin one level lower.
    EXPECT_TRUE(root->allForQuery("<cues><cue>").isEmpty());

    // Asked of an inner element, the path begins with that element.
    EXPECT_EQ(cues->allForQuery("<cues><cue>").size(), 2);
    // The query must leave the parent link of the element intact.
    EXPECT_EQ(cues->parent(), root.get());
    // The pedigree has the same form as a query path, from the root down to the element.
    EXPECT_EQ(c1->getPedigree(), "<qzcues><cues><cue>");
}

TEST(CTXMLObjectTree, DeepTreesGoAwayWithoutRecursion)
{
    auto root = CTXMLObject::objectWithIdent("r");
    // A raw pointer is enough, since the chain is owned from the root down and the root outlives
    // the loop.
    CTXMLObject *tip = root.get();
    for (int i = 0; i < 200000; ++i)
        tip = tip->addChildWithIdent("d").get();
    root->resetCurrent();
    // Plain nested destructors would use a stack frame or more per level, and 200,000 levels can
    // exhaust the stack. The element has to take its tree apart in a loop.
    root.reset();
    // Reaching this point is the result; a stack overflow would end the process.
    SUCCEED();
}

TEST(CTXMLObjectFiles, AtomicWriteAndRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("show.qzcues");
    auto root = CTXMLObject::objectWithIdent("qzcues");
    root->addChildWithIdentData("name", "Ä € ✓");
    ASSERT_TRUE(root->writeToFileWithDocType(path, QString()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), root->stringWithDocType(QString()).toUtf8());
    file.close();
    // The read-back must keep characters of two and three UTF-8 bytes.
    auto back = CTXMLObject::rootFromFilename(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataOfOneChildWithIdent("name"), "Ä € ✓");

    // The same path is written again, so an existing file has to be replaced; this form has no
    // prolog.
    ASSERT_TRUE(root->writeXMLStringToFile(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), root->xmlString().toUtf8());
    file.close();

    // A failed write reports false, tells the user why and leaves what was there.
    struct Recorder : AlertPresenter
    {
        // Stores the request and returns at once, so no dialog waits for a user during the test.
        int runModal(const AlertRequest &request) override
        {
            requests.push_back(request);
            return 0;
        }
        std::vector<AlertRequest> requests;
    };
    auto recorder = std::make_shared<Recorder>();
    // The presenter is shared by the whole process, so it is put back to null below, before later
    // tests run.
    AlertPresenter::setCurrent(recorder);
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(root->writeToFileWithDocType(dir.filePath("missing/show.qzcues"), QString()));
    ASSERT_TRUE(QDir(dir.path()).mkdir("occupied"));
    // A folder already stands at the target path, so replacing it fails, and it has to be there
    // afterwards.
    EXPECT_FALSE(root->writeXMLStringToFile(dir.filePath("occupied")));
    EXPECT_TRUE(QFileInfo(dir.filePath("occupied")).isDir());
    AlertPresenter::setCurrent(nullptr);
    // There is one request for each failed write. ASSERT comes first because the lines below index
    // the list.
    ASSERT_EQ(recorder->requests.size(), 2u);
    EXPECT_FALSE(recorder->requests[0].informativeText.isEmpty());
    EXPECT_EQ(recorder->requests[0].buttonTitles.size(), 2);
    // A missing file gives null rather than an empty element.
    EXPECT_EQ(CTXMLObject::rootFromFilename(dir.filePath("none.xml")), nullptr);
}

TEST(CTXMLObjectFiles, Pasteboard)
{
    QMimeData mime;
    EXPECT_EQ(CTXMLObject::rootFromPasteboard(nullptr), nullptr);
    // Null and a clipboard without text both give null, so a caller needs a single check.
    EXPECT_EQ(CTXMLObject::rootFromPasteboard(&mime), nullptr);
    mime.setData("text/plain", "<a>\n</a>\n");
    EXPECT_EQ(CTXMLObject::rootFromPasteboard(&mime), nullptr); // no prolog
    // The byte 0xff cannot occur in UTF-8, so the text is refused although the prolog is right.
    mime.setData("text/plain", "<?xml version=\"1.0\"?>\n<a>\xff</a>\n");
    EXPECT_EQ(CTXMLObject::rootFromPasteboard(&mime), nullptr); // not UTF-8
    mime.setData("text/plain", "<?xml version=\"1.0\"?>\n<a>\xc3\xa4</a>\n");
    auto root = CTXMLObject::rootFromPasteboard(&mime);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->data(), "ä");

    // A null doc type is passed so that the prolog is written; without it the text would not be
    // accepted back.
    ASSERT_TRUE(root->copyToSystemClipboardWithDocType(QString()));
    const auto back = CTXMLObject::rootFromPasteboard(QGuiApplication::clipboard()->mimeData());
    ASSERT_TRUE(back);
    // The texts are compared because reading back builds a new tree.
    EXPECT_EQ(back->xmlString(), root->xmlString());
}
