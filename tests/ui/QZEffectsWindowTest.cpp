#include "playback/ShowFixture.h"

#include "app/playback/QZEffectChannelStepsModel.h"
#include "app/playback/QZEffectsWindowController.h"
#include "platform/CTUndoManager.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZEffectSubchannel.h"
#include "cues/QZCueActions.h"
#include "ui/playback/QZEffectsWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace tessaline::test {
namespace {

// The effects window over a show whose output passes run on a test clock.
class EffectsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        // Cue n puts channel n at full and records the other three at 0, as
        // an operator types them, so none plays a level the cue before it
        // held.
        for (int n = 1; n <= 4; ++n) {
            const auto cue = show->cue(float(n), n, n, 100, 0, 0);
            for (int other = 1; other <= 4; ++other)
                if (other != n)
                    show->doc.recordCueChannelSubindexLevel(cue, other, 0, 0);
        }
        window = std::make_unique<QZEffectsWindow>(list(), show->doc.undoManager());
        // No effect files around: the add choices are the two new kinds and Import.
        window->controller().setEffectFolders(folder.filePath(QStringLiteral("library")),
                                              folder.filePath(QStringLiteral("user")));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    QZEffectList &list() { return show->playback->effectList(); }
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    // The one channel of 1-4 that is up on the wire, 0 for none or several.
    int channelOnTheWire() const
    {
        int up = 0;
        for (int ch = 1; ch <= 4; ++ch)
            if (out->levels[size_t(ch - 1)] == 255)
                up = up ? -1 : ch;
        return std::max(up, 0);
    }
    // Add, then the entry of its menu ("New Channel Effect", "New Preset Effect", ...).
    void addEffect(const QString &choice = QStringLiteral("New Preset Effect"))
    {
        QTest::mouseClick(window->addButton(), Qt::LeftButton);
        ASSERT_TRUE(window->addMenu()->isVisible());
        bool chosen = false;
        for (QAction *action : window->addMenu()->actions())
            if (action->text() == choice) {
                window->addMenu()->close();
                action->trigger();
                chosen = true;
            }
        ASSERT_TRUE(chosen) << choice.toStdString();
        QCoreApplication::processEvents();
        // The closed menu hands the keys back to the window.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    // Answers the open text sheet with the text, as OK does.
    void answerSheet(const QString &text)
    {
        QInputDialog *sheet = window->openSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        sheet->setTextValue(text);
        sheet->accept();
        QCoreApplication::processEvents();
    }
    // Types into a cell of a table as a person does: F2 on the cell, the
    // text, Return.
    static void typeInCell(QAbstractItemView *table, int row, const QString &text)
    {
        typeInCell(table, table->model()->index(row, 0), text);
    }
    static void typeInCell(QAbstractItemView *table, const QModelIndex &cell, const QString &text)
    {
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Types into a field as a person does, ending with Return.
    static void typeInField(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        field->clearFocus();
        QCoreApplication::processEvents();
    }
    void selectEffectRow(int row)
    {
        window->effectsTable()->setCurrentIndex(window->effectsTable()->model()->index(row, 1));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
    std::unique_ptr<QZEffectsWindow> window;
    QTemporaryDir folder;
};

// A four-step chase made in the window (steps typed in reverse order) at
// rate 200 % steps every second (the 0.5 s follow-on doubled) on the wire,
// and stops from the window. No cue has gone out before it.
TEST_F(EffectsWindow, AFourStepChaseMadeInTheWindowRunsAtItsRate)
{
    addEffect();
    ASSERT_EQ(list().numberOfEffects(), 1);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(window->addStepButton(), Qt::LeftButton);
    ASSERT_EQ(window->stepsTable()->model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        typeInCell(window->stepsTable(), row, QString::number(4 - row));
    const auto effect = list().effectAtIndex(0);
    EXPECT_EQ(effect->presetReferences(), QList<double>({4, 3, 2, 1}));

    window->rateField()->setFocus();
    window->rateField()->selectAll();
    QTest::keyClicks(window->rateField(), QStringLiteral("200"));
    QTest::keyClick(window->rateField(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(effect->rate(), 2.0);
    QTest::mouseClick(window->overrideBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, window->overrideBox()->height() / 2));
    EXPECT_TRUE(effect->overrideTime());

    clock->set(1000);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    ASSERT_TRUE(effect->effectIsRunning());
    EXPECT_EQ(window->effectsTable()->model()->index(0, 0).data().toString(), QStringLiteral("\u25c7"));
    EXPECT_FALSE(window->startButton()->isEnabled());
    QList<int> seen;
    for (int pass = 1; pass <= 90; ++pass) {
        passAt(pass * 0.05);
        const int ch = channelOnTheWire();
        if (ch && (seen.isEmpty() || seen.last() != ch))
            seen << ch;
        if (pass == 18) {
            EXPECT_EQ(seen, QList<int>({4})) << "no step before a full second";
        }
        if (pass == 38) {
            EXPECT_EQ(seen, QList<int>({4, 3}));
        }
    }
    EXPECT_EQ(seen, QList<int>({4, 3, 2, 1, 4})) << "four steps a second apart, then round again";
    // With TESSALINE_PLAYBACK_SHOTS set to a folder, the running window is
    // rendered there for the README.
    if (const QString folder = qEnvironmentVariable("TESSALINE_PLAYBACK_SHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/effects-window.png")));
    }

    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(effect->effectIsRunning());
    EXPECT_EQ(window->effectsTable()->model()->index(0, 0).data().toString(), QString());
}

// Adding and deleting effects are undone as the user made them; the master
// slider moves the current effect's master.
TEST_F(EffectsWindow, AddAndDeleteUndoAndTheSliderSetsTheMaster)
{
    CTUndoManager &undo = show->doc.undoManager();
    addEffect();
    addEffect();
    ASSERT_EQ(list().numberOfEffects(), 2);
    const auto second = list().effectAtIndex(1);
    EXPECT_EQ(window->controller().currentEffect(), second);

    window->masterSlider()->setFocus();
    QTest::keyClick(window->masterSlider(), Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(second->masterLevel(), 90);

    QTest::mouseClick(window->deleteButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(list().numberOfEffects(), 1);
    undo.undo();
    ASSERT_EQ(list().numberOfEffects(), 2);
    EXPECT_EQ(list().effectAtIndex(1), second) << "the same effect comes back";
    EXPECT_EQ(window->effectsTable()->model()->rowCount(), 2);
    undo.undo();
    undo.undo();
    EXPECT_EQ(list().numberOfEffects(), 0);
    EXPECT_FALSE(window->deleteButton()->isEnabled());
}

// Effects are put in order by dragging their rows: row 0 dropped before row
// 3 lands at index 2 and stays the chosen one. Adding, moving and deleting
// each name their own undo step, and undo puts the order back.
TEST_F(EffectsWindow, DraggingARowReordersTheEffectsAndEachStepIsNamed)
{
    CTUndoManager &undo = show->doc.undoManager();
    for (int i = 0; i < 3; ++i) {
        addEffect();
        drainEvents();
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Effect")) << "effect " << i;
    }
    const auto first = list().effectAtIndex(0);
    selectEffectRow(0);
    QAbstractItemModel *model = window->effectsTable()->model();
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0, 1)}));
    ASSERT_TRUE(drag);
    ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 3, 0, QModelIndex()));
    drainEvents();
    EXPECT_EQ(list().effectAtIndex(2), first);
    EXPECT_EQ(window->controller().currentIndex(), 2);
    EXPECT_EQ(window->effectsTable()->selectionModel()->selectedRows().value(0).row(), 2);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move Effect"));

    selectEffectRow(0);
    QTest::mouseClick(window->deleteButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Delete Effect"));
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move Effect"));
    undo.undo();
    EXPECT_EQ(list().effectAtIndex(0), first) << "the order is back";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Effect"));
}

