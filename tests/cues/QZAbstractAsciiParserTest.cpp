/*
 * Feeds short texts in a line-based ASCII cue format to QZAbstractAsciiParser and checks the hook
 * calls, the message log, the return value and the record values that remain. RecordingParser
 * overrides the hooks and turns each call into one string, so comparing the whole list shows wrong
 * order, missing calls and extra calls at once. Its switches are consulted while parsing runs, so
 * a test sets them before processString or parseData and reads the results afterwards. Where the
 * read notes are checked too, a CTReadNotes::Scope must be alive during the parse.
 */
#include "cues/QZAbstractAsciiParser.h"

#include "foundation/CTReadNotes.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tessaline;

namespace {

// Records every hook call as one line of text; hooks can be made to refuse.
class RecordingParser : public QZAbstractAsciiParser
{
public:
    // Nothing here clears the list, so a second parse on the same object adds to it.
    QStringList calls;
    // Compared with the first argument of record(), for example "cueup". Left unset it equals none
    // of those names, so every recorded hook answers true.
    QString refuse; // the hook name that answers NO
    // The three maker switches start off, so this subclass claims no maker line unless a test
    // turns them on.
    bool makerBasic = false;
    bool makerPrimary = false;
    bool makerSecondary = false;

    // The call is noted before the answer is worked out, so a refused call still appears in the
    // list.
    bool record(const QString &name, const QStringList &args)
    {
        // An empty argument leaves two bars side by side: cue 1 without a page, channel 1 at 50
        // becomes "cuechan 1||1|50". A null and an empty argument look the same here.
        calls << name + u' ' + args.join(u'|');
        return name != refuse;
    }

protected:
    bool doClearItemPage(const QString &i, const QString &p) override { return record("clear", {i, p}); }
    bool doSetItemValue(const QString &i, const QString &v) override { return record("set", {i, v}); }
    bool doPatchPageChannelDimmerLevel(const QString &p, const QString &c, const QString &d,
                                       const QString &l) override
    {
        return record("patch", {p, c, d, l});
    }
    bool doChannelForCuePageChannelLevel(const QString &r, const QString &p, const QString &c,
                                         const QString &l) override
    {
        return record("cuechan", {r, p, c, l});
    }
    bool doChannelForGroupPageChannelLevel(const QString &r, const QString &p, const QString &c,
                                           const QString &l) override
    {
        return record("groupchan", {r, p, c, l});
    }
    bool doChannelForSubPageChannelLevel(const QString &r, const QString &p, const QString &c,
                                         const QString &l) override
    {
        return record("subchan", {r, p, c, l});
    }
    bool doUpForCuePageTimeDelay(const QString &r, const QString &p, const QString &t, const QString &d) override
    {
        return record("cueup", {r, p, t, d});
    }
    bool doDownForCuePageTimeDelay(const QString &r, const QString &p, const QString &t, const QString &d) override
    {
        return record("cuedown", {r, p, t, d});
    }
    bool doUpForSubPageTimeDelay(const QString &r, const QString &p, const QString &t, const QString &d) override
    {
        return record("subup", {r, p, t, d});
    }
    bool doDownForSubPageTimeDelay(const QString &r, const QString &p, const QString &t, const QString &d) override
    {
        return record("subdown", {r, p, t, d});
    }
    bool doFollowonForCuePageTime(const QString &r, const QString &p, const QString &t) override
    {
        return record("followon", {r, p, t});
    }
    bool doLinkForCuePageLink(const QString &r, const QString &p, const QString &l) override
    {
        return record("link", {r, p, l});
    }
    bool doPartForCuePagePart(const QString &r, const QString &p, const QString &part) override
    {
        // Unlike the other recording hooks, this one also runs the base version, so whatever the
        // base does with the part happens before the call is noted. The base's answer is dropped;
        // only record() decides on refusal.
        QZAbstractAsciiParser::doPartForCuePagePart(r, p, part);
        return record("cuepart", {r, p, part});
    }
    bool doTextForCuePageText(const QString &r, const QString &p, const QString &t) override
    {
        return record("cuetext", {r, p, t});
    }
    bool doTextForGroupPageText(const QString &r, const QString &p, const QString &t) override
    {
        return record("grouptext", {r, p, t});
    }
    bool doTextForSubPageText(const QString &r, const QString &p, const QString &t) override
    {
        return record("subtext", {r, p, t});
    }
    // Claims only lines whose first token is exactly "$$basic", case included. With all three
    // switches on, other lines such as "$$what hi" therefore remain for the primary and secondary
    // hooks. first() needs a non-empty token list.
    bool recognizedMfgBasic() override { return makerBasic && tokens().first() == "$$basic"; }
    bool recognizedMfgPrimary() override { return makerPrimary; }
    bool recognizedMfgSecondary() override { return makerSecondary; }
    // The tokens include the keyword itself, so "$$basic 1" is recorded as "mfgbasic $$basic|1".
    bool doMfgBasic() override { return record("mfgbasic", tokens()); }
    bool doMfgPrimary() override { return record("mfgprimary", tokens()); }
    bool doMfgSecondary() override { return record("mfgsecondary", tokens()); }
    bool doMfgSecondaryForCuePage(const QString &r, const QString &p) override
    {
        // The tokens are joined with blanks into one argument, which keeps the bars for record,
        // page and line: "mfgcue 2|3|$$what hi".
        return record("mfgcue", {r, p, tokens().join(u' ')});
    }
    bool doMfgSecondaryForGroupPage(const QString &r, const QString &p) override
    {
        return record("mfggroup", {r, p, tokens().join(u' ')});
    }
    bool doMfgSecondaryForSubPage(const QString &r, const QString &p) override
    {
        return record("mfgsub", {r, p, tokens().join(u' ')});
    }
};

} // namespace

