// File › Import Channel Data… with a lighting designer's channel list: the
// sheet says which columns it reads, a header line is skipped, rows it cannot
// read are named in the window, a channel's address moves the channel with
// all its parameters, and an import that would do more than that says so
// first or is refused. Judged on the patch and on the wire.
#include "ImportPanels.h"
#include "common/ShippedHead.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "ui/PlaybackPanesFixture.h"
#include "ui/QZCueView.h"
#include "ui/QZReadNotesSheet.h"
#include "app/QZChannelDisplay.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/tables/QZImportExportMenu.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

// Answers every question with the button the test names, and keeps them.
class RecordingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        asked << request.messageText + QLatin1Char('\n') + request.informativeText;
        const qsizetype index = request.buttonTitles.indexOf(answer);
        return index < 0 ? 0 : int(index);
    }
    QStringList asked;
    QString answer = QStringLiteral("Import");
};

// Dimmers on channels 1 to 4 (addresses 1 to 4), an RGB LED as channel 25
// at 101-103 and a 16-bit moving spot as channel 31 from 121 (pan 121/122,
// dimmer 128/129). Cue 1, on stage, holds the LED's red, the spot's pan and
// its dimmer at full.
class ChannelDataImport : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        AlertPresenter::setCurrent(alerts);
        PlaybackPanesFixture::SetUp();
        if (HasFatalFailure())
            return;
        const auto setup = doc().channelsSetup();
        const auto led = shippedHeadAtAddress(QStringLiteral("RGB LED"), 101);
        const auto spot = shippedHeadAtAddress(QStringLiteral("Moving Spot 16-bit"), 121);
        ASSERT_TRUE(led && spot);
        ASSERT_TRUE(setup->replaceChannelTemplateAtIndex(24, led));
        ASSERT_TRUE(setup->replaceChannelTemplateAtIndex(30, spot));
        setup->makeSubchannelRefs();
        doc().updateForChangeToPatchTable();
        ASSERT_EQ(address(31, 0), 128);

        const auto cue = doc().cues()->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
        for (const auto &[channel, subindex] : {std::pair{25, 23}, std::pair{31, 2}, std::pair{31, 0}})
            doc().setCueChannelSubindexLevel(cue, channel, subindex, 100);
        cue->setUp(0);
        cue->setDown(0);
        doc().setModeToLive(true);
        doc().undoManager().removeAllActions();
        QZLiveControlsPane *pane = show->playbackPanes()->liveControls();
        QTest::mouseClick(pane->goButton(), Qt::LeftButton);
        ASSERT_TRUE(waitForSlot(101, 255));
        ASSERT_TRUE(waitForSlot(121, 255));
        ASSERT_TRUE(waitForSlot(128, 255));
    }
    void TearDown() override
    {
        PlaybackPanesFixture::TearDown();
        AlertPresenter::setCurrent(nullptr);
    }

    qint64 address(qint64 channel, qint64 subindex) const
    {
        const auto sc = doc().channelsSetup()->subchannelForNumberSubindex(channel, subindex);
        return sc ? sc->address() : -1;
    }
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // File › Import Channel Data…, the file chosen and the sheet's OK.
    QZOptionSheetDialog *importThroughTheSheet(const QString &path)
    {
        QWidget &window = *show->mainWindow();
        QMenu &file = QZImportExportMenu::menuNamed(*show->mainWindow()->menuBar(), QStringLiteral("File"));
        for (QAction *action : file.actions())
            if (action->text() == QStringLiteral("Import Channel Data…"))
                action->trigger();
        chooseInFilePanel(window, path);
        QZOptionSheetDialog *sheet = visibleDialogOf<QZOptionSheetDialog>(window);
        if (!sheet)
            return nullptr;
        auto *explanation = sheet->findChild<QLabel *>(QStringLiteral("explanation"));
        EXPECT_TRUE(explanation && explanation->isVisible());
        if (explanation) {
            EXPECT_TRUE(explanation->text().contains(QStringLiteral("Channel, Group, Use, Colour, Address")))
                << explanation->text().toStdString();
        }
        // The columns this list brings are taken.
        for (const char *key : {"import_group", "import_use", "import_color", "import_patch"})
            setOptionBox(*sheet, QLatin1String(key), true);
        clickSheetButton(*sheet, QDialogButtonBox::Ok);
        drainEvents();
        return sheet;
    }

    const std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    QTemporaryDir dir;
};