// Copy and paste through the window's keys: the copy lands at the current
// row with the same steps under a name of its own, and one undo takes it away.
TEST_F(EffectsWindow, CopyAndPasteAnEffect)
{
    addEffect();
    const auto original = list().effectAtIndex(0);
    original->setName(QStringLiteral("Chase"));
    original->setPresetReferences({1, 3, 2});
    window->effectsTable()->setFocus();
    QTest::keySequence(window.get(), QKeySequence::Copy);
    QTest::keySequence(window.get(), QKeySequence::Paste);
    QCoreApplication::processEvents();
    ASSERT_EQ(list().numberOfEffects(), 2);
    const auto copy = list().effectAtIndex(0);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->name(), QStringLiteral("Chase-copy"));
    EXPECT_EQ(copy->presetReferences(), QList<double>({1, 3, 2}));
    show->doc.undoManager().undo();
    ASSERT_EQ(list().numberOfEffects(), 1);
    EXPECT_EQ(list().effectAtIndex(0), original);
}

// Each edit of the cue steps is one undo step, and redo brings it back.
TEST_F(EffectsWindow, EveryCueStepEditIsOneUndoStep)
{
    CTUndoManager &undo = show->doc.undoManager();
    addEffect();
    const auto effect = list().effectAtIndex(0);
    QTest::mouseClick(window->addStepButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(window->addStepButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(effect->presetReferences(), QList<double>({1, 2}));
    typeInCell(window->stepsTable(), 1, QStringLiteral("4"));
    QCoreApplication::processEvents();
    window->stepsTable()->setCurrentIndex(window->stepsTable()->model()->index(0, 0));
    QTest::mouseClick(window->removeStepButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(effect->presetReferences(), QList<double>({4}));

    undo.undo();
    EXPECT_EQ(effect->presetReferences(), QList<double>({1, 4})) << "the removed step is back";
    EXPECT_EQ(window->stepsTable()->model()->rowCount(), 2);
    undo.undo();
    EXPECT_EQ(effect->presetReferences(), QList<double>({1, 2})) << "the typed step is undone";
    EXPECT_EQ(window->stepsTable()->model()->index(1, 0).data().toString(), QStringLiteral("2"));
    undo.redo();
    EXPECT_EQ(effect->presetReferences(), QList<double>({1, 4}));
    undo.undo();
    undo.undo();
    EXPECT_EQ(effect->presetReferences(), QList<double>({1}));

    // Rate and override are undone the same way.
    window->rateField()->setFocus();
    window->rateField()->selectAll();
    QTest::keyClicks(window->rateField(), QStringLiteral("50"));
    QTest::keyClick(window->rateField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    window->overrideBox()->setFocus();
    window->overrideBox()->click();
    QCoreApplication::processEvents();
    ASSERT_DOUBLE_EQ(effect->rate(), 0.5);
    ASSERT_TRUE(effect->overrideTime());
    undo.undo();
    EXPECT_FALSE(effect->overrideTime());
    EXPECT_FALSE(window->overrideBox()->isChecked());
    undo.undo();
    EXPECT_DOUBLE_EQ(effect->rate(), 1.0);
    EXPECT_EQ(window->rateField()->text(), QStringLiteral("100.0"));

    // The offset sheet moves every step, one undo.
    window->offsetButton()->click();
    answerSheet(QStringLiteral("2.5"));
    EXPECT_EQ(effect->presetReferences(), QList<double>({3.5}));
    undo.undo();
    EXPECT_EQ(effect->presetReferences(), QList<double>({1}));
}

// A channel effect is edited in its outline: channels and parameters by step,
// levels typed into cells (an empty text is no level), rows and steps added,
// rotated and removed; every edit is one undo step, and the steps reach the
// wire.
TEST_F(EffectsWindow, ChannelEffectStepsAreEditedInTheOutlineAndUndone)
{
    CTUndoManager &undo = show->doc.undoManager();
    addEffect(QStringLiteral("New Channel Effect"));
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectAtIndex(0));
    ASSERT_TRUE(effect);
    EXPECT_EQ(window->stepPages()->currentIndex(), 1);
    QTreeView *outline = window->channelStepsView();
    // A click, and the event-loop pass that closes its undo group.
    const auto click = [this](const char *button) {
        QTest::mouseClick(window->channelButton(QLatin1String(button)), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    QAbstractItemModel *model = outline->model();
    click("Add Step");
    click("Add Step");
    ASSERT_EQ(effect->steps(), 3);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"channel", "subchannel", "1", "2", "3"}));

    const QModelIndex row = model->index(0, 0);
    EXPECT_EQ(row.data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(0, 1, row).data().toString(), show->doc.titleForSubindex(0));
    for (int step = 0; step < 3; ++step)
        typeInCell(outline, model->index(0, 2 + step, model->index(0, 0)), QString::number((step + 1) * 10));
    QZEffectSubchannel *levels = effect->effectChannelAtIndex(0)->subchannelAtIndex(0);
    ASSERT_EQ(levels->channelSteps(), QList<float>({10, 20, 30}));
    typeInCell(outline, model->index(0, 3, model->index(0, 0)), QString());
    EXPECT_EQ(levels->channelSteps(), QList<float>({10, -1, 30}));
    EXPECT_EQ(model->index(0, 3, model->index(0, 0)).data().toString(), QString()) << "no level shows empty";
    undo.undo();
    levels = effect->effectChannelAtIndex(0)->subchannelAtIndex(0);
    EXPECT_EQ(levels->channelSteps(), QList<float>({10, 20, 30})) << "one undo restores the typed level";

    outline->setCurrentIndex(model->index(0, 0));
    click("Rotate");
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->channelSteps(), QList<float>({20, 30, 10}));
    click("Duplicate Channel");
    ASSERT_EQ(effect->numberOfEffectChannels(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("2"));
    outline->setCurrentIndex(model->index(0, 3, model->index(0, 0)));
    click("Remove Step");
    ASSERT_EQ(effect->steps(), 2);
    EXPECT_EQ(effect->effectChannelAtIndex(1)->subchannelAtIndex(0)->channelSteps(), QList<float>({20, 10}));

    undo.undo();
    ASSERT_EQ(effect->steps(), 3);
    EXPECT_EQ(effect->effectChannelAtIndex(1)->subchannelAtIndex(0)->channelSteps(), QList<float>({20, 30, 10}))
        << "the removed step's levels come back";
    EXPECT_EQ(model->columnCount(), 5);
    undo.undo();
    EXPECT_EQ(effect->numberOfEffectChannels(), 1);
    undo.undo();
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->channelSteps(), QList<float>({10, 20, 30}));

    if (const QString folder = qEnvironmentVariable("TESSALINE_PLAYBACK_SHOTS"); !folder.isEmpty()) {
        outline->setCurrentIndex(model->index(0, 3, model->index(0, 0)));
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/effects-channel-steps.png")));
    }

    // Channel 3 takes the levels; 10 %, 20 %, 30 % step by step on the wire.
    typeInCell(outline, model->index(0, 0), QStringLiteral("3"));
    EXPECT_EQ(effect->effectChannelAtIndex(0)->channel(), 3);
    effect->setEffectTime(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(0, 0, 0.5));
    effect->generateCues();
    clock->set(1000);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    QList<int> seen;
    for (int pass = 1; pass <= 40; ++pass) {
        passAt(pass * 0.05);
        const int level = out->levels[2];
        if (level && (seen.isEmpty() || seen.last() != level))
            seen << level;
    }
    EXPECT_EQ(seen.mid(0, 3), QList<int>({26, 51, 77}));
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
}

// The convert sheet makes real cues of the steps and an effect playing them.
TEST_F(EffectsWindow, ConvertingChannelStepsIntoCues)
{
    addEffect(QStringLiteral("New Channel Effect"));
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectAtIndex(0));
    ASSERT_TRUE(effect);
    effect->setName(QStringLiteral("Wave"));
    window->controller().addCueStep();
    window->controller().channelSteps().setLevelText(0, 0, 0, QStringLiteral("40"));
    window->controller().channelSteps().setLevelText(0, 0, 1, QStringLiteral("60"));
    window->convertButton()->click();
    answerSheet(QStringLiteral("1000"));
    ASSERT_EQ(list().numberOfEffects(), 2);
    const auto converted = list().effectAtIndex(1);
    EXPECT_EQ(converted->name(), QStringLiteral("Wave-converted"));
    EXPECT_EQ(converted->presetReferences(), QList<double>({1000, 1001}));
    const auto cue = show->doc.cues()->existingCueForCueNumber(1001);
    ASSERT_TRUE(cue);
    EXPECT_FLOAT_EQ(cue->levelForChannelSubindex(1, 0), 60);

    // The base channel sheet moves the rows.
    window->controller().selectEffectAtIndex(0);
    window->baseChannelButton()->click();
    answerSheet(QStringLiteral("7"));
    EXPECT_EQ(effect->effectChannelAtIndex(0)->channel(), 7);
}

