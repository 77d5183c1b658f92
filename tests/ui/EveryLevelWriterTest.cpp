// Whatever control of the show window sets a cue's level, that is what the
// cue then shows and plays, with tracking on and in Cue Only: one row per
// control, acting where the operator acts, on cue 4 of eight (neither first
// nor last). Judged by the cue's D-Bus levels, the track sheet, the channel
// display and the loopback Art-Net wire after Go To Cue; and the cue after
// it shows what the mode says (the change with tracking on, what it played
// before in Cue Only).
#include "ui/PlaybackPanesFixture.h"

#include "app/QZDisplayModes.h"
#include "app/QZShowRemoteControl.h"
#include "app/inspector/QZLightTuningController.h"
#include "app/patch/QZPatchTableController.h"
#include "app/scripting/QZShowScripting.h"
#include "app/tables/QZFunctionTableModel.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZEditActions.h"
#include "common/PrivateSessionBus.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTColor.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "TableEditing.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include <functional>
#include <map>
#include <mutex>

namespace tessaline::test {
namespace {

class AnsweringAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override { return int(request.buttonTitles.size()) - 1; }
};

// A level of one parameter: channel, subindex, percent.
struct Level
{
    qint64 channel;
    qint64 subindex;
    double percent;
};

class EveryLevelWriter;

struct Writer
{
    const char *name;
    std::function<void(EveryLevelWriter &)> edit;
    std::vector<Level> expected; // what cue 4 plays afterwards
};

const std::vector<Writer> &writers();

// Cues 1-8 with tracking on: cue 1 sets 21>30@40, cues 2-8 each mark their
// own channel at full, cue 3 then sets 21>30@80 (tracked on to cue 8).
// Channel 12 is an RGB light. Cue 4 is current in the cue display, blind.
class EveryLevelWriter : public PlaybackPanesFixture, public ::testing::WithParamInterface<std::tuple<size_t, bool>>
{
public:
    using PlaybackPanesFixture::show;

    void SetUp() override
    {
        ASSERT_FALSE(startPrivateSessionBus(bus).isEmpty());
        AlertPresenter::setCurrent(std::make_shared<AnsweringAlerts>());
        PlaybackPanesFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        {
            std::lock_guard live(doc().liveStateLock());
            const auto setup = doc().channelsSetup();
            std::lock_guard<QZChannelsSetup> edit(*setup);
            for (qint64 s : {23, 24, 25})
                setup->channelTemplateForNumber(12)->subchannelForSubindexPartCreateKey(s, 1, true, QString());
        }
        doc().updateAllForChannelsSetup();
        doc().setTrackingMode(true);
        for (int n = 1; n <= 8; ++n) {
            auto cue = n == 1 ? makeCue(*doc().cues(), 1, 21, 30, 40) : makeCue(*doc().cues(), float(n), n, n, 100);
            cue->setUp(0);
            cue->setDown(0);
        }
        if (const auto zero = doc().cues()->existingCueForCueNumber(0))
            doc().cues()->deleteCue(zero);
        // Written as an operator writes it, so it runs on into cues 4-8.
        for (qint64 ch = 21; ch <= 30; ++ch)
            doc().recordCueChannelSubindexLevel(cue(3), ch, 0, 80);
        show->displayModes()->setCueDisplayMode();
        doc().setCurrentCueAndUpdate(cue(4));
        show->updateCueDisplay();
        doc().setTrackingMode(std::get<1>(GetParam()));
        // Go To Cue may follow Go To Cue as fast as the wire shows them.
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
        // The live controls read the guard when they become key.
        show->playback()->liveController().windowDidBecomeKey();
        doc().undoManager().removeAllActions();
        drainEvents();
    }
    void TearDown() override
    {
        PlaybackPanesFixture::TearDown();
        AlertPresenter::setCurrent(nullptr);
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    std::shared_ptr<QZCue> cue(float number) const { return doc().cues()->existingCueForCueNumber(number); }
    QLineEdit *commandField() const { return window->commandField(); }
    void typeCommand(const QString &text)
    {
        commandField()->setFocus();
        QTest::keyClicks(commandField(), text);
        QTest::keyClick(commandField(), Qt::Key_Return);
        drainEvents();
    }
    void chooseMenuItem(const char *menuTitle, const QString &title)
    {
        for (QAction *menuAction : window->menuBar()->actions())
            if (QMenu *menu = menuAction->menu();
                menu && menu->title().remove(QLatin1Char('&')) == QLatin1String(menuTitle)) {
                Q_EMIT menu->aboutToShow();
                for (QAction *item : menu->actions())
                    if (item->text() == title) {
                        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
                        item->trigger();
                        drainEvents();
                        return;
                    }
            }
        FAIL() << "no menu item " << title.toStdString();
    }
    static int columnTitled(const QAbstractItemModel *model, const QString &title)
    {
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        return -1;
    }
    QZTrackSheetWindow &trackSheet() { return QZTableWindows::openTrackSheet(*show); }
    QZLightTuningController &channelControls() const
    {
        return window->findChild<QZInspectorPane *>()->channelControlsController();
    }
    void highlightOnly(qint64 channel)
    {
        const auto setup = doc().channelsSetup();
        for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch)
            setup->setHighlightForChannelAtNumber(ch == channel, ch);
    }