TEST(QZAbstractAsciiParser, EveryDelimiterSeparatesChannelAndLevel)
{
    RecordingParser p;
    // The values are taken in pairs whichever delimiter stands between them. Runs such as two
    // blanks or " ,, " count as one break; if they made empty tokens, the pairs 7/20 and 8/30
    // would shift.
    EXPECT_TRUE(p.processString("CUE 1\nCHAN 1@50 2/60 3=70 4<80 5>90,6;10\t7  20 8 ,, 30\nENDDATA\n"));
    const QStringList expected = {"cuechan 1||1|50", "cuechan 1||2|60", "cuechan 1||3|70", "cuechan 1||4|80",
                                  "cuechan 1||5|90", "cuechan 1||6|10", "cuechan 1||7|20", "cuechan 1||8|30"};
    EXPECT_EQ(p.calls, expected);
    EXPECT_EQ(p.message(), "line 3: 0000 processing complete\n");
}

TEST(QZAbstractAsciiParser, RecordsOfAFileReachTheirHooks)
{
    // The directory macro has to expand to a string literal, because it is joined to the rest of
    // the path by literal concatenation.
    QFile file(QStringLiteral(TESSALINE_TEST_DATA_DIR "/cues/usitt_1991.asc"));
    // Stops the test here if the data file can't be opened, rather than letting an empty read show
    // up as a long list of differences.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    RecordingParser p;
    EXPECT_TRUE(p.parseData(file.readAll()));
    EXPECT_EQ(p.manufacturer(), "Brennholt");
    EXPECT_EQ(p.console(), "Tessaline");
    // Levels and times reach the hooks as text, so "FL", "H80" and "1:30" arrive unconverted. A
    // missing delay is an empty last argument, as in "cueup 1|1|5|". UP gets no part number: the
    // two "cueup 2.5" calls differ only in their times, and the order around "cuepart" tells them
    // apart.
    const QStringList expected = {
        "clear ALL|",
        "patch 1|1|1|100",
        "patch 1|2|2|100",
        "patch 1|3|12|80",
        "set CHANNELS|24",
        "cueup 1|1|5|",
        "cuedown 1|1|3|2",
        "cuechan 1|1|1|FL",
        "cuechan 1|1|2|50",
        "cuechan 1|1|3|H80",
        "cuetext 1|1|Opening look",
        "cueup 2.5||10|",
        "cuepart 2.5||2",
        "cueup 2.5||3|1",
        "cuechan 2.5||4|25",
        "followon 2.5||1:30",
        "link 2.5||1",
        "grouptext 10||Front wash",
        "groupchan 10||1|40",
        "groupchan 10||2|40",
        "subup 1||2|",
        "subdown 1||4|",
        "subchan 1||7|100",
    };
    EXPECT_EQ(p.calls, expected);
    // Only the end is compared, so earlier notes about the data file don't fail the test; the full
    // message is printed if the check does.
    EXPECT_TRUE(p.message().endsWith("0000 processing complete\n")) << qPrintable(p.message());
    EXPECT_EQ(p.state(), QZAbstractAsciiParser::kStateEnded);
}