// A step's levels of a row are copied and pasted into another step through
// the step chooser; one undo takes the paste back. Step columns move by drag.
TEST_F(EffectsWindow, CopyAndPasteTheLevelsOfAStep)
{
    addEffect(QStringLiteral("New Channel Effect"));
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectAtIndex(0));
    ASSERT_TRUE(effect);
    QZEffectsWindowController &c = window->controller();
    c.addCueStep();
    c.channelSteps().setLevelText(0, 0, 0, QStringLiteral("40"));
    c.channelSteps().setLevelText(0, 0, 1, QStringLiteral("60"));
    QCoreApplication::processEvents();
    window->channelStepsView()->setCurrentIndex(window->channelStepsView()->model()->index(0, 0));
    window->channelButton(QStringLiteral("Copy Levels..."))->click();
    ASSERT_TRUE(window->openSheet());
    EXPECT_EQ(window->openSheet()->comboBoxItems(), QStringList({"1", "2"}));
    answerSheet(QStringLiteral("2"));
    window->channelButton(QStringLiteral("Paste Levels..."))->click();
    answerSheet(QStringLiteral("1"));
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->channelSteps(), QList<float>({60, 60}));
    show->doc.undoManager().undo();
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->channelSteps(), QList<float>({40, 60}));

    // Dragging step column 2 before column 1 moves the step; the columns stay in order.
    QHeaderView *header = window->channelStepsView()->header();
    header->moveSection(3, 2);
    EXPECT_EQ(effect->effectChannelAtIndex(0)->subchannelAtIndex(0)->channelSteps(), QList<float>({60, 40}));
    EXPECT_EQ(header->visualIndex(3), 3);
    EXPECT_EQ(window->channelStepsView()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("1"));
}

