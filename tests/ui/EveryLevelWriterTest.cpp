// Whatever control of the show window sets a cue's level, that is what the
// cue then shows and plays, with tracking on and in Cue Only: one row per
// control, acting where the operator acts, on cue 4 of eight (neither first
// nor last). Judged by the cue's D-Bus levels, the track sheet, the channel
// display and the loopback Art-Net wire after Go To Cue; and the cue after
// it shows what the mode says (the change with tracking on, what it played
// before in Cue Only). Imports and group presets change the cues they name
// alone. Every edit is one named undo step, and a saved copy plays it.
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
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "common/PrivateSessionBus.h"
#include "common/TestPreferences.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTColor.h"
#include "platform/CTError.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZCommandButtonsView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/tables/QZTableWindows.h"
#include "ui/tables/QZTrackSheetWindow.h"
#include "ImportPanels.h"
#include "TableEditing.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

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

class LevelWriterShow;

struct Writer
{
    const char *name;
    std::function<void(LevelWriterShow &)> edit;
    std::vector<Level> expected; // what cue 4 plays afterwards
    // With tracking on the cue after takes the level too: an edit tracks;
    // an import, or a group the cue includes, changes the cue it names alone.
    bool tracks = true;
    // What the show holds before the edit, as the operator left it.
    std::function<void(LevelWriterShow &)> prepare = {};
    // What Undo is named after the edit, where the row says.
    const char *undoName = nullptr;
};

const std::vector<Writer> &writers();

// Cues 1-8 with tracking on: cue 1 sets 21>30@40, cues 2-8 each mark their
// own channel at full, cue 3 then sets 21>30@80 (tracked on to cue 8).
// Group 1 holds 2>5 at full and 21>30 at 80. Channel 12 is an RGB light.
// Cue 4 is current in the cue display, blind; tracking as tracking() says.
class LevelWriterShow : public PlaybackPanesFixture
{
public:
    using PlaybackPanesFixture::doc;
    using PlaybackPanesFixture::show;
    virtual bool tracking() const { return false; }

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
        const auto group = doc().groups()->cueForCueNumberCreateChannelsSetup(1, true, doc().channelsSetup().get());
        for (qint64 ch = 2; ch <= 30; ch = ch == 5 ? 21 : ch + 1)
            doc().recordCueChannelSubindexLevel(group, ch, 0, ch <= 5 ? 100 : 80);
        show->displayModes()->setCueDisplayMode();
        doc().setCurrentCueAndUpdate(cue(4));
        show->updateCueDisplay();
        doc().setTrackingMode(tracking());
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
    // A copy of the show saved now and opened again; none (and a failure) when it does not read back.
    std::unique_ptr<QZCueDocument> savedAndReopened()
    {
        CTError error;
        const QByteArray saved =
            doc().dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
        auto copy = std::make_unique<QZCueDocument>();
        if (saved.isEmpty() || !copy->readFromDataOfTypeError(saved, QLatin1String(QZCueDocument::kShowFileType), &error)) {
            ADD_FAILURE() << "the saved copy: " << error.description().toStdString();
            return nullptr;
        }
        copy->windowControllerDidLoadNib();
        return copy;
    }
    QLineEdit *commandField() const { return window->commandField(); }
    void typeCommand(const QString &text)
    {
        commandField()->setFocus();
        QTest::keyClicks(commandField(), text);
        QTest::keyClick(commandField(), Qt::Key_Return);
        drainEvents();
    }
    // Keys typed in the command field, the line then cleared with Escape.
    void typeKeys(const QString &keys)
    {
        commandField()->setFocus();
        QTest::keyClicks(commandField(), keys);
        drainEvents();
        QTest::keyClick(commandField(), Qt::Key_Escape);
        drainEvents();
    }
    // Keys typed in the channel display, ending with Return.
    void typeInDisplay(const QString &keys)
    {
        show->cueView()->setFocus();
        QTest::keyClicks(show->cueView(), keys);
        QTest::keyClick(show->cueView(), Qt::Key_Return);
        drainEvents();
    }
    void clickCommandButton(const QString &word)
    {
        auto *buttons = window->findChild<QZCommandButtonsView *>();
        ASSERT_TRUE(buttons);
        QPushButton *button = buttons->button(word);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    // A file of the test's folder holding the bytes.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    // File › the item, the file chosen in its panel, the options set on its
    // sheet and OK.
    void importFile(const QString &item, const QString &path, const std::function<void(QZOptionSheetDialog &)> &options)
    {
        chooseMenuItem("File", item);
        ASSERT_NO_FATAL_FAILURE(chooseInFilePanel(*window, path));
        QZOptionSheetDialog *sheet = visibleDialogOf<QZOptionSheetDialog>(*window);
        ASSERT_TRUE(sheet);
        ASSERT_NO_FATAL_FAILURE(options(*sheet));
        ASSERT_NO_FATAL_FAILURE(clickSheetButton(*sheet, QDialogButtonBox::Ok));
        drainEvents();
    }
    // File › Import Cues… of a show file holding the bytes, its cues alone
    // taken, Only channels 2 to 3.
    void importCuesOfChannels2To3(const QByteArray &file)
    {
        importFile(QString::fromUtf8("Import Cues…"), writeFile(QStringLiteral("other.qzcues"), file),
                   [](QZOptionSheetDialog &sheet) {
                       setOptionBox(sheet, QStringLiteral("merge_cues"), true);
                       setOptionBox(sheet, QStringLiteral("merge_groups"), false);
                       setOptionBox(sheet, QStringLiteral("merge_subs"), false);
                       setOptionBox(sheet, QStringLiteral("translate_on_import"), false);
                       setOptionBox(sheet, QStringLiteral("merge_limit_channel_range"), true);
                       typeOptionField(sheet, QStringLiteral("merge_limit_channel_low"), QStringLiteral("2"));
                       typeOptionField(sheet, QStringLiteral("merge_limit_channel_high"), QStringLiteral("3"));
                   });
    }
    // File › Import ASCII… of a file holding the text, its cues taken, its
    // channels translated or not.
    void importAscii(const QByteArray &text, bool translate)
    {
        importFile(QString::fromUtf8("Import ASCII…"), writeFile(QStringLiteral("cues.asc"), text),
                   [translate](QZOptionSheetDialog &sheet) {
                       setOptionBox(sheet, QStringLiteral("ascii_cues_enabled"), true);
                       setOptionBox(sheet, QStringLiteral("ascii_translate_enabled"), translate);
                   });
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

    // The command sent over D-Bus, which answers that it was done.
    void dbusCommand(const QString &command)
    {
        QProcess call;
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                    show->remoteControl()->scripting().objectPath(), QStringLiteral("--method"),
                    QLatin1String(QZShowScripting::kInterfaceName) + QStringLiteral(".doCommandFromScript"), command});
        ASSERT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
        drainEvents();
    }
    // Channels 21 and 22 typed in the window with cue 1 (21>30 at 40) in the
    // display (or on stage in Live), then "record group: 2" sent over D-Bus;
    // then back to cue 4 in the cue display.
    void recordGroupOfTypedSelection(bool live)
    {
        if (live) {
            chooseMenuItem("Display", QStringLiteral("Live Mode"));
            ASSERT_TRUE(wireAfterGoTo(1, 25, 40));
        } else {
            doc().setCurrentCueAndUpdate(cue(1));
            show->updateCueDisplay();
        }
        commandField()->setFocus();
        QTest::keyClicks(commandField(), QStringLiteral("21>22"));
        drainEvents();
        dbusCommand(QStringLiteral("record group: 2"));
        ASSERT_TRUE(doc().groups()->existingCueForCueNumber(2));
        QTest::keyClick(commandField(), Qt::Key_Escape);
        show->displayModes()->setCueDisplayMode();
        doc().setCurrentCueAndUpdate(cue(4));
        show->updateCueDisplay();
        doc().undoManager().removeAllActions();
    }
    // Group 2 recorded as an operator records it: the record key, the group
    // key and 2 typed ("record group: 2") with cue 1 (21>30 at 40) in the
    // display; then back to cue 4.
    void recordGroupFromCue1()
    {
        doc().setCurrentCueAndUpdate(cue(1));
        show->updateCueDisplay();
        typeCommand(QStringLiteral("rg2"));
        ASSERT_TRUE(doc().groups()->existingCueForCueNumber(2));
        show->displayModes()->setCueDisplayMode();
        doc().setCurrentCueAndUpdate(cue(4));
        show->updateCueDisplay();
        doc().undoManager().removeAllActions();
    }