TEST(QZAbstractAsciiParser, MessagesCarryTheLinesOfTheText)
{
    // Messages name the line of the text, blank ones counted, whatever the
    // line ends (CR LF, LF or a lone CR), as the read notes do: one
    // numbering in the log and in what the show tells.
    for (const char *end : {"\n", "\r\n", "\r"}) {
        RecordingParser p;
        CTReadNotes notes;
        {
            // Notes are gathered while this object lives. The inner block ends it before the
            // summary is read.
            const CTReadNotes::Scope collecting(notes);
            // Each LF is swapped for the line end under test, so CR LF has to count as one line
            // end and not two. The text has eight lines, of which six are begun: both Chan lines,
            // the note, Frob and the two cue lines.
            EXPECT_TRUE(p.processString(QString::fromLatin1("Cue 1\n\n  , ;\nChan 5\n! a note\nChan 1@2 3\nFrob 9\nCUE\n")
                                            .replace(u'\n', QString::fromLatin1(end))));
        }
        // "Chan 5" has no complete pair and is warned about, while "Chan 1@2 3" yields one pair
        // and its leftover 3 passes without a warning. Missing ENDDATA is logged at the last line
        // but doesn't make the parse return false.
        EXPECT_EQ(p.message(), "line 4: Warning:  bad CHAN (ignored)\n"
                               "line 7: Warning: (ignored) unknown or out of place Frob\n"
                               "line 8: Warning:  Bad CUE (ignored)\n"
                               "line 8: ER 0100 unexpected termination: ENDDATA missing\n");
        // The same lines as in the log, but without a line end after the last one.
        EXPECT_EQ(notes.summary(), "line 4: Warning:  bad CHAN (ignored)\n"
                                   "line 7: Warning: (ignored) unknown or out of place Frob\n"
                                   "line 8: Warning:  Bad CUE (ignored)\n"
                                   "line 8: ER 0100 unexpected termination: ENDDATA missing");
        EXPECT_EQ(p.calls, QStringList{"cuechan 1||1|2"}) << "the lone last value is ignored";
        // Line 3 is a comment (a begun line); the blank and delimiter-only lines are not begun.
        EXPECT_EQ(p.line(), 6);
    }
}

TEST(QZAbstractAsciiParser, RecordsOfOtherMakersAreCountedByKind)
{
    RecordingParser p;
    CTReadNotes notes;
    {
        const CTReadNotes::Scope collecting(notes);
        // Keywords are grouped without regard to case, so $Patch, $PATCH and $Patch make three.
        // $$Address and $$Personality stand under an unread $Patch and get neither a count nor a
        // warning, whereas the $$Param lines under Cue 1 are counted.
        EXPECT_TRUE(p.processString("Ident 3:0\n$$Format 3.20\nSet $ShowName Gala\n"
                                    "$Patch 1\n$$Address 1\n$$Personality 7\n$PATCH 2\n$$Address 2\n"
                                    "Cue 1\nChan 1@50\n$$Param 1 1@10\n$$param 2 2@20\n"
                                    "$Group 1\nChan 9@20\n$Patch 3\nCue 2\nFrob\nEnddata\n"));
    }
    // "Chan 9@20" follows the unread $Group, so it must not be applied to cue 1, the last record
    // that was read.
    EXPECT_EQ(p.calls, QStringList{"cuechan 1||1|50"});
    // Kinds are listed in the order they first appear, in the spelling met first, with "record" or
    // "records" chosen by the count.
    const QString counts = "1 $$Format record not read\n"
                           "1 Set $ShowName record not read\n"
                           "3 $Patch records not read\n"
                           "2 $$Param records not read\n"
                           "1 $Group record not read\n";
    // In the log the counts come after the warnings met while reading and just before the
    // completion line. The notes leave the completion line out.
    EXPECT_EQ(p.message(), "line 17: Warning: (ignored) unknown or out of place Frob\n" + counts
                               + "line 18: 0000 processing complete\n");
    // What was left out comes first in what the show tells, before the lines.
    EXPECT_EQ(notes.summary(), counts + "line 17: Warning: (ignored) unknown or out of place Frob");
}