// Four taps a second apart set a follow-on of 1 s (undoable); after a long
// pause the count starts again.
TEST_F(EffectsWindow, TapTempoSetsTheFollowOn)
{
    addEffect();
    const auto effect = list().effectAtIndex(0);
    QZEffectsWindowController &c = window->controller();
    EXPECT_TRUE(c.tap(100).isNull());
    EXPECT_EQ(c.tap(101), QStringLiteral("1.00"));
    c.tap(102);
    EXPECT_EQ(c.tap(103), QStringLiteral("1.00"));
    EXPECT_DOUBLE_EQ(effect->effectTime().followon(), 1.0);
    EXPECT_EQ(window->followField()->text(), QStringLiteral("1.00"));
    c.tap(104) ; // the fifth drops the first
    EXPECT_EQ(c.tap(105), QStringLiteral("1.00"));
    QCoreApplication::processEvents(); // the taps so far are one undo step
    EXPECT_TRUE(c.tap(145).isNull()) << "a tap after 40 s forgets the taps";
    EXPECT_TRUE(c.tap(145.5).isNull()) << "counting starts again";
    EXPECT_EQ(c.tap(146), QStringLiteral("0.50"));
    EXPECT_DOUBLE_EQ(effect->effectTime().followon(), 0.5);
    QCoreApplication::processEvents();
    show->doc.undoManager().undo();
    EXPECT_DOUBLE_EQ(effect->effectTime().followon(), 1.0);

    QTest::mouseClick(window->tapButton(), Qt::LeftButton);
    QTest::mouseClick(window->tapButton(), Qt::LeftButton);
    EXPECT_LT(effect->effectTime().followon(), 1.0) << "two quick clicks set a short follow-on";
}