    // What the cue's D-Bus object says it plays, by "channel.subindex".
    std::map<QString, double> dbusLevels(float number)
    {
        QProcess call;
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                    show->remoteControl()->scripting().objectPath() + QStringLiteral("/cues/")
                        + QString::number(number).replace(u'.', u'_'),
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
        return shownLevel(channel);
    }
    // The level the channel display shows in the channel's box.
    double shownLevel(qint64 channel) const
    {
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
    TestPreferences prefs;
    QZConsoleMainWindow *window = nullptr;
    QTemporaryDir files;
};

class EveryLevelWriter : public LevelWriterShow, public ::testing::WithParamInterface<std::tuple<size_t, bool>>
{
public:
    bool tracking() const override { return std::get<1>(GetParam()); }
};

// Another show whose cue (4 unless named) sets the levels (2@50, 3@30, 4@10
// and 21@10 unless given), as a show file.
QByteArray showFileWithCue4(float number = 4,
                            std::initializer_list<std::pair<int, int>> levels = {{2, 50}, {3, 30}, {4, 10}, {21, 10}})
{
    QZCueDocument other;
    other.windowControllerDidLoadNib();
    const auto four = other.cues()->cueForCueNumberCreateChannelsSetup(number, true, other.channelsSetup().get());
    four->setUp(0);
    four->setDown(0);
    for (const auto &[channel, level] : levels)
        other.recordCueChannelSubindexLevel(four, channel, 0, float(level));
    if (const auto zero = other.cues()->existingCueForCueNumber(0))
        other.cues()->deleteCue(zero);
    CTError error;
    const auto data = other.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error);
    EXPECT_TRUE(data) << error.description().toStdString();
    return data.value_or(QByteArray());
}

// A merge limited to channels 2 to 3 takes 2 and 3 of the file and keeps 4 and 21.
const std::vector<Level> kLimitedMerge = {{2, 0, 50}, {3, 0, 30}, {4, 0, 100}, {21, 0, 80}};

