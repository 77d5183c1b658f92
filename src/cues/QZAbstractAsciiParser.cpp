/*
 * Reads a cue text line by line and turns each line into calls on hooks, which accept everything
 * by default. feedString gathers characters into tokens, a line end hands them to processLine, and
 * that picks a handler by the first token or, for lines under a record, by m_state. processString
 * runs the whole text and then reports skipped records, a missing ENDDATA or a stop. A hook that
 * returns false stops the parse, except under CHAN and PATCH, where it only causes a warning.
 */
#include "cues/QZAbstractAsciiParser.h"

#include "cues/AsciiTextDecoding.h"
#include "foundation/CTReadNotes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessaline {

namespace {

constexpr QChar kComment = u'!';
// Keywords are compared on their first ten characters, so anything after the tenth is ignored.
constexpr qsizetype kKeywordLength = 10;
constexpr qsizetype kTokenCapacity = 8;

// A colon and a full stop are not in this list, so "3:0" and "5.2" stay single tokens, while
// "5@50" and "5/50" each become two. It is constexpr because the token table below is computed
// from it.
constexpr bool isDelimiterCode(char16_t c)
{
    switch (c) {
    case u'\t':
    case u' ':
    case u',':
    case u'/':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'@':
        return true;
    default:
        return false;
    }
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Control characters are refused; every printable letter is kept, since
// texts are written in any language (UTF-8 surrogates pass as pairs).
bool isValidCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Refuses the codes below 32 except the tab, and those from 127 to 159.
    return u == u'\t' || (u >= 32 && u <= 126) || u >= 0xA0;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Also true for a token with two marks, so a caller that wants only the single mark has to test
// for the double one as well.
bool startsWithMaker(const QString &token)
{
    return token.startsWith(u'$');
}

bool startsWithMakerSecondary(const QString &token)
{
    return token.startsWith(QLatin1String("$$"));
}

// Characters that only ever extend the current token: valid, and neither a
// delimiter, a comment mark nor a line end.
constexpr std::array<bool, 128> kTokenCharacters = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 33; c <= 126; ++c)
        table[c] = !isDelimiterCode(c) && c != kComment.unicode();
    return table;
}();

// False for everything outside ASCII, which sends those letters through processCharacter, where
// the line is flagged as holding wide characters.
bool isTokenCharacter(QChar c)
{
    return c.unicode() < 128 && kTokenCharacters[c.unicode()];
}

// Keywords are matched on the cut token, case-insensitively; the length and
// first letter are checked before the full comparison.
enum class Keyword { None, Clear, Console, Enddata, Ident, Manufacturer, Patch, Set, Cue, Group, Sub,
                     Chan, Text, Up, Down, Part, Followon, Link };

struct KeywordName
{
    QLatin1StringView name;
    Keyword keyword;
};

// Names are written in lower case and no longer than the cut token. "MANUFACTURER" has twelve
// letters and arrives as "MANUFACTUR", so its entry ends there too; a full spelling here would
// never match.
constexpr KeywordName kKeywords[] = {
    {QLatin1StringView("clear"), Keyword::Clear},       {QLatin1StringView("console"), Keyword::Console},
    {QLatin1StringView("enddata"), Keyword::Enddata},   {QLatin1StringView("ident"), Keyword::Ident},
    {QLatin1StringView("manufactur"), Keyword::Manufacturer}, {QLatin1StringView("patch"), Keyword::Patch},
    {QLatin1StringView("set"), Keyword::Set},           {QLatin1StringView("cue"), Keyword::Cue},
    {QLatin1StringView("group"), Keyword::Group},       {QLatin1StringView("sub"), Keyword::Sub},
    {QLatin1StringView("chan"), Keyword::Chan},         {QLatin1StringView("text"), Keyword::Text},
    {QLatin1StringView("up"), Keyword::Up},             {QLatin1StringView("down"), Keyword::Down},
    {QLatin1StringView("part"), Keyword::Part},         {QLatin1StringView("followon"), Keyword::Followon},
    {QLatin1StringView("link"), Keyword::Link},
};

Keyword keywordOf(QStringView cut)
{
    if (cut.isEmpty())
        return Keyword::None;
    const char16_t first = cut.front().toLower().unicode();
    for (const KeywordName &k : kKeywords) {
        // The sizes must be equal, so "CUES" is not taken for "CUE".
        if (k.name.size() == cut.size() && char16_t(k.name.front().unicode()) == first
            && cut.compare(k.name, Qt::CaseInsensitive) == 0)
            return k.keyword;
    }
    return Keyword::None;
}

} // namespace

QZAbstractAsciiParser::QZAbstractAsciiParser() = default;
QZAbstractAsciiParser::~QZAbstractAsciiParser() = default;