// A keyword longer than a kind's name is counted by its start, once a kind.
TEST(QZAbstractAsciiParser, AKindWithALongKeywordIsCountedOnce)
{
    RecordingParser p;
    const QString keyword = QStringLiteral("$$ShowControlSettingsOfTheLightingDesk");
    // Guards the premise of the test: the keyword has 38 characters, so cutting it to 32 really
    // shortens it. With 32 or fewer the check below would prove nothing about long names.
    ASSERT_GT(keyword.size(), 32);
    // The second spelling is in capitals, so the shortened name must also be matched without
    // regard to case, or two kinds would be counted.
    EXPECT_TRUE(p.processString("Ident 3:0\n" + keyword + " 1\n" + keyword.toUpper() + " 2\n" + keyword
                                + " 3\nEnddata\n"));
    EXPECT_EQ(p.message(), "3 " + keyword.left(32) + " records not read\nline 5: 0000 processing complete\n");
}

TEST(QZAbstractAsciiParser, BadShapesAreWarnedAndIgnored)
{
    // Each input has either a wrong number of values or a keyword that doesn't fit the open
    // record. "GROUP 1" followed by "UP 5" is well formed but UP has no place under a group.
    // FOLLOWONXYZW is not taken for FOLLOWON, and its warning names only the first ten letters.
    // The two blanks after some of the "Warning:" texts are part of the message.
    const struct { const char *line; const char *warning; } cases[] = {
        {"CLEAR", "Warning:  Bad CLEAR (ignored)"},
        {"CLEAR a b c", "Warning:  Bad CLEAR (ignored)"},
        {"CONSOLE", "Warning:  Bad CONSOLE (ignored)"},
        {"MANUFACTURER", "Warning:  Bad MANUFACTURER (ignored)"},
        {"PATCH 1 2 3", "Warning:  Bad PATCH (ignored)"},
        {"SET channels", "Warning:  Bad SET (ignored)"},
        {"GROUP 1 2 3", "Warning:  Bad GROUP (ignored)"},
        {"SUB", "Warning:  Bad SUB (ignored)"},
        {"CUE 1\nUP", "Warning:  bad UP (ignored)"},
        {"CUE 1\nDOWN 1 2 3", "Warning:  bad DOWN (ignored)"},
        {"CUE 1\nFOLLOWON", "Warning:  bad FOLLOWON (ignored)"},
        {"CUE 1\nLINK 1 2", "Warning:  bad LINK (ignored)"},
        {"CUE 1\nPART", "Warning:  bad PART (ignored)"},
        {"CUE 1\nTEXT", "Warning:  bad TEXT (ignored)"},
        {"GROUP 1\nUP 5", "Warning: (ignored) unknown or out of place UP"},
        {"SUB 1\nLINK 5", "Warning: (ignored) unknown or out of place LINK"},
        {"CUE 1\nFOLLOWONXYZW 5", "Warning: (ignored) unknown or out of place FOLLOWONXY"},
    };
    for (const auto &c : cases) {
        RecordingParser p;
        // A badly shaped line is skipped and doesn't fail the parse, so the result is true and
        // ENDDATA is still reached.
        EXPECT_TRUE(p.processString(QString::fromLatin1(c.line) + "\nENDDATA\n")) << c.line;
        // Searched for rather than compared whole, because the line number in front depends on
        // whether the case has one line or two.
        EXPECT_TRUE(p.message().contains(QLatin1String(c.warning))) << c.line << "\n" << qPrintable(p.message());
        EXPECT_TRUE(p.message().endsWith("0000 processing complete\n")) << c.line;
    }
}

