#include "CueFixture.h"

#include "cues/QZCueAnalyzer.h"
#include "patch/QZChannelPart.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"

#include <gtest/gtest.h>

namespace {

using namespace tessaline;
using tessaline::test::ShowFixture;

// Channels 1..n in group "G" with the given uses and levels.
struct GroupShow
{
    GroupShow(const QStringList &uses, const QList<float> &levels) : show(uses.size())
    {
        for (qsizetype i = 0; i < uses.size(); ++i) {
            show.setup->partForChannelNumberSubindex(i + 1, 0)->setGroup("G");
            if (!uses.at(i).isNull())
                show.setup->subchannelForNumberSubindex(i + 1, 0)->setUse(uses.at(i));
        }
        cue = show.cue(1);
        for (qsizetype i = 0; i < levels.size(); ++i)
            cue->setChannelSubindexLevel(i + 1, 0, levels.at(i));
    }

    QString analyze()
    {
        QZCueAnalyzer analyzer(show.setup.get(), 0);
        return analyzer.analyzeCueForChannels(*cue, analyzer.channelList().value(0));
    }

    ShowFixture show;
    std::shared_ptr<QZCue> cue;
};

TEST(QZCueAnalyzerTest, FormatsAndZeroLevels)
{
    EXPECT_EQ(QZCueAnalyzer::formatFloat(49.5f), "50");
    EXPECT_EQ(QZCueAnalyzer::formatFloat(0.49f), "0");
    EXPECT_EQ(QZCueAnalyzer::formatFloat(2.5f), "3");
    EXPECT_EQ(QZCueAnalyzer::formatFloat(-2.5f), "-3");
    EXPECT_FALSE(QZCueAnalyzer::nonZeroLevel("0"));
    EXPECT_TRUE(QZCueAnalyzer::nonZeroLevel("50"));
    EXPECT_TRUE(QZCueAnalyzer::nonZeroLevel("R02")); // a defined-value title
    EXPECT_TRUE(QZCueAnalyzer::nonZeroLevel("-3"));

    QZCueAnalyzer analyzer(nullptr, 0);
    analyzer.addLevelUse(QString(), "x");
    EXPECT_EQ(analyzer.indexOfLevel("x"), -1);
    analyzer.addLevelUse("50", QString());
    EXPECT_EQ(analyzer.indexOfLevel("50"), 0);
    analyzer.addUseForIndex("Spot", 5); // no such level: ignored
}

TEST(QZCueAnalyzerTest, OneLevel)
{
    EXPECT_EQ(GroupShow({"Spot", "Spot"}, {50, 50}).analyze(), "@50");
    EXPECT_TRUE(GroupShow({"Spot", "Spot"}, {0, 0}).analyze().isNull());
    EXPECT_EQ(GroupShow({"Spot"}, {49.5}).analyze(), "@50");
}

TEST(QZCueAnalyzerTest, TwoLevelsAndTheirTies)
{
    // One distinct use each: a tie, so the second level met is the main one.
    EXPECT_EQ(GroupShow({"Spot", "Spot", "Wash"}, {50, 50, 100}).analyze(), " @100 :  Spot @50 ");
    // The main level (the second, 0) is zero: the general form.
    EXPECT_EQ(GroupShow({"Spot", "Spot", "Wash"}, {100, 100, 0}).analyze(), " Spot @100 ");
    // More distinct uses make the first level the main one.
    EXPECT_EQ(GroupShow({"Spot", "Wash", "Spot"}, {50, 50, 100}).analyze(), " @50 :  Spot @100 ");
    // Channels without a use count as the empty use.
    EXPECT_EQ(GroupShow({QString(), "Wash"}, {70, 30}).analyze(), " @30 :   @70 ");
}

TEST(QZCueAnalyzerTest, ManyLevelsAndDefinedValues)
{
    EXPECT_EQ(GroupShow({"A", "B", "C"}, {10, 20, 0}).analyze(), " A @10  B @20 ");
    GroupShow show({"A", "B"}, {30, 30});
    // A defined-value table names the level.
    auto table = QZDMXTable::DMXTableWithDataArray({{"0", "open", "Open"}, {"25", "red", "Red"}},
                                                   show.show.setup->subchannelForNumberSubindex(1, 0).get());
    ASSERT_TRUE(table);
    show.show.setup->subchannelForNumberSubindex(1, 0)->setValues(table);
    const QString text = show.analyze();
    // Channel 1 shows as its defined value; a tie, so channel 2's level leads.
    EXPECT_EQ(text, " @30 :  A @red Red ");
}

TEST(QZCueAnalyzerTest, WholeCueLines)
{
    ShowFixture show(5);
    for (qint64 c : {1, 2})
        show.setup->partForChannelNumberSubindex(c, 0)->setGroup("Front");
    for (qint64 c : {3, 4})
        show.setup->partForChannelNumberSubindex(c, 0)->setGroup("Back");
    show.setup->partForChannelNumberSubindex(5, 0)->setGroup("Side");
    auto cue = show.cue(1);
    cue->setChannelSubindexLevel(1, 0, 80);
    cue->setChannelSubindexLevel(2, 0, 80);
    cue->setChannelSubindexLevel(5, 0, 100);
    const auto analyzer = QZCueAnalyzer::cueAnalyzerWithChannelsSetupSubindex(show.setup.get(), 0);
    EXPECT_EQ(analyzer->subindex(), 0);
    EXPECT_EQ(analyzer->analyzeCue(*cue), "Front@80\nSide@100\n");
    EXPECT_EQ(analyzer->analyzeCue(*show.cue(2)), "");
    // A subindex the channels lack analyses to nothing.
    EXPECT_EQ(QZCueAnalyzer(show.setup.get(), 23).analyzeCue(*cue), "");
}

} // namespace