TEST_F(ChannelDataImport, ADesignersListMovesEachChannelWithAllItsParameters)
{
    const QString path = write(QStringLiteral("designer.csv"), "Channel,Address,Label,Position\r\n"
                                                               "25,201,LED batten 1,Pipe 1\r\n"
                                                               "31,301,\"Spot SR, top\",Pipe 2\r\n"
                                                               "Spot,401,Nothing\r\n"
                                                               "32,LED batten 4,Pipe 3\r\n");
    ASSERT_TRUE(importThroughTheSheet(path));
    // Nothing else changed, so nothing was asked; the rows not read are named.
    EXPECT_TRUE(alerts->asked.isEmpty()) << alerts->asked.join(QLatin1Char('|')).toStdString();
    QZReadNotesSheet *notes = visibleDialogOf<QZReadNotesSheet>(*show->mainWindow());
    ASSERT_TRUE(notes);
    const QString told = notes->notesView()->toPlainText();
    EXPECT_TRUE(told.contains(QStringLiteral("2 rows could not be read"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("line 4 \"Spot,401,Nothing\": not a channel number"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("line 5"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Columns not read: Position"))) << told.toStdString();
    notes->accept();

    // The LED moved whole, red green blue from 201, and got no intensity.
    const auto led = doc().channelsSetup()->channelTemplateForNumber(25);
    ASSERT_EQ(led->parts().size(), 1);
    EXPECT_EQ(led->parts().first()->subchannels().size(), 3);
    EXPECT_EQ(address(25, 23), 201);
    EXPECT_EQ(address(25, 25), 203);
    EXPECT_EQ(led->parts().first()->use(), QStringLiteral("LED batten 1"));
    // The spot keeps its offsets: pan at 301/302, its dimmer at 308/309.
    EXPECT_EQ(doc().channelsSetup()->channelTemplateForNumber(31)->parts().size(), 1);
    EXPECT_EQ(address(31, 2), 301);
    EXPECT_EQ(address(31, 0), 308);
    EXPECT_EQ(doc().channelsSetup()->channelTemplateForNumber(31)->parts().first()->use(),
              QStringLiteral("Spot SR, top"));
    // On the wire the look is where the file put it.
    EXPECT_TRUE(waitForSlot(201, 255));
    EXPECT_TRUE(waitForSlot(301, 255));
    EXPECT_TRUE(waitForSlot(308, 255));
    EXPECT_TRUE(latest.carries(101, 0, 0));
    EXPECT_TRUE(latest.carries(121, 0, 0));

    // One undo step, named after the file.
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Import designer.csv"));
    doc().undoManager().undo();
    EXPECT_EQ(address(25, 23), 101);
    EXPECT_EQ(address(31, 0), 128);
    EXPECT_FALSE(doc().undoManager().canUndo());
    EXPECT_TRUE(waitForSlot(101, 255));
}

// A channel beyond the show's count and a channel named twice are said in
// the question first; the show then has the channel, and the display shows it.
TEST_F(ChannelDataImport, AChannelBeyondTheShowAndARepeatedChannelAreSaidFirst)
{
    const qint64 count = doc().numberOfChannels();
    const qint64 beyond = count + 8;
    const QString path = write(QStringLiteral("grows.csv"), QStringLiteral("Channel,Address,Label\n"
                                                                           "%1,400,far\n"
                                                                           "3,,first\n"
                                                                           "3,,second\n")
                                                                .arg(beyond)
                                                                .toUtf8());
    ASSERT_TRUE(importThroughTheSheet(path));
    ASSERT_EQ(alerts->asked.size(), 1) << alerts->asked.join(QLatin1Char('|')).toStdString();
    const QString asked = alerts->asked.first();
    EXPECT_TRUE(asked.contains(QStringLiteral("It grows the show to %1 channels (from %2).").arg(beyond).arg(count)))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Channel 3 is named in more than one row: the last row is taken.")))
        << asked.toStdString();

    EXPECT_EQ(doc().numberOfChannels(), beyond);
    EXPECT_EQ(address(beyond, 0), 400);
    EXPECT_EQ(doc().channelsSetup()->channelTemplateForNumber(3)->parts().first()->use(), QStringLiteral("second"));
    const auto shown = [&] {
        for (const QZChannelBox &box : show->cueView()->display().channelBoxes())
            if (box.channel() == beyond)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(shown, 10000)) << "the display shows channel " << beyond;
}

// Imports that would do more than move the channels they name.
struct BeyondTheNamedChannels
{
    const char *name;
    const char *text;
    const char *answer;       // the button the operator presses, when asked
    const char *said;         // in the question or the refusal
    bool changes;             // whether the patch changed
};

class ChannelDataImportSays : public ChannelDataImport, public ::testing::WithParamInterface<BeyondTheNamedChannels>
{
};

const BeyondTheNamedChannels kBeyond[] = {
    {"unpatch_declined", "Channel,Address\n25,2\n", "Cancel", "It unpatches channels 2, 3, 4", false},
    {"unpatch_confirmed", "Channel,Address\n25,2\n", "Import", "It unpatches channels 2, 3, 4", true},
    {"new_part", "Channel,Address\n600,450\n", "Cancel", "It adds a part to channel 600", false},
    {"onto_its_own_pan", "31.0,,,,121\n", "Cancel", "It unpatches channel 31", false},
    {"two_on_one_address", "31.0,,,,120\n", "Import", "two parameters on one address: 121 (31.2 and 31 fine)", false},
    {"parameter_the_profile_lacks", "25.0,,LED batten 1,,101\n", "Import", "channel 25 has no parameter 0", false},
};

TEST_P(ChannelDataImportSays, BeforeItActs)
{
    const BeyondTheNamedChannels &c = GetParam();
    alerts->answer = QLatin1String(c.answer);
    const auto before = doc().channelsSetup();
    ASSERT_TRUE(importThroughTheSheet(write(QStringLiteral("list.csv"), c.text)));
    ASSERT_EQ(alerts->asked.size(), 1) << alerts->asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alerts->asked.first().contains(QLatin1String(c.said))) << alerts->asked.first().toStdString();
    EXPECT_EQ(doc().channelsSetup() != before, c.changes);
    if (c.changes) {
        EXPECT_EQ(address(25, 23), 2);
        EXPECT_EQ(address(1, 0), 1);
        EXPECT_TRUE(waitForSlot(2, 255));
    } else {
        EXPECT_EQ(address(25, 23), 101);
        EXPECT_EQ(address(31, 0), 128);
        EXPECT_FALSE(doc().channelsSetup()->subchannelForNumberSubindex(25, 0));
        EXPECT_FALSE(doc().undoManager().canUndo());
    }
}

INSTANTIATE_TEST_SUITE_P(Imports, ChannelDataImportSays, ::testing::ValuesIn(kBeyond),
                         [](const ::testing::TestParamInfo<BeyondTheNamedChannels> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tessaline::test
