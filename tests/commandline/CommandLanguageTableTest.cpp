// The whole command language through the command line's public entries (keys
// as typed and command strings as the remote doors hand them over), each case
// on a fresh small show, judged by what lands: the cues and their levels, the
// groups and subs, the highlighted channels, the undo step's name, the text
// left in the field and the answer the operator reads.
#include "CommandLineFixture.h"

#include "commandline/QZCommandLineView.h"
#include "cues/QZQChannel.h"
#include "cues/QZQLevel.h"
#include "foundation/CTTextConversions.h"

#include <QStringList>

using namespace tessaline;
using namespace tessaline::test;

namespace {

struct AnswerView : QZCommandLineView
{
    void commandRefused(const QString &why) override { answers << why; }
    QStringList answers;
};

// Cues 1 and 2 (channels 1-3 at 10/20/30 and 40/50/60), cue 1 current, in
// cue display mode; group 1 holds channel 4 at 70; sub 1 channel 5 at 80.
class CommandLanguage : public CommandLineTest
{
protected:
    CommandLanguage()
    {
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        const auto setup = doc.channelsSetup();
        for (float n : {1, 2})
            doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, setup.get());
        for (qint64 ch : {1, 2, 3}) {
            doc.cues()->existingCueForCueNumber(1)->setChannelSubindexLevel(ch, 0, float(10 * ch));
            doc.cues()->existingCueForCueNumber(2)->setChannelSubindexLevel(ch, 0, float(10 * (ch + 3)));
        }
        // Recorded levels are marked, so tracking keeps them as they are.
        for (float n : {1, 2})
            doc.cues()->existingCueForCueNumber(n)->markAll(true);
        const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        group->setChannelSubindexLevel(4, 0, 70);
        group->setChannelSubindexMark(4, 0, true);
        doc.subs()->cueForCueNumberCreateChannelsSetup(1, true, setup.get())->setChannelSubindexLevel(5, 0, 80);
        doc.updateAllForChannelsSetup();
        doc.setCurrentQZCue(cueNumber(1));
        doc.undoManager().setGroupsByEvent(false);
        doc.undoManager().removeAllActions();
        cl->setView(&view);
    }

    static QString listText(const QZCueList &list)
    {
        QStringList cues;
        for (const auto &cue : list.cues()) {
            QStringList levels;
            for (qint64 ch = 1; ch <= 12; ++ch) {
                const float level = cue->levelForChannelSubindex(ch, 0);
                if (level != 0)
                    levels << QStringLiteral("%1@%2").arg(ch).arg(double(level));
            }
            cues << QStringLiteral("%1[%2]").arg(QString::number(double(cue->number())), levels.join(u' '));
        }
        return cues.join(u' ');
    }
    QString landed() const
    {
        const auto current = doc.currentCueForMode(doc.displayMode());
        return QStringLiteral("cues %1 | groups %2 | subs %3 | current %4 | hi %5 | undo '%6' | field '%7' | answer '%8'")
            .arg(listText(*doc.cues()), listText(*doc.groups()), listText(*doc.subs()),
                 current ? QString::number(double(current->number())) : QStringLiteral("-"),
                 doc.channelsSetup()->highlightedChannelsString(), doc.undoManager().undoActionName(),
                 cl->currentCommand(), view.answers.join(u'/'));
    }

    AnswerView view;
};

struct Case
{
    const char *input;   // keys as typed ("\r" is Enter), or a string after "ext:"
    const char *landed;  // what the show, the undo step, the field and the answer read after
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << QString::fromUtf8(c.input).replace(u'\r', QLatin1String("\\r")).toStdString();
}

// Filled from the command line as it stands; a change that moves code must
// leave every row as it is.
const Case kCases[] = {
#include "CommandLanguageCases.inc"
};

class CommandLanguageRow : public CommandLanguage, public ::testing::WithParamInterface<Case>
{
};

TEST_P(CommandLanguageRow, LandsAsRecorded)
{
    const Case &c = GetParam();
    const QString input = QString::fromUtf8(c.input);
    if (input.startsWith(QLatin1String("ext:")))
        cl->interpretExternalCommandString(input.mid(4));
    else
        type(input);
    const QString got = landed();
    if (qEnvironmentVariableIsSet("TESSALINE_PRINT_COMMAND_CASES")) {
        const QString escaped = QString(input).replace(u'\r', QLatin1String("\\r")).replace(u'"', QLatin1String("\\\""));
        std::printf("CASE {\"%s\", \"%s\"},\n", escaped.toUtf8().constData(),
                    QString(got).replace(u'"', QLatin1String("\\\"")).toUtf8().constData());
    }
    EXPECT_EQ(got, QString::fromUtf8(c.landed));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLanguageRow, ::testing::ValuesIn(kCases));

} // namespace