bool QZAbstractAsciiParser::isDelimiter(QChar c)
{
    return isDelimiterCode(c.unicode());
}

bool QZAbstractAsciiParser::parseData(const QByteArray &data)
{
    bool utf8 = true;
    const QString text = asciiTextWithData(data, &utf8);
    // This text starts with none of the prefixes that addMessage passes on, so it goes to
    // m_message alone. The decoder has already made the read note.
    if (!utf8)
        addMessage(QString::fromLatin1(kNotUtf8Note));
    return processString(text);
}

// Splits the text into tokens and runs each line as soon as it ends. A last line without a line
// end is closed here as well, so no half line is carried over to a later call.
bool QZAbstractAsciiParser::feedString(const QString &text)
{
    bool ok = true;
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    const QChar *lineStart = p;
    while (p < end) {
        // A run of token characters is taken whole; everything else goes
        // through processCharacter one by one.
        if (isTokenCharacter(*p) && m_cstring != kComment) {
            // In "5@50" followed by a line end, both numbers are cut straight from the text. A run
            // that stops at the end of the text or before a wide letter goes to m_cstring instead,
            // since more of the same token may follow, as with the last letter of "Café".
            const QChar *run = p + 1;
            while (run < end && isTokenCharacter(*run))
                ++run;
            // A run that the next character ends is a whole token.
            if (m_cstring.isEmpty() && run < end && (isDelimiter(*run) || isLineEnd(*run) || *run == kComment))
                m_tokens.append(tokenWithText(p, run - p));
            else
                m_cstring.append(p, run - p);
            if (!m_startedline)
                beginLine();
            // This path does not go through processCharacter, so it clears the flag itself.
            // Otherwise the LF in "CR, A, LF" would pass for the second half of a CR LF pair and
            // not be counted.
            m_afterCR = false;
            p = run;
            continue;
        }
        const bool lineEnd = isLineEnd(*p);
        // Set before the line end is processed, because that is when the handlers run and
        // textAfterTokens cuts labels out of the line. It is a view into the caller's text, so it
        // is emptied again right after.
        if (lineEnd)
            m_lineText = QStringView(lineStart, p);
        ok = processCharacter(*p++);
        if (lineEnd) {
            lineStart = p;
            m_lineText = QStringView();
        }
        // ENDDATA ends the reading, and whatever follows it in the text is not looked at.
        if (!ok || m_state == kStateEnded)
            break;
    }
    // The last line without its line end is still an ordinary line: an empty
    // or comment token is not added, and its result counts.
    if (ok && m_state != kStateEnded && m_startedline) {
        m_lineText = QStringView(lineStart, end);
        // A made-up line end runs the last line through the same steps as the others.
        ok = processCharacter(u'\n');
    }
    m_lineText = QStringView();
    return ok;
}

bool QZAbstractAsciiParser::processString(const QString &text)
{
    const bool ok = feedString(text);
    // Told before the outcome is decided, so the totals appear for a complete, an unfinished and a
    // stopped text alike.
    tellSkippedRecords();
    // The text ran out without ENDDATA. finishUnfinished decides whether what was read still
    // counts, and only then does the final cleanup run.
    if (ok && m_state != kStateEnded) {
        addMessage(QStringLiteral("ER 0100 unexpected termination: ENDDATA missing"));
        const bool finished = finishUnfinished();
        if (finished)
            doFinalCleanup();
        return finished;
    }
    if (!ok) {
        // Never report a stopped parse as complete.
        addMessage(QStringLiteral("ER 0200 processing stopped"));
        // Takes the place of doFinalCleanup, which is not called for a stopped parse.
        parseStopped();
        return false;
    }
    addMessage(QStringLiteral("0000 processing complete"));
    doFinalCleanup();
    return true;
}

