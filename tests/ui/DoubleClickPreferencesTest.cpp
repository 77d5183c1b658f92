// The two double-click menus of the preferences do what their items say:
// chosen in the window, then a double click on a channel box or on a cue
// number in the inspector's cue list.
#include "ui/ShowWindowFixture.h"

#include "app/inspector/QZInspectorTabs.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/QZInspectorTableTab.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/prefs/QZPrefsWindow.h"

#include "common/WaitFor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace tessaline::test {
namespace {

// Drives the preferences window and the show window together: a menu item is chosen by its title,
// a double click is sent to a channel box or a cue list row, and the outcome is read back from the
// show. One preferences window serves a whole test, so each choice replaces the one before it. The
// show's state also carries over from step to step, which makes the order of the steps part of
// what is tested.
class DoubleClickPreferencesTest : public ShowWindowFixture
{
protected:
    DoubleClickPreferencesTest() : ShowWindowFixture(Output::None) {}
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        prefs = std::make_unique<QZPrefsWindow>();
        prefs->show();
    }
    void TearDown() override
    {
        // Still null when SetUp stopped early, which reset() accepts. The window goes before the
        // shared preferences are released and before the show is torn down.
        prefs.reset();
        QZPrefsWindow::releaseSharedPreferences();
        ShowWindowFixture::TearDown();
    }
    // Picks the menu item with this title, as a person does.
    void choose(const char *key, const char *title)
    {
        auto *menu = prefs->findChild<QComboBox *>(QLatin1String(key));
        ASSERT_TRUE(menu) << key;
        const int index = menu->findText(QLatin1String(title));
        ASSERT_GE(index, 0) << title;
        menu->setCurrentIndex(index);
        // QComboBox emits activated for a person's choice, not for setCurrentIndex, so it is
        // emitted by hand for any slot listening to it.
        Q_EMIT menu->activated(index);
    }
    QString levelShown(qint64 channel) const
    {
        const QZChannelDisplay &display = show->cueView()->display();
        // Channels count from 1 and the appearances from 0: channel 5 is read at index 4.
        return display.appearances(display.channelBoxContext()).at(size_t(channel - 1)).level;
    }

    std::unique_ptr<QZPrefsWindow> prefs;
};

TEST_F(DoubleClickPreferencesTest, ChannelDoubleClickActsAsItsItemSays)
{
    QZCueView *view = show->cueView();
    ASSERT_TRUE(view);
    show->updateCueDisplay();
    const QPoint box5 = view->display().widgetRectForBox(view->display().channelBoxes().at(4)).center();
    // The cases build on each other: the first two must leave channel 5 at 0, so that the switch
    // in the third takes it to FL.
    const struct
    {
        const char *title;
        bool opensSheet;
        const char *level;
    } cases[] = {{"Nothing", false, "0"},
                 {"Open the channel setup", true, "0"},
                 {"Switch the level between 0 and Full", false, "FL"}};
    int delay = 0;
    for (const auto &c : cases) {
        choose("channelbox-doubleclick_mode", c.title);
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, box5, delay);
        delay = 400; // apart from the last pair, so no triple click
        drainEvents();
        auto *sheet = show->mainWindow()->findChild<QZChannelSetupSheet *>();
        EXPECT_EQ(sheet != nullptr && sheet->isVisible(), c.opensSheet) << c.title;
        // A sheet left open would still be visible in the next case, which expects none.
        if (sheet)
            sheet->reject();
        drainEvents();
        EXPECT_EQ(levelShown(5), QLatin1String(c.level)) << c.title;
    }
}

TEST_F(DoubleClickPreferencesTest, CueNumberDoubleClickActsAsItsItemSays)
{
    QZCueDocument &document = doc();
    for (int n = 1; n <= 3; ++n)
        document.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, document.channelsSetup().get());
    document.setCurrentQZCue(document.cues()->existingCueForCueNumber(1));
    document.setModeToLive(true);
    auto *inspector = show->mainWindow()->findChild<QZInspectorPane *>();
    ASSERT_TRUE(inspector);
    inspector->showTab(QZInspectorTabs::CueList);
    drainEvents();
    ASSERT_TRUE(inspector->tableTab(QZInspectorTabs::CueList));
    QTableView *table = inspector->tableTab(QZInspectorTabs::CueList)->view();
    ASSERT_TRUE(table);
    ASSERT_GE(table->model()->rowCount(), 3);
    QLineEdit *commandLine = show->mainWindow()->commandField();
    // Rows count from 0, so row 2 is cue 3. The 400 ms wait before the click keeps it apart from
    // the previous double click.
    const auto doubleClickCue = [&](int row) {
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                           table->visualRect(table->model()->index(row, 0)).center(), 400);
        drainEvents();
    };
    const auto current = [&] { return document.currentQZCue() ? document.currentQZCue()->numberString() : QString(); };

    choose("qlist-doubleclick_mode", "Nothing");
    // Row 1 is cue 2 while cue 1 is current, so an unwanted selection would show.
    doubleClickCue(1);
    EXPECT_EQ(current(), QStringLiteral("1"));
    EXPECT_TRUE(commandLine->text().isEmpty());

    choose("qlist-doubleclick_mode", "Put the cue number on the command line");
    doubleClickCue(2);
    EXPECT_EQ(commandLine->text(), QStringLiteral("cue:3"));
    EXPECT_EQ(current(), QStringLiteral("1"));
    commandLine->clear();

    choose("qlist-doubleclick_mode", "Select the cue");
    doubleClickCue(1);
    EXPECT_EQ(current(), QStringLiteral("2"));
    // No fade may run yet, or the wait after the GO below would prove nothing.
    EXPECT_FALSE(show->playback()->liveCueIsRunning()) << "selected, not fired";

    choose("qlist-doubleclick_mode", "Select the cue and GO");
    doubleClickCue(2);
    EXPECT_TRUE(waitFor([&] { return show->playback()->liveCueIsRunning(); })) << "the GO starts a fade";
}

} // namespace
} // namespace tessaline::test