const std::vector<Writer> &writers()
{
    static const std::vector<Writer> table = {
        {"command line", [](LevelWriterShow &t) { t.typeCommand(QStringLiteral("9@55")); }, {{9, 0, 55}}},
        {"track sheet cell",
         [](LevelWriterShow &t) {
             QTableView *table = t.trackSheet().table();
             editCell(table, 3, LevelWriterShow::columnTitled(table->model(), QStringLiteral("9")),
                      QStringLiteral("55"));
         },
         {{9, 0, 55}}},
        {"Set in Selected Cues",
         [](LevelWriterShow &t) {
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
         [](LevelWriterShow &t) {
             t.highlightOnly(12);
             t.channelControls().reload();
             t.channelControls().setColor(CTColor::colorWithCalibratedRed(0.08, 0.15, 0.70));
             drainEvents();
         },
         {{12, 23, 8}, {12, 24, 15}, {12, 25, 70}}},
        {"channel controls level",
         [](LevelWriterShow &t) {
             t.highlightOnly(9);
             t.channelControls().reload();
             t.channelControls().setSubindexLevelUpdate(0, 55, false);
             drainEvents();
         },
         {{9, 0, 55}}},
        {"Paste Cues Merging",
         [](LevelWriterShow &t) {
             auto loose = t.cue(4)->copy();
             loose->clearLevelsForSubindex(-2);
             loose->setChannelSubindexLevel(9, 0, 55);
             t.show->editActions()->cueEditor().copyQZCue(loose);
             t.chooseMenuItem("Edit", QStringLiteral("Paste Cues Merging"));
         },
         {{9, 0, 55}}},
        {"Home All Levels", [](LevelWriterShow &t) { t.chooseMenuItem("Edit", QStringLiteral("Home All Levels")); },
         {{21, 0, 0}, {4, 0, 0}}},
        {"+10 bump", [](LevelWriterShow &t) { t.typeCommand(QStringLiteral("21@+10")); }, {{21, 0, 90}}},
        {"patch table level",
         [](LevelWriterShow &t) {
             QZPatchTableWindow *patch = openPatchTable(*t.show);
             ASSERT_TRUE(patch);
             patch->controller().setAddressOrder(false);
             const int column = LevelWriterShow::columnTitled(patch->model(), QStringLiteral("Level"));
             ASSERT_GE(column, 0);
             ASSERT_TRUE(patch->model()->setData(patch->model()->index(8, column), QStringLiteral("55"), Qt::EditRole));
             drainEvents();
         },
         {{9, 0, 55}}},
        {"D-Bus command", [](LevelWriterShow &t) { t.dbusCommand(QStringLiteral("9@55")); }, {{9, 0, 55}}},
        {"Import Cues, Only channels 2 to 3",
         [](LevelWriterShow &t) {
             t.importCuesOfChannels2To3(showFileWithCue4());
         },
         kLimitedMerge, false},
        // The channel range belongs to Import Cues' sheet: the text is read whole.
        {"Import ASCII, after a merge of channels 2 to 3",
         [](LevelWriterShow &t) {
             t.importAscii("Cue 4\nChan 2@50 3@30 4@10 21@10\nEnddata\n", false);
         },
         {{2, 0, 50}, {3, 0, 30}, {4, 0, 10}, {21, 0, 10}, {25, 0, 0}}, false,
         // As the merge sheet left it.
         [](LevelWriterShow &) {
             auto &defaults = CTUserDefaults::standardUserDefaults();
             defaults.setBoolForKey(true, QStringLiteral("merge_limit_channel_range"));
             defaults.setIntegerForKey(2, QStringLiteral("merge_limit_channel_low"));
             defaults.setIntegerForKey(3, QStringLiteral("merge_limit_channel_high"));
         }},
        {"Import ASCII, Translate channels",
         [](LevelWriterShow &t) {
             t.importAscii("Cue 4\nChan 7@FL\nEnddata\n", true);
         },
         // The text names all of cue 4: what it leaves out is 0.
         {{33, 0, 100}, {34, 0, 50}, {7, 0, 0}, {4, 0, 0}, {21, 0, 0}}, false,
         // Channel 7 of the text goes to 33, and to 34 at half its level.
         [](LevelWriterShow &t) {
             const auto translations = t.doc().channelTranslations();
             translations->patchAddressToItemNumberAsString(QStringLiteral("33"), QStringLiteral("7"));
             translations->patchAddressToItemNumberAsString(QStringLiteral("34@50"), QStringLiteral("7"));
         }},
        {"track sheet, Groups mode",
         [](LevelWriterShow &t) {
             QZTrackSheetWindow &sheet = t.trackSheet();
             sheet.modePopup()->setCurrentIndex(sheet.modePopup()->findText(QStringLiteral("Groups")));
             drainEvents();
             const auto group = t.doc().groups()->existingCueForCueNumber(1);
             editCell(sheet.table(), int(t.doc().groups()->indexOfCue(group.get())),
                      LevelWriterShow::columnTitled(sheet.table()->model(), QStringLiteral("9")), QStringLiteral("55"));
             sheet.modePopup()->setCurrentIndex(sheet.modePopup()->findText(QStringLiteral("Cues")));
             drainEvents();
         },
         {{9, 0, 55}, {2, 0, 100}}, false,
         // Cue 4 includes group 1.
         [](LevelWriterShow &t) {
             std::lock_guard live(t.doc().liveStateLock());
             t.cue(4)->setPresets({QStringLiteral("1")});
         }},
        // Group 1 at a level scales its levels into cue 4: 2>5 and 21>30 at
        // the level's share of 100 and 80.
        // Channel 3, out in cues 4 and 5, tracks on; channel 4 at full in cue
        // 4 alone does not (cue 5 plays another value).
        {"group: 1@50 typed", [](LevelWriterShow &t) { t.typeInDisplay(QStringLiteral("g1a50")); },
         {{2, 0, 50}, {3, 0, 50}, {25, 0, 40}}, true, {}, "group: 1@50"},
        {"Group button, 1@full",
         [](LevelWriterShow &t) {
             t.clickCommandButton(QStringLiteral("group"));
             t.typeInDisplay(QStringLiteral("1af"));
         },
         {{2, 0, 100}, {3, 0, 100}, {25, 0, 80}}, true, {}, "group: 1@100"},
        {"group: 1@00 typed", [](LevelWriterShow &t) { t.typeInDisplay(QStringLiteral("g1a00")); },
         {{2, 0, 0}, {4, 0, 0}, {25, 0, 0}}, true, {}, "group: 1@00"},
        // A group recorded from cue 1 holds 21>30 at 40: at 50 they go to 20.
        {"recordgroup, then group: 2@50 typed", [](LevelWriterShow &t) { t.typeInDisplay(QStringLiteral("g2a50")); },
         {{21, 0, 20}, {25, 0, 20}}, true, [](LevelWriterShow &t) { t.recordGroupFromCue1(); }, "group: 2@50"},
        {"recordgroup, then group: 2@50 over D-Bus",
         [](LevelWriterShow &t) { t.dbusCommand(QStringLiteral("group: 2@50")); }, {{21, 0, 20}, {25, 0, 20}}, true,
         [](LevelWriterShow &t) { t.recordGroupFromCue1(); }},
        // Included in cue 4, the recorded group plays its levels there alone.
        {"recordgroup, then Group: 2 typed", [](LevelWriterShow &t) { t.typeCommand(QStringLiteral("G2")); },
         {{21, 0, 40}, {25, 0, 40}}, false, [](LevelWriterShow &t) { t.recordGroupFromCue1(); }},
        // Channel 4 typed and the Dim Unselected key ("!"): the rest goes down to 30.
        {"Dim Unselected key typed", [](LevelWriterShow &t) { t.typeKeys(QStringLiteral("4!")); },
         {{21, 0, 30}, {25, 0, 30}}, true,
         [](LevelWriterShow &t) { t.prefs.setInteger("unselected_dim_level", 30); }},
        // The same from a door: its own list is what stays up.
        {"Dim Unselected over D-Bus", [](LevelWriterShow &t) { t.dbusCommand(QStringLiteral("4!")); },
         {{21, 0, 30}, {25, 0, 30}}, true,
         [](LevelWriterShow &t) {
             t.prefs.setInteger("unselected_dim_level", 30);
             t.highlightOnly(21);
         }},
        // Group 2 holds the channels typed before it was recorded (21, 22),
        // not every channel cue 1 lights.
        {"record group: over D-Bus after a typed selection, then group: 2@50",
         [](LevelWriterShow &t) { t.typeInDisplay(QStringLiteral("g2a50")); },
         {{21, 0, 20}, {22, 0, 20}, {25, 0, 80}}, true,
         [](LevelWriterShow &t) { t.recordGroupOfTypedSelection(false); }, "group: 2@50"},
        {"record group: over D-Bus after a selection typed in Live, then group: 2@50",
         [](LevelWriterShow &t) { t.typeInDisplay(QStringLiteral("g2a50")); },
         {{21, 0, 20}, {22, 0, 20}, {25, 0, 80}}, true,
         [](LevelWriterShow &t) { t.recordGroupOfTypedSelection(true); }, "group: 2@50"},
        // Channel 4 selected: the rest of what cue 4 plays goes down to 30.
        {"Dim Unselected Channels",
         [](LevelWriterShow &t) { t.chooseMenuItem("Edit", QStringLiteral("Dim Unselected Channels")); },
         {{21, 0, 30}, {25, 0, 30}}, true,
         [](LevelWriterShow &t) {
             t.prefs.setInteger("unselected_dim_level", 30);
             t.highlightOnly(4);
         }},
    };
    return table;
}

TEST_P(EveryLevelWriter, TheEditedCueShowsAndPlaysTheLevelAndTheNextCueWhatTheModeSays)
{
    const Writer &writer = writers()[std::get<0>(GetParam())];
    const bool tracking = std::get<1>(GetParam());
    SCOPED_TRACE(testing::Message() << writer.name << (tracking ? ", tracking" : ", Cue Only"));
    const auto key = [](const Level &l) { return QString::number(l.channel) + u'.' + QString::number(l.subindex); };
    if (writer.prepare) {
        writer.prepare(*this);
        drainEvents();
    }
    const std::map<QString, double> editedBefore = dbusLevels(4);
    const std::map<QString, double> nextBefore = dbusLevels(5);

    writer.edit(*this);
    ASSERT_FALSE(HasFatalFailure());
    const QString undoName = doc().undoManager().undoActionName();
    EXPECT_TRUE(doc().undoManager().canUndo()) << "the edit is one undo step";
    if (writer.undoName) {
        EXPECT_EQ(undoName, QString::fromUtf8(writer.undoName));
    }

    const std::map<QString, double> edited = dbusLevels(4);
    const std::map<QString, double> next = dbusLevels(5);
    // A copy saved now and opened again.
    CTError error;
    const QByteArray saved =
        doc().dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error).value_or(QByteArray());
    ASSERT_FALSE(saved.isEmpty()) << error.description().toStdString();
    QZCueDocument copy;
    ASSERT_TRUE(copy.readFromDataOfTypeError(saved, QLatin1String(QZCueDocument::kShowFileType), &error))
        << error.description().toStdString();
    copy.windowControllerDidLoadNib();
    const auto savedLevel = [&](float number, const Level &l) {
        const auto c = copy.cues()->existingCueForCueNumber(number);
        return c ? copy.playedLevelForCueChannelSubindex(*c, l.channel, l.subindex) : -1;
    };
    for (const Level &l : writer.expected) {
        SCOPED_TRACE(key(l).toStdString());
        EXPECT_NEAR(levelIn(edited, key(l)), l.percent, 0.5) << "D-Bus levels of cue 4";
        const double following = tracking && writer.tracks ? l.percent : levelIn(nextBefore, key(l));
        EXPECT_NEAR(levelIn(next, key(l)), following, 0.5) << "D-Bus levels of cue 5";
        EXPECT_NEAR(savedLevel(4, l), l.percent, 0.5) << "the saved copy, cue 4";
        EXPECT_NEAR(savedLevel(5, l), following, 0.5) << "the saved copy, cue 5";
        if (l.subindex != 0)
            continue;
        EXPECT_NEAR(trackSheetLevel(4, l.channel), l.percent, 0.5) << "the track sheet, cue 4";
        EXPECT_NEAR(trackSheetLevel(5, l.channel), following, 0.5) << "the track sheet, cue 5";
        EXPECT_NEAR(displayLevel(4, l.channel), l.percent, 0.5) << "the display, cue 4";
        EXPECT_NEAR(displayLevel(5, l.channel), following, 0.5) << "the display, cue 5";
        EXPECT_TRUE(wireAfterGoTo(4, l.channel, l.percent)) << "the wire after Go To Cue 4";
        EXPECT_TRUE(wireAfterGoTo(5, l.channel, following)) << "the wire after Go To Cue 5";
    }

    // One undo takes the whole edit back.
    EXPECT_EQ(doc().undoManager().undoActionName(), undoName) << "looking is no step of its own";
    doc().undoManager().undo();
    drainEvents();
    const std::map<QString, double> undone = dbusLevels(4);
    const std::map<QString, double> nextUndone = dbusLevels(5);
    for (const Level &l : writer.expected) {
        SCOPED_TRACE(key(l).toStdString());
        EXPECT_NEAR(levelIn(undone, key(l)), levelIn(editedBefore, key(l)), 0.5) << "cue 4 after Undo";
        EXPECT_NEAR(levelIn(nextUndone, key(l)), levelIn(nextBefore, key(l)), 0.5) << "cue 5 after Undo";
    }
}