// Takes one character and changes the token, the comment state or the line. It returns false only
// when processLine does, so a character that is refused never stops the parse.
bool QZAbstractAsciiParser::processCharacter(QChar c)
{
    // CR LF ends one line; a CR alone (older Mac files) ends one too.
    const bool afterCR = std::exchange(m_afterCR, c == u'\r');
    if (isLineEnd(c)) {
        // In a CR LF pair the CR counts and the LF after it does not; two LF in a row count as two
        // line ends.
        if (c == u'\r' || !afterCR)
            ++m_lineEnds;
        // An empty line, or the LF of a CR LF pair, has nothing to process. A line with only a
        // comment does go on, since endLine must clear the comment mark.
        if (m_cstring.isEmpty() && m_tokens.isEmpty())
            return true;
        if (!m_cstring.isEmpty() && m_cstring != kComment)
            addTokenWithCurrentString();
        if (!processLine())
            return false;
        endLine();
        return true;
    }
    // Inside a comment everything up to the line end is dropped, before the check for invalid
    // characters, so a comment causes no messages.
    if (m_cstring == kComment)
        return true;
    if (!isValidCharacter(c)) {
        addMessage(QStringLiteral("Invalid Character (ignored)"));
        return true;
    }
    if (c.unicode() > 126)
        m_lineHasWide = true;
    // Several delimiters in a row give no empty tokens. They do not begin a line either, so a line
    // of blanks is not counted in m_line.
    if (isDelimiter(c)) {
        if (!m_cstring.isEmpty())
            addTokenWithCurrentString();
        return true;
    }
    if (c == kComment) {
        // The comment ends the token it touches: "5@50!x" keeps its 50.
        if (!m_cstring.isEmpty())
            addTokenWithCurrentString();
        // A current string of just the mark means that the rest of the line is a comment. No token
        // can look like that, because the mark never gets into one.
        m_cstring = kComment;
    } else {
        m_cstring.append(c);
    }
    if (!m_startedline)
        beginLine();
    return true;
}

// Keeps two numbers: m_line counts only lines with content, while m_fileLine is the position in
// the file. With two empty lines before the first record, m_line goes up by one and m_fileLine is
// 3.
void QZAbstractAsciiParser::beginLine()
{
    m_startedline = true;
    ++m_line;
    m_fileLine = m_lineEnds + 1;
}

// Makes a token in a string left over from an earlier line where possible. The spare is moved out
// of the list, so that the list holds no second reference that would make it count as shared.
QString QZAbstractAsciiParser::tokenWithText(const QChar *text, qsizetype size)
{
    QString token;
    if (!m_spareTokens.empty()) {
        token = std::move(m_spareTokens.back());
        m_spareTokens.pop_back();
    }
    // A string a hook kept a copy of, or too short, is not written into.
    if (!token.isDetached() || token.capacity() < size) {
        // Room for any channel number or level, so the string serves again.
        token = QString();
        token.reserve(std::max(size, kTokenCapacity));
    }
    // The capacity is large enough by now, so this does not allocate, and the copy below
    // overwrites every character.
    token.resize(size);
    std::copy_n(text, size, token.data());
    return token;
}

// Clears what belongs to one line, so the next starts without tokens, comment state or wide flag.
// The strings must go to the spares before the list is cleared, and kSpareTokens limits how many
// are kept.
void QZAbstractAsciiParser::endLine()
{
    m_cstring.clear();
    // The token strings serve the next lines, which saves an allocation per token.
    for (QString &token : m_tokens) {
        if (m_spareTokens.size() >= kSpareTokens)
            break;
        m_spareTokens.push_back(std::move(token));
    }
    m_tokens.clear();
    m_startedline = false;
    m_lineHasWide = false;
    // Called last, when the line's tokens are already gone.
    finishProcessingLine();
}

void QZAbstractAsciiParser::addTokenWithCurrentString()
{
    m_tokens.append(std::exchange(m_cstring, QString()));
}

QString QZAbstractAsciiParser::tokenStringForText() const
{
    return textAfterTokens(1);
}

// Returns the line's text after the first count tokens, or a null string when there are no further
// tokens.
QString QZAbstractAsciiParser::textAfterTokens(qsizetype count) const
{
    if (count < 1 || m_tokens.size() <= count)
        return QString();
    // Without the line at hand the tokens are joined by single spaces, which loses the original
    // delimiters.
    if (m_lineText.isNull())
        return m_tokens.mid(count).join(u' ');
    // Labels such as "12/1/1 Choral entrance" or "Scene 1, 2" keep every
    // delimiter: the text is cut from the line, not rebuilt from tokens.
    // Every token before it is followed by one delimiter.
    QStringView rest = m_lineText;
    // For "TEXT 12/1/1 Choral" and a count of 1, the loop passes TEXT and one space and stops at
    // 5, which leaves "12/1/1 Choral". Joining the tokens would give "12 1 1 Choral".
    qsizetype i = 0;
    for (qsizetype token = 0; token < count; ++token) {
        while (i < rest.size() && (token == 0 ? isBlank(rest[i]) : isDelimiter(rest[i])))
            ++i;
        while (i < rest.size() && !isDelimiter(rest[i]))
            ++i;
        if (i < rest.size())
            ++i;
    }
    rest = rest.mid(i);
    // Only blanks are trimmed, so "TEXT /A" keeps its slash.
    while (!rest.isEmpty() && isBlank(rest.front()))
        rest = rest.mid(1);
    while (!rest.isEmpty() && isBlank(rest.back()))
        rest.chop(1);
    if (rest.isEmpty())
        return m_tokens.mid(count).join(u' ');
    return rest.toString();
}