TEST(QZAbstractAsciiParser, KeywordsAreComparedByTheirFirstTenLetters)
{
    RecordingParser p;
    // "manufacturers_own" and "manufacturer" share the ten letters "manufactur", so the longer
    // word counts as the keyword.
    EXPECT_TRUE(p.processString("manufacturers_own Acme\nConsole X\nenddata\n"));
    EXPECT_EQ(p.manufacturer(), "Acme");
    EXPECT_EQ(p.console(), "X");
    // Names of several words are read whole, quietly.
    RecordingParser named;
    EXPECT_TRUE(named.processString("Manufacturer Other Lighting, Inc.\nConsole Model 9\nenddata\n"));
    // The comma is a delimiter in CHAN lines, yet it survives here along with the blanks, so the
    // name can't be put together from the split tokens.
    EXPECT_EQ(named.manufacturer(), "Other Lighting, Inc.");
    EXPECT_EQ(named.console(), "Model 9");
    EXPECT_FALSE(named.message().contains(QLatin1String("Warning")));
}

TEST(QZAbstractAsciiParser, IdentOtherThanThreeZeroStopsWithAnError)
{
    // Both a colon and a dot are accepted between the two digits, and the keyword in either case.
    for (const char *ok : {"IDENT 3:0", "ident 3.0"}) {
        RecordingParser p;
        EXPECT_TRUE(p.processString(QString::fromLatin1(ok) + "\nCUE 1\nCHAN 1 50\nENDDATA\n")) << ok;
        EXPECT_EQ(p.calls.size(), 1) << ok;
    }
    // Another version, an extra value and no value at all are refused alike.
    for (const char *bad : {"IDENT 4:0", "IDENT 3:0 x", "IDENT"}) {
        RecordingParser p;
        EXPECT_FALSE(p.processString(QString::fromLatin1(bad) + "\nCUE 1\nCHAN 1 50\nENDDATA\n")) << bad;
        // The valid CUE and CHAN lines after the bad IDENT must not reach a hook, since reading
        // stops at once.
        EXPECT_TRUE(p.calls.isEmpty()) << bad;
        EXPECT_EQ(p.message(), "line 1: Error:  Bad IDENT, only 3:0 is read (processing stopped)\n"
                               "line 1: ER 0200 processing stopped\n")
            << bad;
    }
}

TEST(QZAbstractAsciiParser, LastLineWithoutLineEndIsAnOrdinaryLine)
{
    {
        // A trailing blank leaves an empty token: never a level for channel 5.
        RecordingParser p;
        // 1 and 20 form a pair; 5 is left with nothing but the empty token, so a single call is
        // expected.
        EXPECT_TRUE(p.processString("CUE 1\nCHAN 1 20 5 "));
        EXPECT_EQ(p.calls, QStringList{"cuechan 1||1|20"});
    }
    {
        RecordingParser p;
        EXPECT_TRUE(p.processString("CUE 1\nCHAN 5@50"));
        EXPECT_EQ(p.calls, QStringList{"cuechan 1||5|50"});
        // The channel on the unfinished line is still applied; the missing ENDDATA shows only in
        // the log.
        EXPECT_EQ(p.message(), "line 2: ER 0100 unexpected termination: ENDDATA missing\n");
    }
    {
        RecordingParser p;
        EXPECT_TRUE(p.processString("CUE 1\nCHAN 5@50\nENDDATA"));
        EXPECT_EQ(p.message(), "line 3: 0000 processing complete\n");
    }
    {
        // A refusal on the last line fails the parse.
        RecordingParser p;
        // The TEXT line is handled only once the input runs out, so this checks that the answer of
        // a hook called that late still reaches the return value.
        p.refuse = "cuetext";
        EXPECT_FALSE(p.processString("CUE 1\nTEXT hello"));
    }
}

