/*
 * Turns bytes or text into a CTXMLObject tree, one character at a time. rootWithData picks the
 * decoding and parseString passes the characters to processCharacter, which calls the handler for
 * m_state. The handlers gather text in m_current, tags in m_currentTag and references in
 * m_currentspecial; tagFinish then opens or closes elements around m_currentObject, with a second
 * small state machine for attributes. Clearing m_valid stops the parse, while a noted problem
 * alone does not. The root is made in the constructor and not in parseString, so each document
 * needs a parser of its own.
 */
#include "foundation/CTXMLParser.h"

#include "foundation/CTLog.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTStatusMessage.h"
#include "foundation/CTTextConversions.h"
#include "foundation/Utf8Faults.h"

#include <QStringDecoder>

#include <algorithm>

namespace tessaline {

namespace {

constexpr qsizetype kMessageContextLength = 80;

// Mac OS Roman, bytes 0x80 to 0xFF (0xDB is the euro sign, 0xF0 the Apple logo
// in the private use area).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // 0xF8
};

// Control characters other than TAB, LF and CR never reach the state handlers.
inline bool isDropped(char16_t c)
{
    return c < 32 && c != u'\t' && c != u'\n' && c != u'\r';
}

// Characters that the data state appends without further thought.
inline bool isPlainData(char16_t c)
{
    return c != u'<' && c != u'&' && !isDropped(c);
}

// Characters that the tag state appends without further thought (once the tag
// is long enough that the comment and declaration checks no longer apply).
inline bool isPlainTag(char16_t c)
{
    return c != u'<' && c != u'>' && c != u'"' && c != u'\'' && c != u'&' && !isDropped(c);
}

QString emptyText()
{
    return QString(QLatin1StringView(""));
}

} // namespace

CTXMLParser::CTXMLParser()
    : m_current(emptyText())
    , m_currentspecial(emptyText())
    , m_currentTag(emptyText())
    , m_currentComment(emptyText())
    , m_xroot(std::make_shared<CTXMLObject>())
{
    // The root exists before any tag is read. A first tag without attributes only names it; an
    // open tag with attributes puts its own element in its place.
    m_currentObject = m_xroot.get();
}

CTXMLParser::~CTXMLParser() = default;

std::shared_ptr<CTXMLParser> CTXMLParser::parser()
{
    return std::make_shared<CTXMLParser>();
}

CTXMLObject::Ptr CTXMLParser::rootWithData(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        // A text with well-formed UTF-8 beside a few bad bytes is UTF-8 that
        // was damaged: only those bytes are lost (each a replacement
        // character). Without any UTF-8 sequence it is an older Mac OS Roman file.
        const Utf8Faults faults = Utf8Faults::ofData(bytes);
        if (faults.isDamagedUtf8()) {
            CTReadNotes::note(faults.noteForDamagedUtf8(), faults.firstFaultLine);
        } else {
            text = stringWithMacRomanData(bytes);
            CTReadNotes::note(faults.noteForSingleByteEncoding(QStringLiteral("Mac OS Roman")), faults.firstFaultLine);
        }
    }
    return parseString(text);
}

QString CTXMLParser::stringWithMacRomanData(const QByteArray &bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the text is sized once and filled through a
    // pointer. Bytes below 0x80 are ASCII and stand for themselves.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = b < 0x80 ? char16_t(b) : kMacRomanHigh[b - 0x80];
    }
    return text;
}