// Numbers and keywords are plain ASCII, so wide letters are taken out of the tokens and the line
// is still read. However many go, the line gets one message.
void QZAbstractAsciiParser::dropWideCharactersOutsideText()
{
    bool dropped = false;
    for (QString &token : m_tokens) {
        const auto before = token.size();
        token.removeIf([](QChar c) { return c.unicode() > 126; });
        dropped = dropped || token.size() != before;
    }
    // A token made only of wide letters is now empty. Removing it moves the later tokens up, so
    // "CHAN 5 é 50" is read as "CHAN 5 50".
    m_tokens.removeAll(QString());
    if (dropped)
        addMessage(QStringLiteral("Invalid Character (ignored)"));
}

// Every message goes into m_message, but only those that begin with one of the three prefixes
// below also become read notes. The start of a message text therefore decides who gets to see it.
void QZAbstractAsciiParser::addMessage(const QString &text)
{
    m_message += QStringLiteral("line ") + lineNumberString() + QStringLiteral(": ") + text + u'\n';
    // What was ignored, or where the text ended early, is told to whoever reads the file.
    if (text.startsWith(QLatin1String("Warning")) || text.startsWith(QLatin1String("Error"))
        || text.startsWith(QLatin1String("ER ")))
        CTReadNotes::note(text, m_fileLine);
}

void QZAbstractAsciiParser::skipRecord(const QString &keyword)
{
    // A keyword is a word; a file full of long ones names each by its start,
    // and counts each by it too.
    constexpr qsizetype kShownLength = 32;
    const QStringView shown = QStringView(keyword).left(kShownLength);
    const QString folded = shown.toString().toCaseFolded();
    // Keywords that differ only in case count as one kind, shown in the spelling met first.
    if (const auto known = m_skippedIndex.constFind(folded); known != m_skippedIndex.cend()) {
        ++m_skipped[*known].count;
        return;
    }
    // Once kSkippedKinds different keywords are listed, further ones share a single count, so the
    // list cannot grow with the file.
    if (m_skipped.size() == kSkippedKinds) {
        ++m_skippedOther;
        return;
    }
    // The size before the append is the index of the new entry, so these two lines must stay in
    // this order.
    m_skippedIndex.insert(folded, m_skipped.size());
    m_skipped.append({shown.toString(), 1});
}

void QZAbstractAsciiParser::tellSkippedRecords()
{
    const auto tell = [this](const QString &text) {
        // Counts over the whole text: no line of their own.
        m_message += text + u'\n';
        CTReadNotes::note(text, 0);
    };
    m_skippedIndex.clear();
    // The exchange empties the list, so a later text starts its counts afresh. Keyword and noun
    // are filled in by one arg call, because a keyword from the file may itself contain something
    // like "%3", which a separate call would replace.
    for (const SkippedKind &kind : std::exchange(m_skipped, {}))
        tell(QStringLiteral("%1 %2 %3 not read")
                 .arg(kind.count)
                 .arg(kind.keyword, kind.count == 1 ? QLatin1String("record") : QLatin1String("records")));
    if (m_skippedOther > 0)
        tell(QStringLiteral("%1 records of other kinds not read").arg(std::exchange(m_skippedOther, 0)));
}

QStringView QZAbstractAsciiParser::keywordToken() const
{
    if (m_tokens.isEmpty())
        return QStringView();
    return QStringView(m_tokens.first()).left(kKeywordLength);
}