TEST(QZAbstractAsciiParser, CommentEndsTheTokenItTouches)
{
    RecordingParser p;
    // The mark ends "1" and "50" without a blank before it, and hides the rest of its line: 6@60
    // and the whole of "CHAN 8 80" are skipped.
    EXPECT_TRUE(p.processString("CUE 1!first\nCHAN 5@50!x 6@60\nCHAN 7 70 !\n!CHAN 8 80\nENDDATA\n"));
    EXPECT_EQ(p.calls, (QStringList{"cuechan 1||5|50", "cuechan 1||7|70"}));
    // The line that is only a comment counts as well, which makes five.
    EXPECT_EQ(p.line(), 5);
}

TEST(QZAbstractAsciiParser, InvalidCharactersAreDroppedOutsideComments)
{
    RecordingParser p;
    // The literal is split after \xA9 because a hex escape takes in all the hex digits that
    // follow, and the 0 would join it. Dropping the letter between 5 and 0 leaves the level 50.
    // The same letter after the "!" is not reported, so two messages are expected and not three.
    EXPECT_TRUE(p.processString(QString::fromUtf8("CUE 1\nCHAN 1\x01@5\xC3\xA9" "0 ! caf\xC3\xA9\nENDDATA\n")));
    EXPECT_EQ(p.calls, QStringList{"cuechan 1||1|50"});
    EXPECT_EQ(p.message(), "line 2: Invalid Character (ignored)\n"
                           "line 2: Invalid Character (ignored)\n"
                           "line 3: 0000 processing complete\n");
}

TEST(QZAbstractAsciiParser, SecondaryLinesNeedARecord)
{
    RecordingParser p;
    // Before any record, after a bad CUE and after a bad GROUP: never applied,
    // and never to the cue before the bad GROUP.
    EXPECT_TRUE(p.processString("CHAN 1 10\nCUE\nCHAN 2 20\nCUE 3\nCHAN 3 30\nGROUP\nCHAN 4 40\nTEXT x\n"
                                "ENDDATA\n"));
    // Channel 2 follows the bad CUE and channel 4 the bad GROUP, so neither has a record to go to;
    // only channel 3 under cue 3 does.
    EXPECT_EQ(p.calls, QStringList{"cuechan 3||3|30"});
    // cue() still answers "3" after the bad GROUP, although later lines no longer go to that cue.
    // A non-empty cue() is therefore no sign that a cue is open.
    EXPECT_EQ(p.cue(), "3");
    EXPECT_EQ(p.group(), "");
}

TEST(QZAbstractAsciiParser, TokensKeptFromALineSurviveTheLinesAfterIt)
{
    // The record, page and part texts are kept while later lines are read.
    RecordingParser p;
    // Each later line brings new tokens of other lengths, so a kept text that merely pointed into
    // the line being read would change by the time the hooks or the getters use it.
    EXPECT_TRUE(p.processString("CUE 1234 77\nPART 9876\nCHAN 5 50 6 60\nTEXT abcd efgh\nENDDATA\n"));
    const QStringList expected = {"cuepart 1234|77|9876", "cuechan 1234|77|5|50", "cuechan 1234|77|6|60",
                                  "cuetext 1234|77|abcd efgh"};
    EXPECT_EQ(p.calls, expected);
    EXPECT_EQ(p.cue(), "1234");
    EXPECT_EQ(p.cuePage(), "77");
    EXPECT_EQ(p.part(), "9876");
}

TEST(QZAbstractAsciiParser, EnddataEndsReading)
{
    RecordingParser p;
    // The "IDENT 9" at the end would stop the parse with an error if it were read, so a true
    // result shows that nothing after ENDDATA is looked at.
    EXPECT_TRUE(p.processString("CUE 1\nENDDATA\nCHAN 1 50\nIDENT 9\n"));
    EXPECT_TRUE(p.calls.isEmpty());
    EXPECT_EQ(p.message(), "line 2: 0000 processing complete\n");
}

