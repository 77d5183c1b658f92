#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaline {

// Reader of USITT ASCII cue text: decodes the bytes, splits the text into lines
// and tokens, follows which record (cue, group, sub or a maker's "$" record) the
// lines belong to, checks the shape of every standard record, logs problems with
// their line numbers into its message text and hands each well-formed record to
// a hook. The hooks here do nothing; a subclass overrides them to apply the
// records (the import into a show).
//
// Owns only its texts and token strings. One parser per text (or per show-file
// record); not shared between threads, used on the thread that made it.
class QZAbstractAsciiParser
{
public:
    // Record context.
    static constexpr int kStateNone = 0;
    static constexpr int kStateCue = 1;
    static constexpr int kStateGroup = 2;
    static constexpr int kStateSub = 3;
    static constexpr int kStateMfgPrimary = 5;
    // Inside another maker's primary record: its lines are skipped.
    static constexpr int kStateIgnoredRecord = 6;
    static constexpr int kStateEnded = -1;

    QZAbstractAsciiParser();
    virtual ~QZAbstractAsciiParser();
    QZAbstractAsciiParser(const QZAbstractAsciiParser &) = delete;
    QZAbstractAsciiParser &operator=(const QZAbstractAsciiParser &) = delete;

    static bool isDelimiter(QChar c);

    // UTF-8, else Windows-1252 (which decodes any bytes; noted in the log).
    bool parseData(const QByteArray &data);
    // A whole text; a missing ENDDATA is reported.
    bool processString(const QString &text);
    bool processCharacter(QChar c);
    bool processLine();
    void beginLine();
    void endLine();
    void addTokenWithCurrentString();
    // The text of a TEXT-like line as written: the rest of the line after the
    // keyword and its delimiter, blanks around it dropped. Without the line
    // (characters fed one by one), tokens 1 to the last joined by single
    // blanks. Null with fewer than 2 tokens.
    QString tokenStringForText() const;
    // The same for the text after the first count tokens ("$$subchannel 1
    // Color Wheel" names subindex 1 "Color Wheel").
    QString textAfterTokens(qsizetype count) const;
    void addMessage(const QString &text);
    // The line of the text (blank lines counted) that the last begun line
    // is: messages, the log and the read notes all name the file's lines.
    QString lineNumberString() const { return QString::number(m_fileLine); }