CTXMLObject::Ptr CTXMLParser::parseString(const QString &text)
{
    if (text.isEmpty()) {
        printError(QStringLiteral("Nothing to parse."));
        return nullptr;
    }
    m_valid = true;
    m_roottagged = false;
    m_ltcount = 0;
    m_current.truncate(0);
    m_state = Initial;

    m_line = 1;
    m_tagLine = 1;
    m_openLines.clear();
    m_problem = QString();
    m_problemLine = 0;
    m_quoteSpanLine = 0;

    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = p + text.size();
    while (p < end && m_valid) {
        // Runs of ordinary characters in text and tags are appended at once;
        // every other character takes the one-at-a-time path.
        if (m_state == Data && !m_current.isEmpty() && isPlainData(*p)) {
            const char16_t *run = p;
            while (p < end && isPlainData(*p))
                m_line += *p++ == u'\n';
            m_current.append(QStringView(run, p - run));
            continue;
        }
        // The checks for "!" and "!--" look at tag lengths 1 and 3, so from 3 characters on they
        // are over. Quotes still end a run, since doTagCharacter must see them to keep m_quotechar
        // right.
        if (m_state == Tag && m_currentTag.size() >= 3 && isPlainTag(*p)) {
            const char16_t *run = p;
            while (p < end && isPlainTag(*p))
                m_line += *p++ == u'\n';
            m_currentTag.append(QStringView(run, p - run));
            continue;
        }
        const char16_t c = *p++;
        processCharacter(c);
        // Counted after processing, so a line end belongs to the line it closes. Only LF counts,
        // which makes CR LF one line.
        m_line += c == u'\n';
    }
    // This only notes a problem and leaves m_valid alone: a text that stops with elements still
    // open gives its tree, and the caller can ask the parser about the fault.
    if (m_valid)
        noteUnfinishedEnd();

    // admitReport also counts the messages it refuses, so the difference is the number suppressed.
    if (m_reports > MaxReports)
        report(QStringLiteral("%1 further XML messages suppressed").arg(m_reports - MaxReports), 10);

    if (m_valid && m_state != Initial) {
        // A text that never named an element is no document either.
        if (m_xroot->ident().isEmpty() && m_xroot->numberOfChildren() == 0) {
            report(QStringLiteral("Invalid XML"), 1);
            return nullptr;
        }
        m_xroot->setParent(nullptr);
        return m_xroot;
    }
    // A text that never leaves Initial, such as a lone word without a line end, has opened no
    // element.
    if (m_state == Initial) {
        noteProblem(QStringLiteral("no element was found"));
        report(QStringLiteral("Invalid XML"), 1);
    }
    return nullptr;
}

void CTXMLParser::noteProblemAtLine(const QString &what, qint64 line)
{
    // Only the first problem is kept, since later ones are often just its consequences; a null
    // m_problem means there is none yet.
    if (!m_problem.isNull())
        return;
    m_problem = what;
    m_problemLine = line;
    // A quote left open swallows text up to the next quote, and the fault
    // only shows further on: name where it most likely began.
    if (m_quoteSpanLine > 0 && m_quoteSpanLine < line)
        m_problem += QStringLiteral(" (a quoted value in the tag on line %1 runs over several lines: is its closing "
                                    "quote missing?)")
                         .arg(m_quoteSpanLine);
}

void CTXMLParser::noteUnfinishedEnd()
{
    switch (m_state) {
    case Tag:
        noteProblemAtLine(m_quotechar != 0
                              ? QStringLiteral("a quoted value in the tag that begins on line %1 is never closed")
                                    .arg(m_tagLine)
                              : QStringLiteral("the tag that begins on line %1 is never closed").arg(m_tagLine),
                          m_tagLine);
        return;
    case Comment:
    case Prolog:
        noteProblemAtLine(QStringLiteral("the comment or declaration that begins on line %1 is never closed")
                              .arg(m_tagLine),
                          m_tagLine);
        return;
    case Special:
        noteProblem(QStringLiteral("the text ends inside a character reference"));
        return;
    default:
        break;
    }
    if (m_currentObject != nullptr && m_roottagged && !m_openLines.empty()) {
        // The last entry of m_openLines belongs to m_currentObject, since enterElement and
        // leaveElement keep the list in step with the open elements.
        const qint64 line = m_openLines.back();
        noteProblemAtLine(QStringLiteral("the element \u201c%1\u201d opened on line %2 is never closed")
                              .arg(m_currentObject->ident())
                              .arg(line),
                          line);
    }
}