// In live display a group at a level goes on stage: on cue 1 (21>30 at 40),
// group 1 at 50 sets 2>5 to 50 and 21>30 to 40, at full 100 and 80, at 00
// both out; each is one undo step named as typed, and Undo puts the stage back.
using LiveGroupLevels = LevelWriterShow;

TEST_F(LiveGroupLevels, GroupAtALevelSetsItsLevelsOnStageInOneNamedStep)
{
    chooseMenuItem("Display", QStringLiteral("Live Mode"));
    ASSERT_TRUE(doc().liveMode());
    ASSERT_TRUE(wireAfterGoTo(1, 25, 40));
    drainEvents();
    const auto onStage = [&](double two, double twentyFive) {
        for (const auto &[channel, level] : {std::pair<qint64, double>{2, two}, {5, two}, {25, twentyFive}}) {
            SCOPED_TRACE(channel);
            EXPECT_NEAR(doc().liveCue()->levelForChannelSubindex(channel, 0), level, 0.5) << "the live cue";
            EXPECT_NEAR(shownLevel(channel), level, 0.5) << "the live display";
            EXPECT_TRUE(waitForSlot(int(channel), quint8(percentToDmxValue(float(level))))) << "the wire";
        }
    };
    struct Step
    {
        bool groupButton;
        const char *keys;
        const char *undoName;
        double two, twentyFive;
    };
    for (const Step &step : {Step{false, "g1a50", "group: 1@50", 50, 40}, Step{true, "1af", "group: 1@100", 100, 80},
                             Step{false, "g1a00", "group: 1@00", 0, 0}}) {
        SCOPED_TRACE(step.undoName);
        if (step.groupButton)
            clickCommandButton(QStringLiteral("group"));
        typeInDisplay(QLatin1String(step.keys));
        EXPECT_EQ(doc().undoManager().undoActionName(), QLatin1String(step.undoName));
        onStage(step.two, step.twentyFive);
    }
    QTest::keyClick(show->cueView(), Qt::Key_Z, Qt::ControlModifier);
    drainEvents();
    SCOPED_TRACE("Undo");
    onStage(100, 80);
}