    const QString &message() const { return m_message; }
    const QStringList &tokens() const { return m_tokens; }
    const QString &currentString() const { return m_cstring; }
    bool startedLine() const { return m_startedline; }
    int line() const { return m_line; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

    QString console() const { return m_console; }
    void setConsole(const QString &console) { m_console = console; }
    QString manufacturer() const { return m_manufacturer; }
    void setManufacturer(const QString &manufacturer) { m_manufacturer = manufacturer; }
    QString cue() const { return m_cue; }
    virtual void setCue(const QString &cue) { m_cue = cue; }
    QString part() const { return m_part; }
    void setPart(const QString &part) { m_part = part; }
    QString group() const { return m_group; }
    virtual void setGroup(const QString &group) { m_group = group; }
    QString sub() const { return m_sub; }
    virtual void setSub(const QString &sub) { m_sub = sub; }
    QString cuePage() const { return m_cuepage; }
    void setCuePage(const QString &page) { m_cuepage = page; }
    QString groupPage() const { return m_grouppage; }
    void setGroupPage(const QString &page) { m_grouppage = page; }
    QString subPage() const { return m_subpage; }
    void setSubPage(const QString &page) { m_subpage = page; }

protected:
    // Keyword handlers; NO stops parsing.
    bool keywordClear();
    bool keywordConsole();
    bool keywordIdent();
    bool keywordManufacturer();
    bool keywordPatch();
    bool keywordSet();
    bool keywordCue();
    bool keywordGroup();
    bool keywordSub();
    bool keywordCueSecondary();
    bool keywordGroupSecondary();
    bool keywordSubSecondary();
    bool keywordChanForCue();
    bool keywordChanForGroup();
    bool keywordChanForSub();
    bool keywordDownForCue();
    bool keywordDownForSub();
    bool keywordUpForCue();
    bool keywordUpForSub();
    bool keywordFollowonForCue();
    bool keywordLinkForCue();
    bool keywordPartForCue();
    bool keywordPartForGroup();
    bool keywordTextForCue();
    bool keywordTextForGroup();
    bool keywordTextForSub();
    bool keywordMfgForCue();
    bool keywordMfgForGroup();
    bool keywordMfgForSub();
    bool keywordMfgBasic();
    bool keywordMfgPrimary();
    bool keywordMfgSecondary();

    // Hooks for the subclass; the texts are the tokens as read ("" for an
    // absent page or delay). A do... hook answering NO stops parsing.
    virtual bool doClearItemPage(const QString &item, const QString &page);
    virtual bool doSetItemValue(const QString &item, const QString &value);
    virtual bool doPatchPageChannelDimmerLevel(const QString &page, const QString &channel, const QString &dimmer,
                                               const QString &level);
    virtual bool doChannelForCuePageChannelLevel(const QString &cue, const QString &page, const QString &channel,
                                                 const QString &level);
    virtual bool doChannelForGroupPageChannelLevel(const QString &group, const QString &page,
                                                   const QString &channel, const QString &level);
    virtual bool doChannelForSubPageChannelLevel(const QString &sub, const QString &page, const QString &channel,
                                                 const QString &level);
    virtual bool doUpForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                         const QString &delay);
    virtual bool doDownForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                           const QString &delay);
    virtual bool doUpForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                         const QString &delay);
    virtual bool doDownForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                           const QString &delay);
    virtual bool doFollowonForCuePageTime(const QString &cue, const QString &page, const QString &time);
    virtual bool doLinkForCuePageLink(const QString &cue, const QString &page, const QString &link);
    // Both set the current part text.
    virtual bool doPartForCuePagePart(const QString &cue, const QString &page, const QString &part);
    virtual bool doPartForGroupPagePart(const QString &group, const QString &page, const QString &part);
    virtual bool doTextForCuePageText(const QString &cue, const QString &page, const QString &text);
    virtual bool doTextForGroupPageText(const QString &group, const QString &page, const QString &text);
    virtual bool doTextForSubPageText(const QString &sub, const QString &page, const QString &text);
    // Maker extensions: the recognised... hooks look at token 0.
    virtual bool recognizedMfgBasic();
    virtual bool recognizedMfgPrimary();
    virtual bool recognizedMfgSecondary();
    virtual bool doMfgBasic();
    virtual bool doMfgPrimary();
    virtual bool doMfgSecondary();
    virtual bool doMfgSecondaryForCuePage(const QString &cue, const QString &page);
    virtual bool doMfgSecondaryForGroupPage(const QString &group, const QString &page);
    virtual bool doMfgSecondaryForSubPage(const QString &sub, const QString &page);
    virtual void finishProcessingLine() {}
    virtual bool finishUnfinished() { return true; }
    virtual void doFinalCleanup() {}
    // Called when a hook or handler has stopped the parse.
    virtual void parseStopped() {}

    // Feeds the text until a NO or ENDDATA; an unfinished last line ends as
    // any other line does. Answers the parse result.
    bool feedString(const QString &text);
    // Token 0 cut to its first ten characters, as keywords are compared.
    QStringView keywordToken() const;
    // A record this reader does not take (another maker's record or line):
    // counted by its keyword, and told once the text is read.
    void skipRecord(const QString &keyword);
    // "44 $Patch records not read", one message a kind, and a note for
    // whoever reads the file.
    void tellSkippedRecords();

private:
    enum class Context { Cue, Group, Sub };
    bool keywordRecordWith(Context context);
    bool hasOneValue(const char *keyword);
    bool keywordChanWith(Context context);
    bool keywordUpDownWith(Context context, bool up);
    bool keywordTextWith(Context context);
    bool keywordMfgWith(Context context);
    bool keywordSecondaryWith(Context context);
    QString tokenWithText(const QChar *text, qsizetype size);
    // Letters outside ASCII belong in texts only: elsewhere they are dropped.
    void dropWideCharactersOutsideText();

    struct SkippedKind
    {
        QString keyword;
        qint64 count = 0;
    };

    bool m_startedline = false;
    // The line being processed as written (set while a text is fed).
    QStringView m_lineText;
    bool m_lineHasWide = false;
    int m_line = 0;
    // The text's own lines ended so far (blank ones too), and the line of
    // the text the last begun line is.
    int m_lineEnds = 0;
    int m_fileLine = 0;
    bool m_afterCR = false;
    int m_state = kStateNone;
    QStringList m_tokens;
    // Strings of the last lines' tokens, reused for the next ones.
    static constexpr size_t kSpareTokens = 64;
    std::vector<QString> m_spareTokens;
    QString m_cstring;
    QString m_message;
    QString m_console = QStringLiteral("");
    QString m_manufacturer = QStringLiteral("");
    QString m_cue;
    QString m_part;
    QString m_group;
    QString m_sub;
    QString m_cuepage;
    QString m_grouppage;
    QString m_subpage;
    // Skipped records by kind, in the order first met, each told to the
    // reader; found by their case-folded keyword. Only a text made to flood
    // the notes has more kinds than the bound: the rest are counted together.
    static constexpr qsizetype kSkippedKinds = 4096;
    QList<SkippedKind> m_skipped;
    QHash<QString, qsizetype> m_skippedIndex;
    qint64 m_skippedOther = 0;
};

} // namespace tessaline