void CTXMLParser::processCharacter(char16_t c)
{
    if (isDropped(c))
        return;
    if (c == u'&') {
        if (m_state == Comment)
            return;
        // A second "&" before the first reference ended. In text the first is put back as written
        // and gathering starts afresh: "&a&amp;" gives "&a&". specialBegin must not be called
        // here, as it would save Special as the state to return to.
        if (m_state == Special) {
            if (m_savstate == Tag) {
                m_valid = false;
                noteProblem(QStringLiteral("a misplaced \u201c&\u201d inside a tag"));
                printError(QStringLiteral("Parse Error: misplaced ampersand"));
                return;
            }
            m_current.append(u'&');
            m_current.append(m_currentspecial);
            m_currentspecial.truncate(0);
            return;
        }
        specialBegin();
        return;
    }
    switch (m_state) {
    case Initial: doInitialCharacter(c); break;
    case Data: doDataCharacter(c); break;
    case Tag: doTagCharacter(c); break;
    case Special: doSpecialCharacter(c); break;
    case Comment: doCommentCharacter(c); break;
    case Prolog: doPrologCharacter(c); break;
    default: break;
    }
}

void CTXMLParser::doInitialCharacter(char16_t c)
{
    const bool prolog = m_current.startsWith(QLatin1StringView("<?xml"));
    if (isEOL(c)) {
        // The declaration ends at its first ">" or line end and its contents are not read. An
        // encoding named there has no effect, because the bytes were decoded before parsing began.
        if (prolog) {
            m_valid = true;
            dataBegin();
        } else if (m_current.startsWith(u'<') && m_current.endsWith(u'>')) {
            // A document may begin with its root open tag alone on the first line.
            m_valid = true;
            if (m_current.size() > 2) {
                // Strips the angle brackets: "<show>" at the line end becomes the tag "show". The
                // tag was gathered in m_current, so tagFinish gets it by hand and without escape
                // positions.
                m_currentTag = m_current.mid(1, m_current.size() - 2);
                m_tagEscapes.clear();
                tagFinish();
            }
        } else {
            // A blank first line ends up here too, so the text must start with its declaration or
            // root tag at once.
            m_valid = false;
            noteProblem(QStringLiteral("the text does not begin with an XML declaration or element"));
        }
        return;
    }
    // tagBegin does not run in this state, so the tag's line is noted here.
    if (c == u'<' && m_current.isEmpty())
        m_tagLine = m_line;
    if (c == u'>') {
        if (prolog) {
            m_valid = true;
            dataBegin();
            return;
        }
        if (m_current.startsWith(u'<') && m_current.endsWith(u'>') && m_current.size() > 2) {
            m_valid = true;
            m_currentTag = m_current.mid(1, m_current.size() - 2);
            m_tagEscapes.clear();
            tagFinish();
        }
        m_current.append(c);
        return;
    }
    m_current.append(c);
}

void CTXMLParser::doDataCharacter(char16_t c)
{
    if (c == u'<') {
        tagBegin();
        return;
    }
    // Line ends before the first character of a text are dropped, but leading spaces are kept.
    // Indented children therefore leave spaces in m_current until the next tag clears them.
    if (isEOL(c) && m_current.isEmpty())
        return;
    // A reader of the element's text counts its lines from where the text begins.
    if (m_current.isEmpty() && m_currentObject && CTReadNotes::isCollecting())
        CTReadNotes::rememberLineOf(m_currentObject, m_line);
    m_current.append(c);
}

void CTXMLParser::doTagCharacter(char16_t c)
{
    // Inside a quoted value "<" and ">" are ordinary characters; only outside one do they end or
    // break the tag.
    if (m_quotechar == 0) {
        if (c == u'<') {
            m_valid = false;
            noteProblem(QStringLiteral("a \u201c<\u201d inside the tag that begins on line %1").arg(m_tagLine));
            printError(QStringLiteral("Parse Error: < found before >"));
            return;
        }
        if (c == u'>') {
            tagFinish();
            return;
        }
    }
    // Only the quote that opened a value closes it, so the apostrophe in "it's" changes nothing.
    if (c == u'"' || c == u'\'') {
        if (m_quotechar == 0)
            m_quotechar = c;
        else if (m_quotechar == c)
            m_quotechar = 0;
    }
    m_currentTag.append(c);
    // Before the root tag a single "!" already switches to Prolog, so this test for "!--" comes
    // into play only once the root is open. A comment ahead of the root is thus ended by balanced
    // angle brackets, not by "-->".
    if (m_currentTag.size() == 3 && m_currentTag == QLatin1StringView("!--"))
        commentBegin();
    else if (!m_roottagged && m_currentTag.size() == 1 && m_currentTag.at(0) == u'!')
        prologBegin();
}