// In Live on cue 4, channel 4 typed and the Dim Unselected key: the stage
// dims at once (21>30 from 80 to 30, channel 4 stays at full), in one undo
// step, and Undo puts the stage back.
TEST_F(LiveGroupLevels, TheDimUnselectedKeyTypedInLiveDimsTheStageInOneStep)
{
    prefs.setInteger("unselected_dim_level", 30);
    chooseMenuItem("Display", QStringLiteral("Live Mode"));
    ASSERT_TRUE(wireAfterGoTo(4, 25, 80));
    doc().undoManager().removeAllActions();
    drainEvents();
    const auto onStage = [&](double dimmed) {
        for (const auto &[channel, level] : {std::pair<qint64, double>{21, dimmed}, {25, dimmed}, {4, 100}}) {
            SCOPED_TRACE(channel);
            EXPECT_NEAR(shownLevel(channel), level, 0.5) << "the live display";
            EXPECT_TRUE(waitForSlot(int(channel), quint8(percentToDmxValue(float(level))))) << "the wire";
        }
    };
    typeKeys(QStringLiteral("4!"));
    onStage(30);
    ASSERT_TRUE(doc().undoManager().canUndo());
    QTest::keyClick(show->cueView(), Qt::Key_Z, Qt::ControlModifier);
    drainEvents();
    SCOPED_TRACE("Undo");
    onStage(80);
}

