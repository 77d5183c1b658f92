#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaline {

// Turns XML text into a CTXMLObject tree. A character-driven state machine of
// our own, tuned to the text CTXMLObject writes: one element per line,
// attributes on the open tag, the five standard entities and numeric character
// references. It does not validate; it accepts what it can and reports problems
// to the log. Any text is safe to hand it: nesting is limited, messages per
// parse are limited, and work and memory grow linearly with the text.
// Whether the text was well-formed (every tag, quote, comment and element
// closed, nothing after the root) is kept with the first fault and its line,
// for readers that must refuse a damaged file rather than take what parsed.
//
// Owns: the tree it builds (handed out by root()) and its buffers. Touches: the
// log. Threads: one parser serves one text on the thread that made it; parsers
// share nothing.
class CTXMLParser
{
public:
    enum State { Initial = 0, Data = 1, Tag = 2, Special = 3, Comment = 4, Prolog = 5 };

    // Deeper open elements than this stop the parse: no file of ours comes close,
    // and every walk over the tree stays well inside the stack.
    static constexpr int MaxDepth = 1024;
    // Reports beyond this many in one parse are counted, not printed.
    static constexpr int MaxReports = 20;

    CTXMLParser();
    ~CTXMLParser();
    CTXMLParser(const CTXMLParser &) = delete;
    CTXMLParser &operator=(const CTXMLParser &) = delete;

    static std::shared_ptr<CTXMLParser> parser();

    // UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is
    // dropped), or UTF-8 with a few damaged bytes (each becomes a replacement
    // character); else Mac OS Roman. Either fallback is a read note.
    CTXMLObject::Ptr rootWithData(const QByteArray &bytes);
    CTXMLObject::Ptr parseString(const QString &text);
    CTXMLObject::Ptr root() const { return m_xroot; }

    // After a parse: true when the text was well-formed; else the first fault
    // ("a "<" inside the tag that begins on line 3") and the line it shows on.
    bool isWellFormed() const { return m_problem.isNull(); }
    const QString &problem() const { return m_problem; }
    qint64 problemLine() const { return m_problemLine; }

    static bool isEOL(char16_t c) { return c == u'\n' || c == u'\r'; }
    static bool isWhiteSpace(char16_t c) { return c == u'\t' || c == u' '; }
    static QString removeEOLFrom(const QString &text);
    static QString cleanTag(const QString &tag);
    // 0 to 15 for a hexadecimal digit, 0 for anything else.
    static int decodeHexCharacter(char16_t c);
    // The character of a numeric reference (the text after "#"), or nothing when
    // the text is not all digits or names 0, a surrogate or a value beyond 16 bits.
    static std::optional<char16_t> decodeCharacter(QStringView text);
    static QString stringWithMacRomanData(const QByteArray &bytes);

private:
    void processCharacter(char16_t c);
    void doInitialCharacter(char16_t c);
    void doDataCharacter(char16_t c);
    void doTagCharacter(char16_t c);
    void doSpecialCharacter(char16_t c);
    void doCommentCharacter(char16_t c);
    void doPrologCharacter(char16_t c);

    void dataBegin();
    void tagBegin();
    void tagFinish();
    void specialBegin();
    void commentBegin();
    void prologBegin();
    void finishSpecial(char16_t c);
    void finishSpecialIgnoringEscape();

    bool tagHasAttributes() const;
    void processTagThatIncludesAttributes(const QString &tag);
    void processAttributeTagCharacter(char16_t c, bool literal);
    void doInitialAttribTagCharacter(char16_t c, bool literal);
    void doDataAttribTagCharacter(char16_t c, bool literal);
    void doSecondaryAttribTagCharacter(char16_t c, bool literal);
    void doSecondaryDataAttribTagCharacter(char16_t c, bool literal);

    CTXMLObject *openChild(const QString &ident);
    bool enterElement();
    void leaveElement();
    // Keeps the first fault of the text, at a line.
    void noteProblemAtLine(const QString &what, qint64 line);
    void noteProblem(const QString &what) { noteProblemAtLine(what, m_line); }
    void noteUnfinishedEnd();
    QString internedIdent(const QString &ident);

    void printError(const QString &message);
    void printWarning(const QString &message);
    void printErrorExplanation(const QString &message, const QString &explanation);
    bool admitReport();
    void report(const QString &text, int level);
    QString messageContext() const;
    static QString clipped(const QString &text);

    int m_state = Initial;
    int m_savstate = Initial;
    int m_precomment = Initial;
    qint64 m_ltcount = 0;
    bool m_valid = true;
    QString m_current;
    QString m_currentspecial;
    QString m_currentTag;
    // Positions in m_currentTag of characters that came from entities: the
    // attribute machine reads them as plain text, never as quotes or blanks.
    std::vector<qsizetype> m_tagEscapes;
    QString m_currentComment;
    CTXMLObject *m_currentObject = nullptr;
    CTXMLObject::Ptr m_xroot;
    int m_atstate = 0;
    CTXMLObject *m_currentAttribTagObject = nullptr;
    CTXMLObject *m_currentAttribTagChild = nullptr;
    bool m_roottagged = false;
    char16_t m_stringterminator = 0;
    char16_t m_quotechar = 0;
    int m_depth = 0;
    // Line of the character being read, of the tag being read and of each
    // open element (outermost first).
    qint64 m_line = 1;
    qint64 m_tagLine = 1;
    std::vector<qint64> m_openLines;
    QString m_problem;
    qint64 m_problemLine = 0;
    // The first tag whose quoted text ran over a line end.
    qint64 m_quoteSpanLine = 0;
    int m_reports = 0;
    QHash<QString, QString> m_idents;
};

} // namespace tessaline