// Sorts one line. Maker records with a single mark come first, then basic maker lines, then the
// primary keywords, which are tried in any state and so end the record before them. Only what is
// left is read as a line of the current record.
bool QZAbstractAsciiParser::processLine()
{
    if (m_tokens.isEmpty())
        return true;
    // Texts (TEXT and the maker's own text lines) keep their letters.
    const Keyword first = keywordOf(keywordToken());
    // Console and maker names are texts as well, so they keep their wide letters like TEXT does.
    const bool text = first == Keyword::Text || first == Keyword::Console || first == Keyword::Manufacturer;
    if (m_lineHasWide && !text && !startsWithMaker(m_tokens.first())) {
        dropWideCharactersOutsideText();
        if (m_tokens.isEmpty())
            return true;
    }
    // Taken only now, since dropping wide characters can remove tokens from the list.
    const QString &t0 = m_tokens.first();
    if (startsWithMaker(t0) && !startsWithMakerSecondary(t0))
        return keywordMfgPrimary();
    // A recognised basic line is accepted in any state, also before the first record. One that is
    // not recognised matches no keyword below and is judged by the state.
    if (startsWithMakerSecondary(t0) && recognizedMfgBasic())
        return keywordMfgBasic();

    switch (keywordOf(keywordToken())) {
    case Keyword::Clear:
        return keywordClear();
    case Keyword::Console:
        return keywordConsole();
    case Keyword::Enddata:
        // feedString sees this state after the line and stops reading.
        m_state = kStateEnded;
        return true;
    case Keyword::Ident:
        return keywordIdent();
    case Keyword::Manufacturer:
        return keywordManufacturer();
    case Keyword::Patch:
        return keywordPatch();
    case Keyword::Set:
        return keywordSet();
    case Keyword::Cue:
        return keywordCue();
    case Keyword::Group:
        return keywordGroup();
    case Keyword::Sub:
        return keywordSub();
    default:
        break;
    }

    switch (m_state) {
    case kStateCue:
        return keywordCueSecondary();
    case kStateGroup:
        return keywordGroupSecondary();
    case kStateSub:
        return keywordSubSecondary();
    // The record itself was counted when it was skipped, so its lines are dropped without a
    // message.
    case kStateIgnoredRecord:
        return true;
    default:
        // Every state numbered from kStateMfgPrimary up belongs to a maker record, so a state for
        // something else that falls through to here must have a lower number.
        if (m_state >= kStateMfgPrimary)
            return keywordMfgSecondary();
        // Another maker's line before any record.
        if (startsWithMakerSecondary(t0))
            skipRecord(t0);
        return true;
    }
}

// ---- primary records ----

bool QZAbstractAsciiParser::keywordClear()
{
    const auto n = m_tokens.size();
    if (n != 2 && n != 3) {
        addMessage(QStringLiteral("Warning:  Bad CLEAR (ignored)"));
        return true;
    }
    // A missing page is passed as an empty string, and the hook's answer decides whether the parse
    // goes on.
    return doClearItemPage(m_tokens[1], n == 3 ? m_tokens[2] : QStringLiteral(""));
}

// Console and maker names are texts: "Console Model 9" names one console.
bool QZAbstractAsciiParser::keywordConsole()
{
    if (m_tokens.size() < 2) {
        addMessage(QStringLiteral("Warning:  Bad CONSOLE (ignored)"));
        return true;
    }
    setConsole(tokenStringForText());
    return true;
}

bool QZAbstractAsciiParser::keywordIdent()
{
    // Both spellings arrive as one token, as neither the colon nor the full stop is a delimiter.
    if (m_tokens.size() == 2 && (m_tokens[1] == QLatin1String("3:0") || m_tokens[1] == QLatin1String("3.0")))
        return true;
    // Another version of the format: stop, and say why.
    addMessage(QStringLiteral("Error:  Bad IDENT, only 3:0 is read (processing stopped)"));
    return false;
}

bool QZAbstractAsciiParser::keywordManufacturer()
{
    if (m_tokens.size() < 2) {
        addMessage(QStringLiteral("Warning:  Bad MANUFACTURER (ignored)"));
        return true;
    }
    setManufacturer(tokenStringForText());
    return true;
}

bool QZAbstractAsciiParser::keywordPatch()
{
    const auto n = m_tokens.size();
    // The tokens after the page are read in threes. "PATCH 1 5<10@100 6<11@50" has 8 tokens, so i
    // takes the values 2 and 5. With 7 tokens the second group would be incomplete and is left
    // unread.
    bool ok = n >= 5;
    for (qsizetype i = 2; ok && i + 2 < n; i += 3)
        ok = doPatchPageChannelDimmerLevel(m_tokens[1], m_tokens[i], m_tokens[i + 1], m_tokens[i + 2]);
    if (!ok)
        addMessage(QStringLiteral("Warning:  Bad PATCH (ignored)"));
    // A refused group ends the loop and brings a warning, but the groups before it have already
    // gone to the hook and the parse continues.
    return true;
}

bool QZAbstractAsciiParser::keywordSet()
{
    // Another maker's setting: not ours to read, and no fault of the file.
    if (m_tokens.size() >= 2 && startsWithMaker(m_tokens[1])) {
        // Keyword and setting together name the skipped kind, so each maker setting gets its own
        // count.
        skipRecord(m_tokens[0] + u' ' + m_tokens[1]);
        return true;
    }
    if (m_tokens.size() != 3) {
        addMessage(QStringLiteral("Warning:  Bad SET (ignored)"));
        return true;
    }
    return doSetItemValue(m_tokens[1], m_tokens[2]);
}

