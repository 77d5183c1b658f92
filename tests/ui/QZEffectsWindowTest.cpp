#include "playback/ShowFixture.h"

#include "app/playback/QZEffectsWindowController.h"
#include "platform/CTUndoManager.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "ui/playback/QZEffectsWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>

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
        for (int n = 1; n <= 4; ++n)
            show->cue(float(n), n, n, 100, 0, 0);
        window = std::make_unique<QZEffectsWindow>(list(), show->doc.undoManager());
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
    // Types into a cell of a table as a person does: F2 on the cell, the
    // text, Return.
    static void typeInCell(QTableView *table, int row, const QString &text)
    {
        const QModelIndex cell = table->model()->index(row, 0);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
    std::unique_ptr<QZEffectsWindow> window;
};

// A four-step chase made in the window (steps typed in reverse order) at
// rate 200 % steps every second (the 0.5 s follow-on doubled) on the wire,
// and stops from the window. No cue has gone out before it.
TEST_F(EffectsWindow, AFourStepChaseMadeInTheWindowRunsAtItsRate)
{
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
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
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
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

// Copy and paste through the window's keys: the copy lands at the current
// row with the same steps, and one undo takes it away.
TEST_F(EffectsWindow, CopyAndPasteAnEffect)
{
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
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
    EXPECT_EQ(copy->name(), QStringLiteral("Chase"));
    EXPECT_EQ(copy->presetReferences(), QList<double>({1, 3, 2}));
    show->doc.undoManager().undo();
    ASSERT_EQ(list().numberOfEffects(), 1);
    EXPECT_EQ(list().effectAtIndex(0), original);
}

} // namespace
} // namespace tessaline::test