// Export writes an effect file; importing it (from the Add menu) adds the
// effect, and one undo takes it away.
TEST_F(EffectsWindow, ExportAndImportAnEffectFile)
{
    addEffect();
    const auto effect = list().effectAtIndex(0);
    effect->setName(QStringLiteral("Chase"));
    effect->setPresetReferences({2, 4, 6});
    const QString path = folder.filePath(QStringLiteral("chase.qzeffect"));
    window->setFileChooser([&path](bool) { return path; });
    QTest::mouseClick(window->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(path));

    addEffect(QStringLiteral("Import..."));
    ASSERT_EQ(list().numberOfEffects(), 2);
    EXPECT_EQ(list().effectAtIndex(1)->name(), QStringLiteral("Chase"));
    EXPECT_EQ(list().effectAtIndex(1)->presetReferences(), QList<double>({2, 4, 6}));
    show->doc.undoManager().undo();
    EXPECT_EQ(list().numberOfEffects(), 1);

    // A file in the user's folder is offered by name with "~".
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("user"))));
    ASSERT_TRUE(QFile::copy(path, folder.filePath(QStringLiteral("user/Wave.qzeffect"))));
    addEffect(QStringLiteral("~Wave"));
    EXPECT_EQ(list().numberOfEffects(), 2);
}