// CUE, GROUP and SUB: "<keyword> number [page]". A bad one still enters its
// context (with no record), so that the lines under it never land on the
// record before it.
bool QZAbstractAsciiParser::keywordRecordWith(Context context)
{
    using Setter = void (QZAbstractAsciiParser::*)(const QString &);
    struct Record
    {
        int state;
        Setter setPage;
        Setter setNumber;
        const char *keyword;
    };
    // Indexed by the value of Context, so the rows must stay in the order of its values. The page
    // setter runs before the number setter, so the page is already set when the number arrives.
    static constexpr Record kRecords[] = {
        {kStateCue, &QZAbstractAsciiParser::setCuePage, &QZAbstractAsciiParser::setCue, "CUE"},
        {kStateGroup, &QZAbstractAsciiParser::setGroupPage, &QZAbstractAsciiParser::setGroup, "GROUP"},
        {kStateSub, &QZAbstractAsciiParser::setSubPage, &QZAbstractAsciiParser::setSub, "SUB"},
    };
    const Record &record = kRecords[int(context)];
    const auto n = m_tokens.size();
    const bool bad = n != 2 && n != 3;
    m_state = record.state;
    // A part belongs to one record, so a new record starts without one.
    m_part = QString();
    (this->*record.setPage)(n == 3 ? m_tokens[2] : QStringLiteral(""));
    (this->*record.setNumber)(bad ? QStringLiteral("") : m_tokens[1]);
    if (bad)
        addMessage(QStringLiteral("Warning:  Bad %1 (ignored)").arg(QLatin1String(record.keyword)));
    return true;
}

bool QZAbstractAsciiParser::keywordCue()
{
    return keywordRecordWith(Context::Cue);
}

bool QZAbstractAsciiParser::keywordGroup()
{
    return keywordRecordWith(Context::Group);
}

bool QZAbstractAsciiParser::keywordSub()
{
    return keywordRecordWith(Context::Sub);
}

// ---- secondary records ----

bool QZAbstractAsciiParser::keywordSecondaryWith(Context context)
{
    const QString &record = context == Context::Cue ? m_cue : context == Context::Group ? m_group : m_sub;
    // The number is empty after a bad record line, and the lines under it are then dropped without
    // further warnings.
    if (record.isEmpty())
        return true;
    if (startsWithMakerSecondary(m_tokens.first()))
        return keywordMfgWith(context);

    const QStringView k = keywordToken();
    const Keyword keyword = keywordOf(k);
    if (keyword == Keyword::Chan)
        return keywordChanWith(context);
    if (keyword == Keyword::Text)
        return keywordTextWith(context);
    // Not every record takes every keyword: a group has no UP or DOWN, a sub has no PART, and
    // FOLLOWON and LINK belong to cues alone. "UP 5" under a GROUP therefore ends at the warning
    // below.
    if (context != Context::Group) {
        if (keyword == Keyword::Up)
            return keywordUpDownWith(context, true);
        if (keyword == Keyword::Down)
            return keywordUpDownWith(context, false);
    }
    if (context != Context::Sub && keyword == Keyword::Part)
        return context == Context::Cue ? keywordPartForCue() : keywordPartForGroup();
    if (context == Context::Cue) {
        if (keyword == Keyword::Followon)
            return keywordFollowonForCue();
        if (keyword == Keyword::Link)
            return keywordLinkForCue();
    }
    addMessage(QStringLiteral("Warning: (ignored) unknown or out of place ") + k.toString());
    return true;
}

bool QZAbstractAsciiParser::keywordCueSecondary()
{
    return keywordSecondaryWith(Context::Cue);
}

bool QZAbstractAsciiParser::keywordGroupSecondary()
{
    return keywordSecondaryWith(Context::Group);
}

bool QZAbstractAsciiParser::keywordSubSecondary()
{
    return keywordSecondaryWith(Context::Sub);
}

bool QZAbstractAsciiParser::keywordChanWith(Context context)
{
    const auto n = m_tokens.size();
    // Channels and levels come in pairs after the keyword. "CHAN 1@50 2@75" has 5 tokens, so i
    // takes the values 1 and 3, and a channel at the end without a level is left unread.
    bool ok = n >= 3;
    for (qsizetype i = 1; ok && i + 1 < n; i += 2) {
        const QString &channel = m_tokens[i];
        const QString &level = m_tokens[i + 1];
        switch (context) {
        case Context::Cue:
            ok = doChannelForCuePageChannelLevel(m_cue, m_cuepage, channel, level);
            break;
        case Context::Group:
            ok = doChannelForGroupPageChannelLevel(m_group, m_grouppage, channel, level);
            break;
        case Context::Sub:
            ok = doChannelForSubPageChannelLevel(m_sub, m_subpage, channel, level);
            break;
        }
    }
    // The first pair the hook refuses ends the loop. Pairs before it stay applied, and the parse
    // goes on with the next line.
    if (!ok)
        addMessage(QStringLiteral("Warning:  bad CHAN (ignored)"));
    return true;
}