// A row's name as a test's name.
std::string testName(const char *text)
{
    std::string name = text;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Helpers of the list tables: the cue made current in the cue display and a
// command typed on it; a command sent over D-Bus.
void typeOn(LevelWriterShow &t, float number, const QString &command)
{
    t.doc().setCurrentCueAndUpdate(t.cue(number));
    t.show->updateCueDisplay();
    t.typeCommand(command);
}
void dbusCommand(LevelWriterShow &t, const QString &command)
{
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                t.show->remoteControl()->scripting().objectPath(), QStringLiteral("--method"),
                QLatin1String(QZShowScripting::kInterfaceName) + QStringLiteral(".doCommandFromScript"), command});
    ASSERT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    drainEvents();
}

// A change to the cue list, then a tracked edit typed on another cue: the
// cue the row names keeps its look, marks it as a change, and a saved copy
// plays it. Tracking on.
struct ListChange
{
    const char *name;
    std::function<void(LevelWriterShow &)> prepare; // as the operator left the show
    std::function<void(LevelWriterShow &)> change;
    float edited;
    const char *edit;
    float judged;
    qint64 channel;
    double percent;
};

const std::vector<ListChange> &listChanges()
{
    static const std::vector<ListChange> table = {
        // Cue 4 moves after cue 8, which holds 10 where it holds 80.
        {"moveTo", [](LevelWriterShow &t) { typeOn(t, 6, QStringLiteral("25@10")); },
         [](LevelWriterShow &t) { dbusCommand(t, QStringLiteral("cue:4;moveTo:8.5")); }, 8, "25@20", 8.5, 25, 80},
        // Cue 4 set 50 (tracked into 5-8) and is deleted: cue 5 follows cue 3's 80.
        {"Delete Cue", [](LevelWriterShow &t) { typeOn(t, 4, QStringLiteral("25@50")); },
         [](LevelWriterShow &t) {
             t.doc().setCurrentCueAndUpdate(t.cue(4));
             t.chooseMenuItem("Edit", QStringLiteral("Delete Cue"));
         },
         3, "25@20", 5, 25, 50},
        {"Import ASCII into cue 4", {},
         [](LevelWriterShow &t) { t.importAscii("Cue 4\nChan 21@10\nEnddata\n", false); }, 4, "21@30", 5, 21, 80},
        {"Import Cues into cue 4", {},
         [](LevelWriterShow &t) {
             const QString path = t.writeFile(QStringLiteral("other.qzcues"), showFileWithCue4());
             t.importFile(QString::fromUtf8("Import Cues…"), path, [](QZOptionSheetDialog &sheet) {
                 setOptionBox(sheet, QStringLiteral("merge_cues"), true);
                 setOptionBox(sheet, QStringLiteral("merge_groups"), false);
                 setOptionBox(sheet, QStringLiteral("merge_subs"), false);
                 setOptionBox(sheet, QStringLiteral("translate_on_import"), false);
                 setOptionBox(sheet, QStringLiteral("merge_limit_channel_range"), false);
             });
         },
         4, "21@30", 5, 21, 80},
        // Cue 4 marks channel 22 at the 80 it tracked: the merge keeps that mark.
        {"Import Cues into cue 4, Only channels 2 to 3",
         [](LevelWriterShow &t) { typeOn(t, 4, QStringLiteral("22@80")); },
         [](LevelWriterShow &t) {
             t.importCuesOfChannels2To3(showFileWithCue4());
         },
         3, "22@50", 4, 22, 80},
        // A copy of cue 6 (channel 6 at full) before cue 3, which holds 0 there.
        {"copyTo", {}, [](LevelWriterShow &t) { dbusCommand(t, QStringLiteral("cue:6;copyTo:2.5")); }, 2.5, "6@20", 3, 6, 0},
        // Blocked cue 5 holds 10, unmarked, after cue 4's 80; then unblocked.
        {"unblock",
         [](LevelWriterShow &t) {
             t.show->editActions()->cueEditor().toggleBlockTrackingForCue(t.cue(5));
             typeOn(t, 5, QStringLiteral("25@10"));
             t.highlightOnly(25);
             t.chooseMenuItem("Edit", QStringLiteral("Unmark Selected"));
         },
         [](LevelWriterShow &t) { t.show->editActions()->cueEditor().toggleBlockTrackingForCue(t.cue(5)); }, 4,
         "25@30", 5, 25, 10},
    };
    return table;
}

// A table of rows with tracking on.
class TrackingRows : public LevelWriterShow, public ::testing::WithParamInterface<size_t>
{
public:
    bool tracking() const override { return true; }
};

using ListChanges = TrackingRows;