void CTXMLParser::doSpecialCharacter(char16_t c)
{
    // A "<" in text ends an unfinished reference: in "a &b<" the "&b" goes back into the text and
    // "<" begins a tag. The state must be restored before processCharacter is called, or the "<"
    // would come straight back here.
    if (c == u'<' && m_savstate != Tag) {
        printErrorExplanation(QStringLiteral("Ignored invalid escape sequence:"), m_currentspecial);
        m_state = m_savstate;
        m_current.append(u'&');
        m_current.append(m_currentspecial);
        processCharacter(c);
        return;
    }
    if (c == u'>' && m_savstate == Tag) {
        printErrorExplanation(QStringLiteral("Invalid escape sequence:"), m_currentspecial);
        noteProblem(QStringLiteral("an unfinished character reference inside a tag"));
        m_valid = false;
        return;
    }
    m_currentspecial.append(c);
    const QString &s = m_currentspecial;
    if (s == QLatin1StringView("amp;")) {
        finishSpecial(u'&');
    } else if (s == QLatin1StringView("apos;")) {
        finishSpecial(u'\'');
    } else if (s == QLatin1StringView("quot;")) {
        finishSpecial(u'"');
    } else if (s == QLatin1StringView("lt;")) {
        finishSpecial(u'<');
    } else if (s == QLatin1StringView("gt;")) {
        finishSpecial(u'>');
    } else if (s.startsWith(u'#') && s.endsWith(u';')) {
        // A reference to 0, a surrogate or beyond 16 bits stays as written
        // rather than becoming some other character.
        const std::optional<char16_t> decoded = decodeCharacter(QStringView(s).mid(1, s.size() - 2));
        // Without "#" and ";", "65" and "x41" both decode to "A".
        if (decoded) {
            finishSpecial(*decoded);
        } else {
            printErrorExplanation(QStringLiteral("Ignored invalid escape sequence:"), s);
            finishSpecialIgnoringEscape();
        }
    } else if ((s.startsWith(u'#') && s.size() >= 7) || (!s.startsWith(u'#') && s.size() >= 6)) {
        // Gives up once no valid form can follow. The longest numeric forms, "#65535;" and
        // "#xFFFF;", have 7 characters and were caught above if complete; the longest name,
        // "apos;", has 5. What was gathered goes back as written, so no text is lost.
        printErrorExplanation(QStringLiteral("Ignored invalid escape sequence:"), s);
        finishSpecialIgnoringEscape();
    }
}

void CTXMLParser::doCommentCharacter(char16_t c)
{
    // m_currentComment was emptied after "!--", so those two hyphens cannot serve as part of the
    // closing "-->".
    m_currentComment.append(c);
    if (m_currentComment.endsWith(QLatin1StringView("-->")))
        m_state = m_precomment;
}

void CTXMLParser::doPrologCharacter(char16_t c)
{
    m_currentComment.append(c);
    if (c == u'<') {
        ++m_ltcount;
    } else if (c == u'>') {
        // The count began at 1 for the "<" that opened the declaration. For "<!DOCTYPE a [<!ENTITY
        // b "c">]>" it goes 1, 2, 1, 0, so the inner ">" does not end it.
        if (--m_ltcount == 0)
            m_state = m_precomment;
    }
}

void CTXMLParser::dataBegin()
{
    m_state = Data;
    m_current.truncate(0);
}