bool QZAbstractAsciiParser::keywordChanForCue()
{
    return keywordChanWith(Context::Cue);
}

bool QZAbstractAsciiParser::keywordChanForGroup()
{
    return keywordChanWith(Context::Group);
}

bool QZAbstractAsciiParser::keywordChanForSub()
{
    return keywordChanWith(Context::Sub);
}

bool QZAbstractAsciiParser::keywordUpDownWith(Context context, bool up)
{
    // Takes a time and, as an optional third token, a delay, which is passed as an empty string
    // when missing.
    const auto n = m_tokens.size();
    if (n != 2 && n != 3) {
        addMessage(up ? QStringLiteral("Warning:  bad UP (ignored)") : QStringLiteral("Warning:  bad DOWN (ignored)"));
        return true;
    }
    const QString delay = n == 3 ? m_tokens[2] : QStringLiteral("");
    if (context == Context::Cue)
        return up ? doUpForCuePageTimeDelay(m_cue, m_cuepage, m_tokens[1], delay)
                  : doDownForCuePageTimeDelay(m_cue, m_cuepage, m_tokens[1], delay);
    // Only cues and subs come here from keywordSecondaryWith, so what is not a cue is a sub.
    return up ? doUpForSubPageTimeDelay(m_sub, m_subpage, m_tokens[1], delay)
              : doDownForSubPageTimeDelay(m_sub, m_subpage, m_tokens[1], delay);
}

bool QZAbstractAsciiParser::keywordDownForCue()
{
    return keywordUpDownWith(Context::Cue, false);
}

bool QZAbstractAsciiParser::keywordDownForSub()
{
    return keywordUpDownWith(Context::Sub, false);
}

bool QZAbstractAsciiParser::keywordUpForCue()
{
    return keywordUpDownWith(Context::Cue, true);
}

bool QZAbstractAsciiParser::keywordUpForSub()
{
    return keywordUpDownWith(Context::Sub, true);
}

// A keyword that takes exactly one value; otherwise the warning, and the line is ignored.
bool QZAbstractAsciiParser::hasOneValue(const char *keyword)
{
    if (m_tokens.size() == 2)
        return true;
    addMessage(QStringLiteral("Warning:  bad %1 (ignored)").arg(QLatin1String(keyword)));
    return false;
}

bool QZAbstractAsciiParser::keywordFollowonForCue()
{
    // Returning true skips just this line; false would stop the whole parse.
    if (!hasOneValue("FOLLOWON"))
        return true;
    return doFollowonForCuePageTime(m_cue, m_cuepage, m_tokens[1]);
}

bool QZAbstractAsciiParser::keywordLinkForCue()
{
    if (!hasOneValue("LINK"))
        return true;
    return doLinkForCuePageLink(m_cue, m_cuepage, m_tokens[1]);
}

bool QZAbstractAsciiParser::keywordPartForCue()
{
    if (!hasOneValue("PART"))
        return true;
    return doPartForCuePagePart(m_cue, m_cuepage, m_tokens[1]);
}

bool QZAbstractAsciiParser::keywordPartForGroup()
{
    if (!hasOneValue("PART"))
        return true;
    return doPartForGroupPagePart(m_group, m_grouppage, m_tokens[1]);
}

bool QZAbstractAsciiParser::keywordTextWith(Context context)
{
    if (m_tokens.size() < 2) {
        addMessage(QStringLiteral("Warning:  bad TEXT (ignored)"));
        return true;
    }
    // Cut from the line rather than joined from tokens, so commas and slashes in a label survive.
    const QString text = tokenStringForText();
    switch (context) {
    case Context::Cue:
        return doTextForCuePageText(m_cue, m_cuepage, text);
    case Context::Group:
        return doTextForGroupPageText(m_group, m_grouppage, text);
    case Context::Sub:
        return doTextForSubPageText(m_sub, m_subpage, text);
    }
    return true;
}

bool QZAbstractAsciiParser::keywordTextForCue()
{
    return keywordTextWith(Context::Cue);
}

bool QZAbstractAsciiParser::keywordTextForGroup()
{
    return keywordTextWith(Context::Group);
}

bool QZAbstractAsciiParser::keywordTextForSub()
{
    return keywordTextWith(Context::Sub);
}

// ---- maker extensions ----

