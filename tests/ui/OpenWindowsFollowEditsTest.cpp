// Every open window of a show follows its edits, undos and redos, whatever
// window or inspector tab is in front: the operator types on the command
// line or picks menu items, and each window's text is read as it shows it.
#include "ui/ShowWindowFixture.h"

#include "app/QZDisplayModes.h"
#include "common/WaitFor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "platform/CTUndoManager.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZCueInspectorView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/QZInspectorTableTab.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace tessaline::test {
namespace {

class OpenWindowsFollowEdits : public ShowWindowFixture
{
protected:
    OpenWindowsFollowEdits() : ShowWindowFixture(Output::None) {}
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        view = show->cueView();
        pane = window->findChild<QZInspectorPane *>();
        ASSERT_TRUE(pane);
        window->resize(1200, 900);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        doc().undoManager().removeAllActions();
    }

    // A command typed in the channel display and entered; its undo group
    // closes when the event loop comes round.
    void type(const QString &command)
    {
        QTest::keyClicks(view, command);
        QTest::keyClick(view, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The inspector's tab picked by a click on its title.
    void clickTab(int tab)
    {
        QTabBar *bar = pane->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(pane->tabWidget()->currentIndex(), tab);
    }
    // The item of a menu with that title, or with it followed by what it acts on ("Undo r11").
    static QAction *itemTitled(const QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions())
            if (action->text() == title || action->text().startsWith(title + QLatin1Char(' ')))
                return action;
        return nullptr;
    }
    // A menu item of the show window as the menu shows it.
    QAction *menuItem(const QString &menuTitle, const QString &title) const
    {
        for (QAction *bar : window->menuBar()->actions()) {
            QMenu *menu = bar->menu();
            if (!menu || bar->text().remove(QLatin1Char('&')) != menuTitle)
                continue;
            Q_EMIT menu->aboutToShow();
            return itemTitled(*menu, title);
        }
        return nullptr;
    }
    void undo()
    {
        QAction *item = menuItem(QStringLiteral("Edit"), QStringLiteral("Undo"));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QCoreApplication::processEvents();
    }
    // The first column of each row a table shows (the rows its view knows of).
    static QStringList shownNumbers(const QTableView &table)
    {
        QStringList numbers;
        for (int row = 0; row < table.verticalHeader()->count(); ++row)
            numbers.append(
                table.model()->index(row, 0).data().toString().split(QRegularExpression(QStringLiteral("\\s"))).first());
        return numbers;
    }
    static QStringList numbersUpTo(int last)
    {
        QStringList numbers;
        for (int n = 1; n <= last; ++n)
            numbers.append(QString::number(n));
        return numbers;
    }
    QTableView &inspectorList() const { return *pane->tableTab(QZInspectorTabs::CueList)->view(); }

    QZConsoleMainWindow *window = nullptr;
    QZCueView *view = nullptr;
    QZInspectorPane *pane = nullptr;
};

// A cue recorded in live mode shows in the open cue sheet, the cue list
// window and the inspector's cue list alike.
TEST_F(OpenWindowsFollowEdits, ACueRecordedLiveShowsInEveryOpenCueTable)
{
    ASSERT_TRUE(doc().liveMode()) << "a new show opens live";
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    QZCueTimesTableView &list = QZTableWindows::openCueTimes(*show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    type(QStringLiteral("r4t3"));
    ASSERT_TRUE(doc().cues()->existingCueForCueNumber(4));
    EXPECT_DOUBLE_EQ(doc().cues()->existingCueForCueNumber(4)->up(), 3);
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*sheet.table()).contains(QStringLiteral("4")); }))
        << shownNumbers(*sheet.table()).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(list).contains(QStringLiteral("4")); }))
        << shownNumbers(list).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(inspectorList()).contains(QStringLiteral("4")); }));
}

// Records made while the inspector shows another tab reach every list, open
// or opened later; the undo of a record takes its row out of every list.
TEST_F(OpenWindowsFollowEdits, EveryListFollowsRecordsAndTheirUndoWhateverIsInFront)
{
    // A new show has cue 1.
    clickTab(QZInspectorTabs::CueList);
    for (int n = 2; n <= 6; ++n)
        type(QStringLiteral("r%1").arg(n));
    ASSERT_TRUE(waitFor([&] { return shownNumbers(inspectorList()) == numbersUpTo(6); }))
        << shownNumbers(inspectorList()).join(u',').toStdString();
    QZCueListWindow &sheet = QZTableWindows::openCueSheet(*show);
    window->activateWindow();

    clickTab(QZInspectorTabs::ChannelControls);
    for (int n = 7; n <= 10; ++n)
        type(QStringLiteral("r%1").arg(n));
    ASSERT_EQ(doc().cues()->count(), 10);
    QAction *cueListItem = menuItem(QStringLiteral("Tables"), QStringLiteral("Cue List"));
    ASSERT_TRUE(cueListItem);
    cueListItem->trigger();
    auto *list = show->auxWindowIfMade(QStringLiteral("Cue List"))->findChild<QZCueTimesTableView *>();
    ASSERT_TRUE(list);
    const QStringList all = numbersUpTo(10);
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*list) == all; })) << shownNumbers(*list).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*sheet.table()) == all; }))
        << shownNumbers(*sheet.table()).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(inspectorList()) == all; }))
        << shownNumbers(inspectorList()).join(u',').toStdString();

    type(QStringLiteral("r11"));
    ASSERT_EQ(doc().cues()->count(), 11);
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*list).size() == 11; }));
    undo();
    ASSERT_EQ(doc().cues()->count(), 10);
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*list) == all; })) << shownNumbers(*list).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(*sheet.table()) == all; }))
        << shownNumbers(*sheet.table()).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownNumbers(inspectorList()) == all; }))
        << shownNumbers(inspectorList()).join(u',').toStdString();
}