    // What the cue's D-Bus object says it plays, by "channel.subindex".
    std::map<QString, double> dbusLevels(float number)
    {
        QProcess call;
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                    show->remoteControl()->scripting().objectPath() + QStringLiteral("/cues/") + QString::number(number),
                    QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    QStringLiteral("org.tessaline.Cue"), QStringLiteral("levels")});
        EXPECT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
        const QString out = QString::fromUtf8(call.readAllStandardOutput());
        static const QRegularExpression entry(
            QStringLiteral("'(\\d+)%1(\\d+)=([0-9.]+)'").arg(QRegularExpression::escape(universeSeparator())));
        std::map<QString, double> levels;
        for (auto it = entry.globalMatch(out); it.hasNext();) {
            const auto match = it.next();
            levels[match.captured(1) + u'.' + match.captured(2)] = match.captured(3).toDouble();
        }
        EXPECT_TRUE(out.startsWith(QLatin1Char('('))) << out.toStdString();
        return levels;
    }
    // The level of the map; D-Bus lists the levels that are up, so 0 where it has none.
    static double levelIn(const std::map<QString, double> &levels, const QString &key)
    {
        const auto it = levels.find(key);
        return it == levels.end() ? 0 : it->second;
    }
    static double percentOfText(const QString &text) { return text == QLatin1String("FL") ? 100 : floatValue(text); }
    double trackSheetLevel(float number, qint64 channel)
    {
        QTableView *table = trackSheet().table();
        const int row = int(doc().cues()->indexOfCue(cue(number).get()));
        const int column = columnTitled(table->model(), QString::number(channel));
        return percentOfText(table->model()->data(table->model()->index(row, column)).toString());
    }
    double displayLevel(float number, qint64 channel)
    {
        doc().setCurrentCueAndUpdate(cue(number));
        show->updateCueDisplay();
        drainEvents();
        QZCueView *view = show->cueView();
        return percentOfText(view->display().appearances(view->display().channelBoxContext()).at(size_t(channel - 1)).level);
    }
    // Go To Cue, then the wire carries the level in the channel's slot.
    bool wireAfterGoTo(float number, qint64 channel, double percent)
    {
        show->playback()->liveController().goToCueNamed(QString::number(number));
        return waitForSlot(int(channel), quint8(percentToDmxValue(float(percent))));
    }

    QProcess bus;
    QZConsoleMainWindow *window = nullptr;
};