TEST(QZAbstractAsciiParser, HookRefusalStopsParsingButChanAndPatchGoOn)
{
    {
        RecordingParser p;
        // A refused UP makes the parse return false on the spot: the CHAN line after it is not
        // recorded and no completion line is logged.
        p.refuse = "cueup";
        EXPECT_FALSE(p.processString("CUE 1\nUP 5\nCHAN 1 50\nENDDATA\n"));
        EXPECT_EQ(p.calls, QStringList{"cueup 1||5|"});
        EXPECT_FALSE(p.message().contains("processing complete"));
    }
    {
        RecordingParser p;
        // A refused CHAN pair costs only the rest of its line. 1/50 is noted and refused, 2/60 is
        // not tried, a warning is logged and PATCH is read next.
        p.refuse = "cuechan";
        EXPECT_TRUE(p.processString("CUE 1\nCHAN 1 50 2 60\nPATCH 1 1 1 100 2 2\nENDDATA\n"));
        // After the page, PATCH takes values in threes: 1 1 100 makes a call, and the leftover "2
        // 2" is dropped without a warning.
        EXPECT_EQ(p.calls, (QStringList{"cuechan 1||1|50", "patch 1|1|1|100"}));
        EXPECT_EQ(p.message(), "line 2: Warning:  bad CHAN (ignored)\nline 4: 0000 processing complete\n");
    }
}

TEST(QZAbstractAsciiParser, PartIsSetByThePartRecordAndResetByANewRecord)
{
    RecordingParser p;
    EXPECT_TRUE(p.processString("CUE 1 7\nPART 2\n"));
    EXPECT_EQ(p.part(), "2");
    EXPECT_EQ(p.cuePage(), "7");
    // Run on the same object, which still held part 2 a moment ago, so the null part below is a
    // real reset and not the starting value of a new parser.
    EXPECT_TRUE(p.processString("SUB 4\n"));
    EXPECT_TRUE(p.part().isNull());
    EXPECT_EQ(p.state(), QZAbstractAsciiParser::kStateSub);
}

TEST(QZAbstractAsciiParser, MakerLines)
{
    {
        // Unrecognised maker lines are ignored everywhere.
        RecordingParser p;
        // "$$basic 2" is among the ignored lines because makerBasic is off, even though its
        // keyword matches.
        EXPECT_TRUE(p.processString("$Thing 1\n$$basic 2\nCUE 1\n$$what hello\nENDDATA\n"));
        EXPECT_TRUE(p.calls.isEmpty());
        EXPECT_EQ(p.state(), QZAbstractAsciiParser::kStateEnded);
    }
    {
        RecordingParser p;
        p.makerBasic = p.makerPrimary = p.makerSecondary = true;
        // The primary and secondary switches claim any line they are asked about, so "$$basic"
        // reaching its own hook, before a record and inside cue 2, shows that the basic question
        // comes first. "Note x" after $Thing goes to the plain secondary hook, while lines under
        // CUE, GROUP and SUB go to the hook of that record with its number and page.
        EXPECT_TRUE(p.processString("$$basic 1\n$Thing 1\nNote x\nCUE 2 3\n$$what hi\n$$basic 4\nGROUP 5\n$$x\n"
                                    "SUB 6\n$$y 1\nENDDATA\n"));
        const QStringList expected = {"mfgbasic $$basic|1", "mfgprimary $Thing|1", "mfgsecondary Note|x",
                                      "mfgcue 2|3|$$what hi",  "mfgbasic $$basic|4", "mfggroup 5||$$x",
                                      "mfgsub 6||$$y 1"};
        EXPECT_EQ(p.calls, expected);
    }
}

TEST(QZAbstractAsciiParser, BytesThatAreNotUtf8AreReadAsWindows1252AndTextsKeepTheirLetters)
{
    RecordingParser p;
    // Latin-1 "é" and Windows-1252's dash: a text keeps them, a level line drops them.
    EXPECT_TRUE(p.parseData(QByteArray("CUE 1\nTEXT Entr\xE9\x96M\xFCller\nCHAN 1 5\xE9\nENDDATA\n")));
    EXPECT_EQ(p.message(), "line 0: ASCII is not UTF-8, used Windows-1252\n"
                           "line 3: Invalid Character (ignored)\n"
                           "line 4: 0000 processing complete\n");
    EXPECT_EQ(p.calls, (QStringList{QString::fromUtf8("cuetext 1||Entré–Müller"), "cuechan 1||1|5"}));
}