// Undo of Insert Channel takes the inserted box out of the channel display
// at once, as the insert put it in.
TEST_F(OpenWindowsFollowEdits, UndoOfInsertChannelTakesItsBoxOutOfTheChannelDisplay)
{
    const qsizetype channels = doc().numberOfChannels();
    const auto lastShownNumber = [&] {
        const auto &shown = view->shownAppearances();
        return shown.empty() ? QString() : shown.back().number;
    };
    ASSERT_TRUE(waitFor([&] { return lastShownNumber() == QString::number(channels); })) << lastShownNumber().toStdString();
    QAction *insert = menuItem(QStringLiteral("Edit"), QStringLiteral("Insert Channel…"));
    ASSERT_TRUE(insert);
    insert->trigger();
    auto *sheet = window->findChild<CTTextEntrySheet *>();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->inputField(), QStringLiteral("3"));
    QTest::keyClick(sheet->inputField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc().numberOfChannels(), channels + 1);
    EXPECT_TRUE(waitFor([&] { return lastShownNumber() == QString::number(channels + 1); }))
        << lastShownNumber().toStdString();

    undo();
    ASSERT_EQ(doc().numberOfChannels(), channels);
    EXPECT_TRUE(waitFor([&] { return lastShownNumber() == QString::number(channels); }))
        << lastShownNumber().toStdString();
    EXPECT_EQ(qsizetype(view->display().channelBoxes().size()), channels);
}

// A light patched through Set Up Channel is offered at once by the
// parameter pop-up and the parameter buttons, and no longer after its undo.
TEST_F(OpenWindowsFollowEdits, TheParameterControlsFollowALightSetUpThroughTheSheet)
{
    auto *toolbar = window->findChild<QToolBar *>(QStringLiteral("toolbar"));
    ASSERT_TRUE(toolbar);
    auto *popup = toolbar->findChild<QComboBox *>(QStringLiteral("parameterPopup"));
    ASSERT_TRUE(popup);
    const auto offered = [popup] {
        QStringList titles;
        for (int i = 0; i < popup->count(); ++i)
            titles.append(popup->itemText(i));
        return titles;
    };
    const auto button = [toolbar](const char *name) {
        return toolbar->findChild<QAction *>(QLatin1String(name));
    };
    ASSERT_EQ(popup->count(), 1) << offered().join(u',').toStdString();
    EXPECT_FALSE(button("parameterPan")->isEnabled());

    // Right click on channel 8, "Set Up Channel…", the moving spot as its type, OK.
    const QPoint box8 = view->display().widgetRectForBox(view->display().channelBoxes().at(7)).center();
    QTest::mouseClick(view, Qt::RightButton, {}, box8);
    auto *menu = view->findChild<QMenu *>(QStringLiteral("channelContextMenu"));
    ASSERT_TRUE(menu);
    QAction *setUp = itemTitled(*menu, QStringLiteral("Set Up Channel…"));
    ASSERT_TRUE(setUp);
    setUp->trigger();
    menu->close();
    auto *sheet = window->findChild<QZChannelSetupSheet *>();
    ASSERT_TRUE(sheet);
    auto *types = sheet->findChild<QMenu *>(QStringLiteral("addPartMenu"));
    ASSERT_TRUE(types);
    Q_EMIT types->aboutToShow();
    QAction *spot = itemTitled(*types, QStringLiteral("Moving Spot 16-bit"));
    ASSERT_TRUE(spot);
    spot->trigger();
    QTest::mouseClick(sheet->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_TRUE(waitFor([&] { return popup->count() > 3; })) << offered().join(u',').toStdString();
    for (const char *name : {"parameterColour", "parameterPan", "parameterTilt"})
        EXPECT_TRUE(waitFor([&] { return button(name)->isEnabled(); })) << name;

    undo();
    EXPECT_TRUE(waitFor([&] { return popup->count() == 1; })) << offered().join(u',').toStdString();
    EXPECT_FALSE(button("parameterPan")->isEnabled());
}

// Times typed for a cue on the command line show in the inspector's cue tab
// as soon as they are entered.
TEST_F(OpenWindowsFollowEdits, TheCueTabShowsTimesTypedForItsCue)
{
    show->displayModes()->setCueDisplayMode();
    for (int n = 2; n <= 5; ++n)
        type(QStringLiteral("r%1").arg(n));
    ASSERT_EQ(doc().cues()->count(), 5);
    clickTab(QZInspectorTabs::CueInfo);
    type(QStringLiteral("q3"));
    ASSERT_EQ(doc().currentQZCue(), doc().cues()->existingCueForCueNumber(3));
    QTest::keyClicks(view, QStringLiteral("q3i4i6"));
    const QString typed = window->commandField()->text();
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    const auto cue3 = doc().cues()->existingCueForCueNumber(3);
    ASSERT_EQ(cue3->upString(), QStringLiteral("4")) << typed.toStdString();
    ASSERT_EQ(cue3->downString(), QStringLiteral("6")) << typed.toStdString();
    QZCueInspectorView *cueTab = pane->cueView();
    EXPECT_TRUE(waitFor([&] { return cueTab->upField()->text() == QStringLiteral("4"); }))
        << cueTab->upField()->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return cueTab->downField()->text() == QStringLiteral("6"); }))
        << cueTab->downField()->text().toStdString();
}

} // namespace
} // namespace tessaline::test