// Each flag box and each time field of the window is one undo step, shown
// again for whichever effect is chosen; an in time typed there fades the
// running effect's master.
TEST_F(EffectsWindow, FlagsAndTimesAreOneUndoStepEachAndFollowTheChosenEffect)
{
    using Flag = QZEffectsWindowController::Flag;
    using Field = QZEffectsWindowController::Field;
    CTUndoManager &undo = show->doc.undoManager();
    addEffect();
    addEffect();
    const auto first = list().effectAtIndex(0), second = list().effectAtIndex(1);
    selectEffectRow(0);
    ASSERT_EQ(window->controller().currentEffect(), first);

    const std::pair<Flag, bool (QZEffect::*)() const> flags[] = {
        {Flag::UseSubs, &QZEffect::useSubs},
        {Flag::Loop, &QZEffect::loop},
        {Flag::Random, &QZEffect::random},
        {Flag::Override, &QZEffect::overrideTime},
        {Flag::ManualStep, &QZEffect::manualStep},
        {Flag::ClearWhenStopped, &QZEffect::clearOnComplete},
        {Flag::StartAtMaster, &QZEffect::startAtMasterLevel},
        {Flag::NITPMode, &QZEffect::nitpmode},
        {Flag::NIMasterMode, &QZEffect::niMasterMode},
    };
    for (const auto &[flag, get] : flags) {
        const std::string title = QZEffectsWindowController::flagTitle(flag).toStdString();
        QCheckBox *box = window->flagBox(flag);
        const bool before = (first.get()->*get)();
        EXPECT_EQ(box->isChecked(), before) << title;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        QCoreApplication::processEvents();
        EXPECT_EQ((first.get()->*get)(), !before) << title;
        EXPECT_EQ((second.get()->*get)(), before) << title << ": only the chosen effect";
        selectEffectRow(1);
        EXPECT_EQ(box->isChecked(), before) << title << ": the other effect's flag shows";
        selectEffectRow(0);
        EXPECT_EQ(box->isChecked(), !before) << title;
        undo.undo();
        EXPECT_EQ((first.get()->*get)(), before) << title << ": one undo";
        EXPECT_EQ(box->isChecked(), before) << title;
    }
    const auto listTitle = [this] { return window->stepsTable()->model()->headerData(0, Qt::Horizontal).toString(); };
    EXPECT_EQ(listTitle(), QStringLiteral("Cue List:"));
    QTest::mouseClick(window->flagBox(Flag::UseSubs), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, window->flagBox(Flag::UseSubs)->height() / 2));
    EXPECT_EQ(listTitle(), QStringLiteral("Sub List:"));
    undo.undo();

    struct FieldCase
    {
        Field field;
        const char *typed;
        double (*value)(const QZEffect &);
        double expected;
        const char *shown;
    };
    const FieldCase fields[] = {
        {Field::Up, "2.5", [](const QZEffect &e) { return e.effectTime().up(); }, 2.5, "2.5"},
        {Field::Down, "1:30", [](const QZEffect &e) { return e.effectTime().down(); }, 90, "1:30"},
        {Field::Follow, "1.25", [](const QZEffect &e) { return e.effectTime().followon(); }, 1.25, "1.25"},
        {Field::Follow, "", [](const QZEffect &e) { return e.effectTime().followon(); }, -1, ""},
        {Field::In, "2", [](const QZEffect &e) { return e.inTime(); }, 2, "2"},
        {Field::Out, "", [](const QZEffect &e) { return e.outTime(); }, -1, ""},
        {Field::Clear, "0.5", [](const QZEffect &e) { return e.clearTime(); }, 0.5, "0.5"},
        {Field::Duration, "1:00", [](const QZEffect &e) { return e.duration(); }, 60, "60"},
        {Field::Rate, "50", [](const QZEffect &e) { return e.rate(); }, 0.5, "50.0"},
    };
    for (const FieldCase &c : fields) {
        QLineEdit *field = window->field(c.field);
        const std::string title = field->objectName().toStdString() + " <- \"" + c.typed + "\"";
        const double before = c.value(*first);
        const QString shownBefore = field->text();
        typeInField(field, QLatin1String(c.typed));
        EXPECT_DOUBLE_EQ(c.value(*first), c.expected) << title;
        EXPECT_EQ(field->text(), QLatin1String(c.shown)) << title;
        selectEffectRow(1);
        EXPECT_EQ(window->controller().currentIndex(), 1) << title;
        EXPECT_EQ(field->text(), window->controller().fieldText(c.field)) << title;
        EXPECT_EQ(field->text(), shownBefore) << title << ": the other effect's value shows";
        selectEffectRow(0);
        EXPECT_EQ(field->text(), QLatin1String(c.shown)) << title;
        undo.undo();
        EXPECT_DOUBLE_EQ(c.value(*first), before) << title << ": one undo";
        EXPECT_EQ(field->text(), shownBefore) << title;
    }
    EXPECT_EQ(window->field(Field::Duration)->text(), QString()) << "no run time shows empty";

    // A 2 s in time: half way through, the master is half up.
    typeInField(window->field(Field::In), QStringLiteral("2"));
    QTest::mouseClick(window->addStepButton(), Qt::LeftButton);
    clock->set(1000);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    passAt(1.0);
    EXPECT_NEAR(first->masterLevel(), 50, 1);
    passAt(2.5);
    EXPECT_DOUBLE_EQ(first->masterLevel(), 100);
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
}