bool QZAbstractAsciiParser::keywordMfgWith(Context context)
{
    // A basic line is not tied to a record, so its hook gets neither number nor page.
    if (recognizedMfgBasic())
        return doMfgBasic();
    if (!recognizedMfgSecondary()) {
        // Counted by its first token, so many lines of one unknown kind give a single total at the
        // end.
        skipRecord(m_tokens.first());
        return true;
    }
    switch (context) {
    case Context::Cue:
        return doMfgSecondaryForCuePage(m_cue, m_cuepage);
    case Context::Group:
        return doMfgSecondaryForGroupPage(m_group, m_grouppage);
    case Context::Sub:
        return doMfgSecondaryForSubPage(m_sub, m_subpage);
    }
    return true;
}

bool QZAbstractAsciiParser::keywordMfgForCue()
{
    return keywordMfgWith(Context::Cue);
}

bool QZAbstractAsciiParser::keywordMfgForGroup()
{
    return keywordMfgWith(Context::Group);
}

bool QZAbstractAsciiParser::keywordMfgForSub()
{
    return keywordMfgWith(Context::Sub);
}

bool QZAbstractAsciiParser::keywordMfgBasic()
{
    return doMfgBasic();
}

bool QZAbstractAsciiParser::keywordMfgPrimary()
{
    // Another maker's record (a chaser, an effect, a palette): it and every
    // line under it are skipped up to the next primary keyword, so none of
    // its texts or levels lands on the record before it.
    if (!recognizedMfgPrimary()) {
        skipRecord(m_tokens.first());
        // Without this state the lines that follow would still be read under the record before,
        // whose number and page remain set.
        m_state = kStateIgnoredRecord;
        m_part = QString();
        return true;
    }
    // Set before the hook runs, so a state that the hook chooses for its own record is not
    // overwritten.
    m_state = kStateMfgPrimary;
    return doMfgPrimary();
}

bool QZAbstractAsciiParser::keywordMfgSecondary()
{
    if (recognizedMfgSecondary())
        return doMfgSecondary();
    skipRecord(m_tokens.first());
    return true;
}

// ---- hooks: the reader alone accepts everything and applies nothing ----

bool QZAbstractAsciiParser::doClearItemPage(const QString &, const QString &)
{
    // In this and the hooks below, true means that the line was accepted. For CLEAR, false would
    // stop the parse.
    return true;
}

bool QZAbstractAsciiParser::doSetItemValue(const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doPatchPageChannelDimmerLevel(const QString &, const QString &, const QString &,
                                                          const QString &)
{
    // Here, and in the three CHAN hooks below, false only brings the warning for a bad line.
    return true;
}

bool QZAbstractAsciiParser::doChannelForCuePageChannelLevel(const QString &, const QString &, const QString &,
                                                            const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doChannelForGroupPageChannelLevel(const QString &, const QString &, const QString &,
                                                              const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doChannelForSubPageChannelLevel(const QString &, const QString &, const QString &,
                                                            const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doUpForCuePageTimeDelay(const QString &, const QString &, const QString &,
                                                    const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doDownForCuePageTimeDelay(const QString &, const QString &, const QString &,
                                                      const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doUpForSubPageTimeDelay(const QString &, const QString &, const QString &,
                                                    const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doDownForSubPageTimeDelay(const QString &, const QString &, const QString &,
                                                      const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doFollowonForCuePageTime(const QString &, const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doLinkForCuePageLink(const QString &, const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doPartForCuePagePart(const QString &, const QString &, const QString &part)
{
    // The default does keep the part, so an override that relies on m_part has to call setPart
    // itself.
    setPart(part);
    return true;
}

bool QZAbstractAsciiParser::doPartForGroupPagePart(const QString &, const QString &, const QString &part)
{
    setPart(part);
    return true;
}

bool QZAbstractAsciiParser::doTextForCuePageText(const QString &, const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doTextForGroupPageText(const QString &, const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doTextForSubPageText(const QString &, const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::recognizedMfgBasic()
{
    // With all three questions answered no, maker records and their lines are skipped and counted,
    // and none of the doMfg hooks below is reached from processLine.
    return false;
}

bool QZAbstractAsciiParser::recognizedMfgPrimary()
{
    return false;
}

bool QZAbstractAsciiParser::recognizedMfgSecondary()
{
    return false;
}

bool QZAbstractAsciiParser::doMfgBasic()
{
    return true;
}

bool QZAbstractAsciiParser::doMfgPrimary()
{
    return true;
}

bool QZAbstractAsciiParser::doMfgSecondary()
{
    return true;
}

bool QZAbstractAsciiParser::doMfgSecondaryForCuePage(const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doMfgSecondaryForGroupPage(const QString &, const QString &)
{
    return true;
}

bool QZAbstractAsciiParser::doMfgSecondaryForSubPage(const QString &, const QString &)
{
    return true;
}

} // namespace tessaline