const std::vector<Writer> &writers()
{
    static const std::vector<Writer> table = {
        {"command line", [](EveryLevelWriter &t) { t.typeCommand(QStringLiteral("9@55")); }, {{9, 0, 55}}},
        {"track sheet cell",
         [](EveryLevelWriter &t) {
             QTableView *table = t.trackSheet().table();
             editCell(table, 3, EveryLevelWriter::columnTitled(table->model(), QStringLiteral("9")),
                      QStringLiteral("55"));
         },
         {{9, 0, 55}}},
        {"Set in Selected Cues",
         [](EveryLevelWriter &t) {
             QZTrackSheetWindow &sheet = t.trackSheet();
             sheet.table()->selectRow(3);
             for (QLineEdit *field : sheet.findChildren<QLineEdit *>()) {
                 if (field->placeholderText() == QLatin1String("Channels (1>10)"))
                     field->setText(QStringLiteral("9"));
                 else if (field->placeholderText() == QLatin1String("Level"))
                     field->setText(QStringLiteral("55"));
             }
             for (QPushButton *button : sheet.findChildren<QPushButton *>())
                 if (button->text() == QLatin1String("Set in Selected Cues"))
                     QTest::mouseClick(button, Qt::LeftButton);
             drainEvents();
         },
         {{9, 0, 55}}},
        {"colour well",
         [](EveryLevelWriter &t) {
             t.highlightOnly(12);
             t.channelControls().reload();
             t.channelControls().setColor(CTColor::colorWithCalibratedRed(0.08, 0.15, 0.70));
             drainEvents();
         },
         {{12, 23, 8}, {12, 24, 15}, {12, 25, 70}}},
        {"channel controls level",
         [](EveryLevelWriter &t) {
             t.highlightOnly(9);
             t.channelControls().reload();
             t.channelControls().setSubindexLevelUpdate(0, 55, false);
             drainEvents();
         },
         {{9, 0, 55}}},
        {"Paste Cues Merging",
         [](EveryLevelWriter &t) {
             auto loose = t.cue(4)->copy();
             loose->clearLevelsForSubindex(-2);
             loose->setChannelSubindexLevel(9, 0, 55);
             t.show->editActions()->cueEditor().copyQZCue(loose);
             t.chooseMenuItem("Edit", QStringLiteral("Paste Cues Merging"));
         },
         {{9, 0, 55}}},
        {"Home All Levels", [](EveryLevelWriter &t) { t.chooseMenuItem("Edit", QStringLiteral("Home All Levels")); },
         {{21, 0, 0}, {4, 0, 0}}},
        {"+10 bump", [](EveryLevelWriter &t) { t.typeCommand(QStringLiteral("21@+10")); }, {{21, 0, 90}}},
        {"patch table level",
         [](EveryLevelWriter &t) {
             QZPatchTableWindow *patch = openPatchTable(*t.show);
             ASSERT_TRUE(patch);
             patch->controller().setAddressOrder(false);
             const int column = EveryLevelWriter::columnTitled(patch->model(), QStringLiteral("Level"));
             ASSERT_GE(column, 0);
             ASSERT_TRUE(patch->model()->setData(patch->model()->index(8, column), QStringLiteral("55"), Qt::EditRole));
             drainEvents();
         },
         {{9, 0, 55}}},
        {"D-Bus command",
         [](EveryLevelWriter &t) {
             QProcess call;
             call.start(QStringLiteral("gdbus"),
                        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                         QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                         t.show->remoteControl()->scripting().objectPath(), QStringLiteral("--method"),
                         QLatin1String(QZShowScripting::kInterfaceName) + QStringLiteral(".doCommandFromScript"),
                         QStringLiteral("9@55")});
             ASSERT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
             drainEvents();
         },
         {{9, 0, 55}}},
    };
    return table;
}

TEST_P(EveryLevelWriter, TheEditedCueShowsAndPlaysTheLevelAndTheNextCueWhatTheModeSays)
{
    const Writer &writer = writers()[std::get<0>(GetParam())];
    const bool tracking = std::get<1>(GetParam());
    SCOPED_TRACE(testing::Message() << writer.name << (tracking ? ", tracking" : ", Cue Only"));
    const auto key = [](const Level &l) { return QString::number(l.channel) + u'.' + QString::number(l.subindex); };
    const std::map<QString, double> nextBefore = dbusLevels(5);

    writer.edit(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(doc().undoManager().canUndo()) << "the edit is one undo step";

    const std::map<QString, double> edited = dbusLevels(4);
    const std::map<QString, double> next = dbusLevels(5);
    for (const Level &l : writer.expected) {
        SCOPED_TRACE(key(l).toStdString());
        EXPECT_NEAR(levelIn(edited, key(l)), l.percent, 0.5) << "D-Bus levels of cue 4";
        const double following = tracking ? l.percent : levelIn(nextBefore, key(l));
        EXPECT_NEAR(levelIn(next, key(l)), following, 0.5) << "D-Bus levels of cue 5";
        if (l.subindex != 0)
            continue;
        EXPECT_NEAR(trackSheetLevel(4, l.channel), l.percent, 0.5) << "the track sheet, cue 4";
        EXPECT_NEAR(trackSheetLevel(5, l.channel), following, 0.5) << "the track sheet, cue 5";
        EXPECT_NEAR(displayLevel(4, l.channel), l.percent, 0.5) << "the display, cue 4";
        EXPECT_NEAR(displayLevel(5, l.channel), following, 0.5) << "the display, cue 5";
        EXPECT_TRUE(wireAfterGoTo(4, l.channel, l.percent)) << "the wire after Go To Cue 4";
        EXPECT_TRUE(wireAfterGoTo(5, l.channel, following)) << "the wire after Go To Cue 5";
    }
}

std::string writerName(const testing::TestParamInfo<std::tuple<size_t, bool>> &info)
{
    std::string name = writers()[std::get<0>(info.param)].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (std::get<1>(info.param) ? "_tracking" : "_cue_only");
}

INSTANTIATE_TEST_SUITE_P(Controls, EveryLevelWriter,
                         testing::Combine(testing::Range<size_t>(0, writers().size()), testing::Bool()),
                         writerName);

} // namespace
} // namespace tessaline::test