// A name typed into the effects table is one undo step; cue actions naming
// the effect follow the name both ways.
TEST_F(EffectsWindow, RenamingAnEffectIsOneUndoStep)
{
    addEffect();
    const auto effect = list().effectAtIndex(0);
    const QString old = effect->name();
    const auto cue = show->doc.cues()->existingCueForCueNumber(1);
    ASSERT_TRUE(cue);
    cue->setActions(QZCueActions::cueActionsWithString(QStringLiteral("EFXstart:") + old));

    typeInCell(window->effectsTable(), window->effectsTable()->model()->index(0, 1), QStringLiteral("Chase"));
    EXPECT_EQ(effect->name(), QStringLiteral("Chase"));
    EXPECT_EQ(cue->actions()->stringValue(), QStringLiteral("EFXstart:Chase"));
    EXPECT_EQ(show->doc.undoManager().undoActionName(), QStringLiteral("Rename Effect"));
    show->doc.undoManager().undo();
    EXPECT_EQ(effect->name(), old);
    EXPECT_EQ(cue->actions()->stringValue(), QStringLiteral("EFXstart:") + old);
    EXPECT_EQ(window->effectsTable()->model()->index(0, 1).data().toString(), old);
    show->doc.undoManager().redo();
    EXPECT_EQ(effect->name(), QStringLiteral("Chase"));
}