void CTXMLParser::tagBegin()
{
    m_tagLine = m_line;
    // Remembers where to resume should this tag prove to be a comment, declaration or processing
    // instruction. m_current is left alone for the same reason: "ab<!-- x -->cd" gives the text
    // "abcd".
    m_precomment = m_state;
    m_state = Tag;
    m_currentTag.truncate(0);
    m_tagEscapes.clear();
    m_quotechar = 0;
}

void CTXMLParser::specialBegin()
{
    m_currentspecial.truncate(0);
    m_savstate = m_state;
    m_state = Special;
}

void CTXMLParser::commentBegin()
{
    m_state = Comment;
    m_currentComment.truncate(0);
}

void CTXMLParser::prologBegin()
{
    m_state = Prolog;
    m_ltcount = 1;
    m_currentComment.truncate(0);
}

void CTXMLParser::finishSpecial(char16_t c)
{
    m_state = m_savstate;
    if (m_savstate == Tag) {
        // Records the index the decoded character is about to take, so that the attribute code
        // treats it as text. In cue t="a&quot;b" the decoded quote lands at index 8 and does not
        // end the value. Tags only grow while they are gathered, so the positions are in ascending
        // order, as their readers expect.
        m_tagEscapes.push_back(m_currentTag.size());
        m_currentTag.append(c);
    } else {
        m_current.append(c);
    }
}

void CTXMLParser::finishSpecialIgnoringEscape()
{
    m_state = m_savstate;
    QString &target = m_savstate == Tag ? m_currentTag : m_current;
    target.append(u'&');
    target.append(m_currentspecial);
}

bool CTXMLParser::enterElement()
{
    // Checked before the child is created, so a refused element leaves neither a tree entry nor a
    // line in m_openLines. A true result must later be matched by one leaveElement.
    if (m_depth >= MaxDepth) {
        m_valid = false;
        noteProblem(QStringLiteral("elements nested more than %1 deep").arg(MaxDepth));
        printError(QStringLiteral("Parse Error: elements nested too deeply"));
        return false;
    }
    ++m_depth;
    m_openLines.push_back(m_tagLine);
    return true;
}

void CTXMLParser::leaveElement()
{
    --m_depth;
    if (!m_openLines.empty())
        m_openLines.pop_back();
}

QString CTXMLParser::internedIdent(const QString &ident)
{
    // Shows repeat a few names thousands of times; share one copy of each.
    auto it = m_idents.constFind(ident);
    if (it != m_idents.constEnd())
        return it.value();
    // The cap keeps a text full of different names from growing the table without end; names
    // beyond it work but are not shared.
    if (m_idents.size() < 4096)
        m_idents.insert(ident, ident);
    return ident;
}

CTXMLObject *CTXMLParser::openChild(const QString &ident)
{
    // After the root's close tag no element is open and nothing joins the tree.
    if (m_currentObject == nullptr) {
        // Only noted: m_valid stays true, so the parse goes on and the finished tree is still
        // returned. Callers must cope with the null result.
        noteProblemAtLine(QStringLiteral("an element after the end of the root element"), m_tagLine);
        return nullptr;
    }
    if (!enterElement())
        return nullptr;
    CTXMLObject *child = m_currentObject->addChildWithIdent(internedIdent(ident)).get();
    // Readers that tell what they changed name the element's line.
    if (CTReadNotes::isCollecting())
        CTReadNotes::rememberLineOf(child, m_tagLine);
    return child;
}