TEST_P(ListChanges, TheCueAfterAChangeKeepsItsLookThroughTheNextTrackedEdit)
{
    const ListChange &row = listChanges()[GetParam()];
    SCOPED_TRACE(row.name);
    if (row.prepare) {
        ASSERT_NO_FATAL_FAILURE(row.prepare(*this));
    }
    ASSERT_NO_FATAL_FAILURE(row.change(*this));
    ASSERT_TRUE(cue(row.judged) && cue(row.edited));
    EXPECT_TRUE(cue(row.judged)->markForChannelSubindex(row.channel, 0)) << "the change is marked";
    const QString key = QString::number(row.channel) + QStringLiteral(".0");
    ASSERT_NEAR(levelIn(dbusLevels(row.judged), key), row.percent, 0.5) << "D-Bus levels before the edit";

    typeOn(*this, row.edited, QLatin1String(row.edit));
    EXPECT_NEAR(levelIn(dbusLevels(row.judged), key), row.percent, 0.5) << "D-Bus levels after the edit";
    EXPECT_NEAR(trackSheetLevel(row.judged, row.channel), row.percent, 0.5) << "the track sheet";
    EXPECT_TRUE(wireAfterGoTo(row.judged, row.channel, row.percent)) << "the wire after Go To Cue";
    const auto copy = savedAndReopened();
    ASSERT_TRUE(copy);
    const auto reopened = copy->cues()->existingCueForCueNumber(row.judged);
    ASSERT_TRUE(reopened);
    EXPECT_NEAR(copy->playedLevelForCueChannelSubindex(*reopened, row.channel, 0), row.percent, 0.5)
        << "the saved copy";
}

INSTANTIATE_TEST_SUITE_P(Changes, ListChanges, testing::Range<size_t>(0, listChanges().size()),
                         [](const testing::TestParamInfo<size_t> &info) { return testName(listChanges()[info.param].name); });

// A tracked edit, typed after the show was built or changed as the row
// says, reaches the later cues the row names, or stops before them: each
// judged on the wire after Go To Cue, in D-Bus levels and in a copy saved
// and opened again. Tracking on.
struct Played
{
    float cue;
    qint64 channel;
    double percent;
    double within = 0.5; // a typed level reads back as typed, not as its 8-bit step
};

struct Correction
{
    const char *name;
    std::function<void(LevelWriterShow &)> build; // as the operator left the show
    std::function<void(LevelWriterShow &)> edit;
    std::vector<Played> played;
};

// In Live on cue 8: 31>33@30 recorded as cue 9, 31@50 as cue 10, 32@50 as
// cue 11, the levels typed in the window and each record sent over D-Bus;
// then Unmark All releases what Live holds.
void buildInLive(LevelWriterShow &t)
{
    t.chooseMenuItem("Display", QStringLiteral("Live Mode"));
    ASSERT_TRUE(t.wireAfterGoTo(8, 25, 80));
    for (const char *command : {"31>33@30", "record:9", "31@50", "record:10", "32@50", "record:11"}) {
        if (QLatin1String(command).startsWith(QLatin1String("record")))
            t.dbusCommand(QLatin1String(command));
        else
            t.typeCommand(QLatin1String(command));
    }
    ASSERT_TRUE(t.cue(11));
    // The levels typed in Live are released: the cues play on stage again.
    t.chooseMenuItem("Edit", QStringLiteral("Unmark All"));
    t.show->displayModes()->setCueDisplayMode();
    ASSERT_FALSE(t.doc().liveMode());
    for (float number : {9.0f, 10.0f, 11.0f}) {
        t.cue(number)->setUp(0);
        t.cue(number)->setDown(0);
    }
}

const std::vector<Correction> &corrections()
{
    static const std::vector<Correction> table = {
        // Cues 10 and 11 changed channels 31 and 32 alone: 33 runs on.
        {"a show built from Live, then corrected in an earlier cue", buildInLive,
         [](LevelWriterShow &t) { typeOn(t, 9, QStringLiteral("33@60")); },
         {{10, 33, 60}, {11, 33, 60}, {11, 31, 50}, {11, 32, 50}}},
        // Cue 5 plays channel 25 from group 1 (80): the edit of cue 4 stops there.
        {"a cue including a group between the edited cue and later cues",
         [](LevelWriterShow &t) { typeOn(t, 5, QStringLiteral("G1")); },
         [](LevelWriterShow &t) { typeOn(t, 4, QStringLiteral("25@55")); },
         {{4, 25, 55}, {5, 25, 80}, {6, 25, 80}, {8, 25, 80}}},
        // Cue 4.5 is made by a merge of channels 2 and 3: it holds cue 4's
        // look everywhere else, and the 70 % as typed.
        {"a merge of channels 2 to 3 that makes a cue",
         [](LevelWriterShow &t) {
             t.importCuesOfChannels2To3(showFileWithCue4(4.5, {{2, 70}, {3, 30}, {21, 10}}));
             ASSERT_TRUE(t.cue(4.5f));
             t.cue(4.5f)->setUp(0);
             t.cue(4.5f)->setDown(0);
         },
         [](LevelWriterShow &t) { typeOn(t, 3, QStringLiteral("26@20")); },
         {{4.5, 2, 70, 0.01}, {4.5, 3, 30, 0.01}, {4.5, 4, 100}, {4.5, 21, 80}, {4.5, 25, 80}, {4.5, 26, 20},
          {5, 26, 20}, {5, 2, 0}}},
    };
    return table;
}

using Corrections = TrackingRows;