// With the override off a channel effect has a time per step: choosing a step
// column shows that step's times, typing there changes only that step (one
// undo), the times follow steps that are added, and the running effect
// holds each step for its own follow-on.
TEST_F(EffectsWindow, AChannelEffectsStepTimesAreEditedForTheChosenStep)
{
    using Field = QZEffectsWindowController::Field;
    CTUndoManager &undo = show->doc.undoManager();
    addEffect(QStringLiteral("New Channel Effect"));
    const auto effect = std::dynamic_pointer_cast<QZChannelBasedEffect>(list().effectAtIndex(0));
    ASSERT_TRUE(effect);
    QTreeView *outline = window->channelStepsView();
    QAbstractItemModel *model = outline->model();
    const auto click = [this](const char *button) {
        QTest::mouseClick(window->channelButton(QLatin1String(button)), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    click("Add Step");
    ASSERT_EQ(effect->steps(), 2);
    QCheckBox *override = window->flagBox(QZEffectsWindowController::Flag::Override);
    QTest::mouseClick(override, Qt::LeftButton, Qt::NoModifier, QPoint(6, override->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_FALSE(effect->overrideTime());
    ASSERT_TRUE(effect->shouldUseStepTimes());

    const QModelIndex row = model->index(0, 0);
    outline->setCurrentIndex(model->index(0, 3, row)); // step 2
    typeInField(window->field(Field::Follow), QStringLiteral("2"));
    typeInField(window->field(Field::Up), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[1].followon(), 2);
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[1].up(), 1);
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[0].followon(), 0.5) << "the other step keeps its time";
    EXPECT_DOUBLE_EQ(effect->effectTime().followon(), 0.5);
    outline->setCurrentIndex(model->index(0, 2, row)); // step 1
    EXPECT_EQ(window->field(Field::Follow)->text(), QStringLiteral("0.50"));
    outline->setCurrentIndex(model->index(0, 3, row));
    EXPECT_EQ(window->field(Field::Follow)->text(), QStringLiteral("2.00"));
    EXPECT_EQ(window->field(Field::Up)->text(), QStringLiteral("1"));
    undo.undo();
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[1].up(), 0) << "one undo, the up time";
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[1].followon(), 2);
    EXPECT_EQ(window->field(Field::Up)->text(), QStringLiteral("0"));
    undo.redo();

    // A step added keeps the times in use; the new one takes the effect time.
    click("Add Step");
    ASSERT_EQ(effect->steps(), 3);
    ASSERT_TRUE(effect->shouldUseStepTimes());
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[1].followon(), 2);
    EXPECT_DOUBLE_EQ((*effect->stepTimes())[2].followon(), 0.5);
    undo.undo();
    ASSERT_EQ(effect->steps(), 2);
    EXPECT_TRUE(effect->shouldUseStepTimes());

    // Kept with the show.
    const auto element = effect->xmlobject();
    const auto copy = std::dynamic_pointer_cast<QZChannelBasedEffect>(
        QZEffect::effectWithOwnerXmlObject(&list(), *element));
    ASSERT_TRUE(copy && copy->shouldUseStepTimes());
    EXPECT_DOUBLE_EQ((*copy->stepTimes())[1].followon(), 2);

    // Channel 3 at 10 % then 30 %: the second step holds for 2 s, the first for 0.5 s.
    typeInCell(outline, model->index(0, 0), QStringLiteral("3"));
    typeInCell(outline, model->index(0, 2, model->index(0, 0)), QStringLiteral("10"));
    typeInCell(outline, model->index(0, 3, model->index(0, 0)), QStringLiteral("30"));
    for (int i = 0; i < 2; ++i) {
        QZCueTime time = (*effect->stepTimes())[i];
        time.setUp(0);
        QList<QZCueTime> times = *effect->stepTimes();
        times[i] = time;
        effect->setStepTimes(times);
    }
    clock->set(1000);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    QList<std::pair<int, double>> changes;
    for (int pass = 1; pass <= 80; ++pass) {
        passAt(pass * 0.05);
        const int level = out->levels[2];
        if (changes.isEmpty() || changes.last().first != level)
            changes.append({level, pass * 0.05});
    }
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    QList<int> levels;
    for (const auto &[level, at] : changes)
        levels << level;
    ASSERT_GE(levels.size(), 4) << "steps seen";
    EXPECT_EQ(levels.mid(0, 4), QList<int>({26, 77, 26, 77}));
    EXPECT_NEAR(changes[2].second - changes[1].second, 2.0, 0.11) << "the second step's own follow-on";
    EXPECT_NEAR(changes[3].second - changes[2].second, 0.5, 0.11) << "the first step's";
}
} // namespace
} // namespace tessaline::test