void CTXMLParser::tagFinish()
{
    // Remembers the first tag that contains a quote and spans several lines, even if it parses
    // well. noteProblemAtLine uses it as a hint, because a missing closing quote often shows up
    // only at a later tag.
    if (m_quoteSpanLine == 0 && m_tagLine < m_line && m_currentTag.contains(u'\n')
        && (m_currentTag.contains(u'"') || m_currentTag.contains(u'\'')))
        m_quoteSpanLine = m_tagLine;
    if (m_currentTag.startsWith(u'/')) {
        const QStringView name = QStringView(m_currentTag).mid(1);
        if (m_currentObject != nullptr && name == m_currentObject->ident()) {
            // dataBegin empties m_current after each open or close tag, so an element's text is
            // what follows the last tag inside it: "<a>x<b/>y</a>" stores "y" for a.
            m_currentObject->setData(removeEOLFrom(m_current));
            // Closing the root makes m_currentObject null, the mark that no element is open;
            // openChild and the test above both rely on it.
            m_currentObject = m_currentObject->parent();
            leaveElement();
        } else {
            m_valid = false;
            noteProblemAtLine(m_currentObject != nullptr
                                  ? QStringLiteral("the closing tag \u201c%1\u201d does not match the open element "
                                                   "\u201c%2\u201d (opened on line %3)")
                                        .arg(name.toString(), m_currentObject->ident())
                                        .arg(m_openLines.empty() ? 0 : m_openLines.back())
                                  : QStringLiteral("the closing tag \u201c%1\u201d comes after the root element closed")
                                        .arg(name.toString()),
                              m_tagLine);
            printErrorExplanation(
                QStringLiteral("Parse Error: mismatched tag"),
                QStringLiteral("%1 != %2")
                    .arg(name.toString(), m_currentObject != nullptr ? m_currentObject->ident() : QStringLiteral("(null)")));
        }
        dataBegin();
        return;
    }

    // A processing instruction ("<?name ...?>") says nothing about the tree:
    // skip it like a comment.
    if (m_currentTag.startsWith(u'?')) {
        // On the first line tagBegin has not run and m_precomment is not set, so the data state is
        // entered directly. Elsewhere the interrupted state resumes with its text kept.
        if (m_state == Initial)
            dataBegin();
        else
            m_state = m_precomment;
        return;
    }

    // Asked now, because processTagThatIncludesAttributes empties and reuses m_currentTag.
    const bool selfClosing = m_currentTag.endsWith(u'/');
    const CTXMLObject *opened = nullptr;
    if (tagHasAttributes()) {
        processTagThatIncludesAttributes(m_currentTag);
        opened = m_currentObject;
    } else {
        QString tag = m_currentTag;
        if (selfClosing) {
            tag.chop(1);
            while (tag.endsWith(u' '))
                tag.chop(1);
        }
        if (m_roottagged) {
            if (CTXMLObject *child = openChild(cleanTag(tag)))
                m_currentObject = child;
            else
                m_currentObject = nullptr;
        } else {
            m_xroot->setIdent(cleanTag(tag));
            m_roottagged = true;
            m_currentObject = m_xroot.get();
            enterElement();
        }
        opened = m_currentObject;
    }
    // A self-closing tag is opened and closed in one step. Its text stays null unless the tag
    // itself gave a value, as no close tag stores one. A refused element has opened null and skips
    // this, which keeps leaveElement paired with enterElement.
    if (m_valid && selfClosing && opened != nullptr) {
        m_currentObject = opened->parent();
        m_currentTag = m_currentObject != nullptr ? m_currentObject->ident() : emptyText();
        leaveElement();
    }
    dataBegin();
}

bool CTXMLParser::tagHasAttributes() const
{
    // An "=" that came from an entity is text, not the start of a value.
    auto escape = m_tagEscapes.begin();
    for (qsizetype i = 0; i < m_currentTag.size(); ++i) {
        const bool literal = escape != m_tagEscapes.end() && *escape == i;
        if (literal)
            ++escape;
        else if (m_currentTag.at(i) == u'=')
            return true;
    }
    return false;
}