TEST_P(Corrections, TheTrackedEditReachesTheCuesThatPlayedTheOldLevel)
{
    const Correction &row = corrections()[GetParam()];
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(row.build(*this));
    drainEvents();
    ASSERT_NO_FATAL_FAILURE(row.edit(*this));
    drainEvents();
    const auto copy = savedAndReopened();
    ASSERT_TRUE(copy);
    for (const Played &p : row.played) {
        SCOPED_TRACE(testing::Message() << "cue " << p.cue << ", channel " << p.channel);
        ASSERT_TRUE(cue(p.cue));
        const QString key = QString::number(p.channel) + QStringLiteral(".0");
        EXPECT_NEAR(levelIn(dbusLevels(p.cue), key), p.percent, p.within) << "D-Bus levels";
        const auto reopened = copy->cues()->existingCueForCueNumber(p.cue);
        ASSERT_TRUE(reopened);
        EXPECT_NEAR(copy->playedLevelForCueChannelSubindex(*reopened, p.channel, 0), p.percent, p.within)
            << "the saved copy";
        EXPECT_TRUE(wireAfterGoTo(p.cue, p.channel, p.percent)) << "the wire after Go To Cue";
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, Corrections, testing::Range<size_t>(0, corrections().size()),
                         [](const testing::TestParamInfo<size_t> &info) { return testName(corrections()[info.param].name); });

// A level typed into a cue for a channel a group it includes holds is
// refused with the reason, at the door that asked: the cue goes on playing
// the group's level.
TEST_F(LevelWriterShow, ALevelAGroupHoldsInTheCueIsRefusedWithTheReason)
{
    typeOn(*this, 5, QStringLiteral("G1"));
    const int steps = doc().undoManager().undoGroupCount();
    QProcess call;
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"),
                show->remoteControl()->scripting().objectPath(), QStringLiteral("--method"),
                QLatin1String(QZShowScripting::kInterfaceName) + QStringLiteral(".doCommandFromScript"),
                QStringLiteral("25@55")});
    ASSERT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning; }, 20000));
    drainEvents();
    EXPECT_NE(call.exitCode(), 0);
    const QString answer = QString::fromUtf8(call.readAllStandardError());
    EXPECT_TRUE(answer.contains(QLatin1String("Cue 5 plays channel 25 from group 1"))) << answer.toStdString();
    EXPECT_EQ(doc().undoManager().undoGroupCount(), steps) << "a refused level leaves no step to undo";
    EXPECT_NEAR(levelIn(dbusLevels(5), QStringLiteral("25.0")), 80, 0.5);
    EXPECT_TRUE(wireAfterGoTo(5, 25, 80));
}

// A new cue, in the cue display or from Live, holds the look of the cue
// before it (cue 3: 3 at full, 21>30 at 80) and what the record names;
// cue 4 after it keeps its own look (4 at full, 9 out), in both modes.
struct NewCue
{
    const char *name;
    std::function<void(LevelWriterShow &)> make;
    float number;
    std::vector<Level> named; // what the record writes beside the look before
};

const std::vector<NewCue> &newCues()
{
    static const std::vector<NewCue> table = {
        {"channel list, cue display", [](LevelWriterShow &t) { typeOn(t, 4, QStringLiteral("4@record:3.5")); }, 3.5,
         {{4, 0, 100}}},
        {"channel list, Live",
         [](LevelWriterShow &t) {
             t.chooseMenuItem("Display", QStringLiteral("Live Mode"));
             ASSERT_TRUE(t.wireAfterGoTo(3, 25, 80));
             t.typeCommand(QStringLiteral("9@55"));
             t.typeCommand(QStringLiteral("9@record:3.5"));
         },
         3.5, {{9, 0, 55}}},
        {"Add Cue after cue 3",
         [](LevelWriterShow &t) {
             t.doc().setCurrentCueAndUpdate(t.cue(3));
             t.chooseMenuItem("Edit", QStringLiteral("Add Cue"));
         },
         3.1f, {}},
    };
    return table;
}

class NewCues : public LevelWriterShow, public ::testing::WithParamInterface<std::tuple<size_t, bool>>
{
public:
    bool tracking() const override { return std::get<1>(GetParam()); }
};

TEST_P(NewCues, ANewCueStartsFromTheLookBeforeItAndTheCueAfterKeepsItsOwn)
{
    const NewCue &row = newCues()[std::get<0>(GetParam())];
    SCOPED_TRACE(row.name);
    const std::map<QString, double> fourBefore = dbusLevels(4);
    ASSERT_NO_FATAL_FAILURE(row.make(*this));
    const auto made = cue(row.number);
    ASSERT_TRUE(made);
    made->setUp(0);
    made->setDown(0);
    std::map<QString, double> expected = {{QStringLiteral("3.0"), 100}, {QStringLiteral("21.0"), 80},
                                          {QStringLiteral("30.0"), 80}};
    for (const Level &l : row.named)
        expected[QString::number(l.channel) + QStringLiteral(".0")] = l.percent;
    const std::map<QString, double> levels = dbusLevels(row.number);
    const std::map<QString, double> four = dbusLevels(4);
    for (const auto &[key, percent] : expected) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_NEAR(levelIn(levels, key), percent, 0.5) << "D-Bus levels of the new cue";
        EXPECT_NEAR(levelIn(four, key), levelIn(fourBefore, key), 0.5) << "cue 4";
        const qint64 channel = key.section(u'.', 0, 0).toLongLong();
        EXPECT_TRUE(wireAfterGoTo(row.number, channel, percent)) << "the wire after Go To Cue";
    }
    for (const Level &l : row.named)
        EXPECT_TRUE(made->markForChannelSubindex(l.channel, 0)) << "what the record names is marked";
}

INSTANTIATE_TEST_SUITE_P(Records, NewCues,
                         testing::Combine(testing::Range<size_t>(0, newCues().size()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<size_t, bool>> &info) {
                             std::string name = newCues()[std::get<0>(info.param)].name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + (std::get<1>(info.param) ? "_tracking" : "_cue_only");
                         });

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