void CTXMLParser::processTagThatIncludesAttributes(const QString &tag)
{
    // tag refers to m_currentTag, which is emptied below and reused to gather names and values, so
    // both the text and its escape positions are taken out first.
    const std::vector<qsizetype> escapes = std::move(m_tagEscapes);
    m_tagEscapes.clear();
    const QString text = tag;
    m_atstate = 0;
    m_currentTag.truncate(0);
    m_currentAttribTagObject = nullptr;
    m_currentAttribTagChild = nullptr;
    auto escape = escapes.begin();
    for (qsizetype i = 0; i < text.size() && m_atstate >= 0 && m_valid; ++i) {
        const bool literal = escape != escapes.end() && *escape == i;
        if (literal)
            ++escape;
        processAttributeTagCharacter(text.at(i).unicode(), literal);
    }
    if (!m_valid)
        return;
    if (!text.endsWith(u'/')) {
        if (!m_roottagged) {
            m_roottagged = true;
            // The element was opened as a child of the root made in the constructor. It is
            // detached and put in that root's place; the local pointer keeps it alive between the
            // two steps.
            if (m_currentAttribTagObject != nullptr) {
                // The element named here becomes the root itself, without a parent.
                const CTXMLObject::Ptr element = m_xroot->childAtIndex(m_xroot->numberOfChildren() - 1);
                m_xroot->removeChild(element);
                element->setParent(nullptr);
                m_xroot = element;
                m_currentAttribTagObject = element.get();
            }
        }
        m_currentTag = m_currentAttribTagObject != nullptr ? m_currentAttribTagObject->ident() : emptyText();
    }
    m_currentObject = m_currentAttribTagObject;
}

void CTXMLParser::processAttributeTagCharacter(char16_t c, bool literal)
{
    // State 0 gathers the element name. An "=" right after it leads to 1 (awaiting the quote) and
    // 2 (inside the element's own value), then -1 ends the loop. A space leads to 3 (attribute
    // name), 4 (awaiting the quote) and 5 (inside the value), then back to 3. So cue id="7" opens
    // cue at the space, adds the attribute child id at "=", and stores "7" at the closing quote.
    switch (m_atstate) {
    case 0: doInitialAttribTagCharacter(c, literal); break;
    case 1:
    case 2: doDataAttribTagCharacter(c, literal); break;
    case 3: doSecondaryAttribTagCharacter(c, literal); break;
    case 4:
    case 5: doSecondaryDataAttribTagCharacter(c, literal); break;
    default: break;
    }
}

void CTXMLParser::doInitialAttribTagCharacter(char16_t c, bool literal)
{
    if (!literal && (c == u'=' || isWhiteSpace(c))) {
        if (c != u'=' && m_currentTag.isEmpty())
            return;
        // This may be null after the root has closed; the later handlers test for that and keep
        // reading the tag without storing anything.
        m_currentAttribTagObject = openChild(m_currentTag);
        m_currentTag.truncate(0);
        m_atstate = c == u'=' ? 1 : 3;
        return;
    }
    m_currentTag.append(c);
}

void CTXMLParser::doDataAttribTagCharacter(char16_t c, bool literal)
{
    if (!literal && (c == u'"' || c == u'\'')) {
        if (m_atstate == 1) {
            m_atstate = 2;
        } else {
            if (m_currentAttribTagObject != nullptr)
                m_currentAttribTagObject->setData(m_currentTag);
            // Ends the loop in processTagThatIncludesAttributes, so whatever follows an element's
            // own value in the tag is ignored.
            m_atstate = -1;
        }
        return;
    }
    if (!literal && isWhiteSpace(c) && m_currentTag.isEmpty())
        return;
    m_currentTag.append(c);
}

void CTXMLParser::doSecondaryAttribTagCharacter(char16_t c, bool literal)
{
    if (!literal && c == u'=') {
        m_currentAttribTagChild = m_currentAttribTagObject != nullptr
                                      ? m_currentAttribTagObject->addAttributeChildWithIdent(internedIdent(m_currentTag)).get()
                                      : nullptr;
        m_currentTag.truncate(0);
        m_atstate = 4;
        return;
    }
    // Spaces are dropped wherever they stand in a name, so both the gap between attributes and the
    // one in id ="7" vanish. A final "/" is gathered here too, but without an "=" it creates
    // nothing.
    if (!literal && isWhiteSpace(c))
        return;
    m_currentTag.append(c);
}

void CTXMLParser::doSecondaryDataAttribTagCharacter(char16_t c, bool literal)
{
    if (!literal && (c == u'"' || c == u'\'')) {
        if (m_atstate == 4) {
            m_atstate = 5;
            m_stringterminator = c;
            return;
        }
        // The other kind of quote falls through and is kept as text, so "it's" keeps its
        // apostrophe.
        if (c == m_stringterminator) {
            if (m_currentAttribTagChild != nullptr)
                m_currentAttribTagChild->setData(m_currentTag);
            m_currentTag.truncate(0);
            m_atstate = 3;
            return;
        }
    } else if (!literal && isWhiteSpace(c) && m_atstate == 5 && m_currentTag.isEmpty()) {
        // Leading spaces of a value are dropped, so " x" is stored as "x"; a space written as a
        // character reference is literal and stays.
        return;
    }
    m_currentTag.append(c);
}

QString CTXMLParser::removeEOLFrom(const QString &text)
{
    qsizetype length = text.size();
    // At most one line end goes, with CR LF or LF CR counting as one: "a\r\n" becomes "a", while
    // "a\n\n" becomes "a\n".
    if (length >= 2) {
        const QChar a = text.at(length - 2);
        const QChar b = text.at(length - 1);
        if ((a == u'\r' && b == u'\n') || (a == u'\n' && b == u'\r'))
            length -= 2;
        else if (isEOL(b.unicode()))
            length -= 1;
    } else if (length == 1 && isEOL(text.at(0).unicode())) {
        length = 0;
    }
    if (length == 0)
        return emptyText();
    return QString(text.constData(), length);
}

QString CTXMLParser::cleanTag(const QString &tag)
{
    // A line end may stand on either side of the slash, so it is removed before and after:
    // "cue\n/" gives "cue".
    QString cleaned = removeEOLFrom(tag);
    if (cleaned.endsWith(u'/')) {
        cleaned.chop(1);
        cleaned = removeEOLFrom(cleaned);
    }
    return cleaned;
}

int CTXMLParser::decodeHexCharacter(char16_t c)
{
    return hexDigitValue(QChar(c));
}

std::optional<char16_t> CTXMLParser::decodeCharacter(QStringView text)
{
    const bool hex = text.startsWith(u'x') || text.startsWith(u'X');
    const QStringView digits = hex ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    char32_t value = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        const bool digit = hex ? ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
                               : (c >= u'0' && c <= u'9');
        if (!digit)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + char32_t(decodeHexCharacter(c));
        // Checked after each digit, so value is at most 0xFFFF before the next multiplication and
        // cannot overflow 32 bits however many digits follow. "65535" passes, and "65536" is
        // refused at its last digit.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char16_t(value);
}

QString CTXMLParser::messageContext() const
{
    // The text gathered so far can be long; the end of it locates the fault.
    if (m_current.size() <= kMessageContextLength)
        return m_current;
    return QStringLiteral("...") + m_current.right(kMessageContextLength);
}

QString CTXMLParser::clipped(const QString &text)
{
    if (text.size() <= kMessageContextLength)
        return text;
    return text.left(kMessageContextLength) + QStringLiteral("...");
}

bool CTXMLParser::admitReport()
{
    // Counts refused messages as well, because parseString reports their number at the end.
    return ++m_reports <= MaxReports;
}

void CTXMLParser::printError(const QString &message)
{
    if (admitReport())
        report(QStringLiteral("%1 -- %2\n").arg(message, messageContext()), 17);
}

void CTXMLParser::printWarning(const QString &message)
{
    if (admitReport())
        report(QStringLiteral("%1 -- %2\n").arg(message, messageContext()), 10);
}

void CTXMLParser::printErrorExplanation(const QString &message, const QString &explanation)
{
    // Both lines below count as one message, so they appear or are suppressed together.
    if (!admitReport())
        return;
    report(QStringLiteral("%1 -- %2\n").arg(message, messageContext()), 1);
    report(QStringLiteral("(%1)").arg(clipped(explanation)), 4);
}

void CTXMLParser::report(const QString &text, int level)
{
    CTLog::reportStatusLevel(text, quint64(level));
}

} // namespace tessaline
