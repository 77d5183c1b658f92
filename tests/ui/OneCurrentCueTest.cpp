// The show has one current cue. Whatever makes another cue current (a key,
// a menu, the toolbar, a row click, GO, a door, undo), every view of the show
// names that cue afterwards, what the operator types into the inspector lands
// on it, and a text typed before the change stays with the cue it was typed
// for. Also: the mode buttons after a D-Bus mode switch, the channel display
// and the Patch tab after the alternate patch is taken, and the live
// controls' Next field after the next cue moves.
#include "ui/OperatorShowFixture.h"

#include "app/QZDisplayModes.h"
#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "common/PrivateSessionBus.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTAttributedString.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "ui/QZCueView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/patch/QZPatchTableView.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/setup/TessalineSetupWindow.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QTextEdit>
#include <QFileInfo>
#include <QImage>
#include <QToolBar>

#include <functional>
#include <optional>
#include <ostream>

namespace tessaline::test {
namespace {

// The paths below act on the show as the operator does.
class OneCurrentCue : public OperatorShowFixture
{
protected:
    void SetUp() override
    {
        OperatorShowFixture::SetUp();
        if (HasFatalFailure())
            return;
        pane = window->findChild<QZInspectorPane *>();
        ASSERT_TRUE(pane);
        // A new show opens live: the cue display is where cues are edited.
        clickToolbar("modeCue");
        ASSERT_FALSE(doc().liveMode());
        // Cues 1 to 5: channel 1 at ten times the number, their own What and Up.
        for (int n = 1; n <= 5; ++n) {
            const auto cue = makeCue(*doc().cues(), float(n), 1, 1, 10.0 * n);
            cue->setWhat(CTAttributedString(QStringLiteral("cue %1").arg(n)));
            cue->setUp(n);
        }
        doc().setCurrentCueAndUpdate(cueNumbered(3));
        show->playback()->setLiveCueCurrentCue(cueNumbered(1));
        show->playback()->setLiveCueNextCue(cueNumbered(2));
        QZTableWindows::openCueSheet(*show);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        doc().undoManager().removeAllActions();
        drainEvents();
    }

public:
    void showTab(int tab)
    {
        QTabBar *bar = pane->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        drainEvents();
    }
    QTableView *cueListTab() const { return window->findChild<QTableView *>(QStringLiteral("inspectorCueList")); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QTextEdit *whatView() const { return child<QTextEdit>("whatView"); }
    // Text typed into the What view, left there without ending the edit.
    void typeWhat(const QString &text)
    {
        QTextEdit *what = whatView();
        what->setFocus();
        what->moveCursor(QTextCursor::End);
        QTest::keyClicks(what, text);
    }
    // A value typed into an inspector field, then Return.
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        drainEvents();
    }
    QString levelShownForChannel1() const
    {
        const QZChannelDisplay &display = show->cueView()->display();
        return display.appearances(display.channelBoxContext()).at(0).level;
    }
    static int selectedRow(const QTableView *table)
    {
        const auto rows = table ? table->selectionModel()->selectedRows() : QModelIndexList();
        return rows.size() == 1 ? rows.first().row() : -1;
    }

protected:
    // Every view names the current cue: the toolbar label, the inspector's
    // number, heading, times and What, the channel display, the Cue List tab
    // and the cue sheet's selection.
    void expectEveryViewNames(const std::shared_ptr<QZCue> &cue, const char *path, bool listsShowStage = false)
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(cue);
        const QString number = cue->numberString();
        EXPECT_EQ(child<QLabel>("cueLabelField")->text(), QStringLiteral("Cue: ") + number);
        EXPECT_EQ(field("cueField")->text(), number);
        EXPECT_EQ(field("upField")->text(), cue->upStringForCurrentPart());
        EXPECT_EQ(whatView()->toPlainText(), cue->what() ? cue->what()->string() : QString());
        const double level = cue->levelForChannelSubindex(1, 0);
        EXPECT_EQ(levelShownForChannel1(), show->cueView()->display().displayStringForLevel(level));
        if (listsShowStage)
            return;
        const int row = int(doc().cues()->indexOfCue(cue.get()));
        EXPECT_EQ(selectedRow(cueListTab()), row);
        EXPECT_EQ(selectedRow(cueSheet()), row);
    }

public:
    QZInspectorPane *pane = nullptr;
};

struct CurrentCuePath
{
    const char *name;
    std::function<void(OneCurrentCue &)> act;
    float expected;              // the cue current afterwards
    std::optional<float> typedFor; // the cue the What text was typed for, when it is still in the show
    // GO and Back: the cue lists follow the cue on stage instead. After a
    // second show has opened and closed the lists are not judged.
    bool listsShowStage = false;
};

void PrintTo(const CurrentCuePath &path, std::ostream *out)
{
    *out << path.name;
}

// Each path starts with cue 3 current (the live cue on cue 1, GO running cue 2)
// and a text typed into cue 3's What, the edit not ended.
class OneCurrentCuePaths : public OneCurrentCue, public ::testing::WithParamInterface<CurrentCuePath>
{
};

const CurrentCuePath kPaths[] = {
    {"q_Return", [](OneCurrentCue &t) { t.typeCommand(QStringLiteral("q4")); }, 4, 3},
    {"toolbar_previous", [](OneCurrentCue &t) { t.clickToolbar("prevCueButton"); }, 2, 3},
    {"toolbar_next", [](OneCurrentCue &t) { t.clickToolbar("nextCueButton"); }, 4, 3},
    {"toolbar_previous_then_next",
     [](OneCurrentCue &t) {
         t.clickToolbar("prevCueButton");
         t.clickToolbar("nextCueButton");
     },
     3, 3},
    {"toolbar_add", [](OneCurrentCue &t) { t.clickToolbar("addCueButton"); }, 3.1f, 3},
    {"toolbar_delete", [](OneCurrentCue &t) { t.clickToolbar("deleteCueButton"); }, 2, std::nullopt},
    {"toolbar_current", [](OneCurrentCue &t) { t.clickToolbar("currentCueButton"); }, 1, 3},
    {"menu_next_cue", [](OneCurrentCue &t) { t.chooseMenuItem("Edit", QStringLiteral("Next Cue")); }, 4, 3},
    {"menu_previous_then_next",
     [](OneCurrentCue &t) {
         t.chooseMenuItem("Edit", QStringLiteral("Previous Cue"));
         t.chooseMenuItem("Edit", QStringLiteral("Next Cue"));
     },
     3, 3},
    {"inspector_cue_list_row",
     [](OneCurrentCue &t) {
         t.showTab(QZInspectorTabs::CueList);
         OneCurrentCue::clickRow(*t.cueListTab(), 0);
     },
     1, 3},
    {"cue_sheet_row",
     [](OneCurrentCue &t) {
         QTableView *sheet = t.cueSheet();
         sheet->window()->show();
         OneCurrentCue::clickRow(*sheet, 4);
         t.window->activateWindow();
     },
     5, 3},
    {"go_button", [](OneCurrentCue &t) { QTest::mouseClick(t.show->playbackPanes()->liveControls()->goButton(), Qt::LeftButton); }, 3, 3, true},
    {"back_button",
     [](OneCurrentCue &t) { QTest::mouseClick(t.show->playbackPanes()->liveControls()->backButton(), Qt::LeftButton); },
     3, 3, true},
    {"go_to_cue", [](OneCurrentCue &t) { EXPECT_TRUE(t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("GoToCue:2"))); }, 2, 3},
    {"dbus_cue_command", [](OneCurrentCue &t) { EXPECT_TRUE(t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("q5"))); }, 5, 3},
    {"dbus_goto_next", [](OneCurrentCue &t) { EXPECT_TRUE(t.callShow(QStringLiteral("gotoNextCue"))); }, 2, 3},
    {"dbus_set_mode_groups_then_cues",
     [](OneCurrentCue &t) {
         EXPECT_TRUE(t.callShow(QStringLiteral("setMode"), QStringLiteral("groups")));
         EXPECT_TRUE(t.callShow(QStringLiteral("setMode"), QStringLiteral("cues")));
     },
     3, 3},
    {"undo_add",
     [](OneCurrentCue &t) {
         t.clickToolbar("addCueButton");
         t.typeWhat(QStringLiteral(" and more"));
         t.chooseMenuItem("Edit", QStringLiteral("Undo"));
     },
     3, 3},
    {"undo_then_redo_add",
     [](OneCurrentCue &t) {
         t.clickToolbar("addCueButton");
         t.chooseMenuItem("Edit", QStringLiteral("Undo"));
         t.typeWhat(QStringLiteral(" and more"));
         t.chooseMenuItem("Edit", QStringLiteral("Redo"));
     },
     3.1f, 3},
    {"undo_delete",
     [](OneCurrentCue &t) {
         t.clickToolbar("nextCueButton");
         t.clickToolbar("deleteCueButton");
         t.chooseMenuItem("Edit", QStringLiteral("Undo"));
     },
     4, 3},
    {"undo_then_redo_delete",
     [](OneCurrentCue &t) {
         t.clickToolbar("nextCueButton");
         t.clickToolbar("deleteCueButton");
         t.chooseMenuItem("Edit", QStringLiteral("Undo"));
         t.chooseMenuItem("Edit", QStringLiteral("Redo"));
     },
     3, 3},
    {"second_show_opened_and_closed",
     [](OneCurrentCue &t) {
         ASSERT_TRUE(t.shows.openUntitledDocument());
         QZShowWindowController *second = t.shows.showAt(1);
         ASSERT_TRUE(second);
         second->showWindow();
         second->mainWindow()->close();
         drainEvents();
         t.window->activateWindow();
         drainEvents();
     },
     3, 3, true},
};

TEST_P(OneCurrentCuePaths, EveryViewNamesTheCurrentCueAndEditsLandOnIt)
{
    const CurrentCuePath &path = GetParam();
    const QString typed = QStringLiteral(" typed for 3");
    typeWhat(typed);
    path.act(*this);
    if (HasFatalFailure())
        return;
    drainEvents();
    const auto current = doc().currentQZCueForCuesheet();
    ASSERT_TRUE(current);
    EXPECT_FLOAT_EQ(current->number(), path.expected);

    // The text typed before the change went into the cue it was typed for,
    // and nowhere else.
    for (const auto &cue : doc().cues()->cues()) {
        const QString what = cue->what() ? cue->what()->string() : QString();
        if (path.typedFor && cue->number() == *path.typedFor) {
            EXPECT_TRUE(what.startsWith(QStringLiteral("cue 3") + typed)) << what.toStdString();
        } else {
            EXPECT_FALSE(what.contains(typed)) << "cue " << cue->numberString().toStdString() << ": "
                                               << what.toStdString();
        }
    }
    expectEveryViewNames(current, "after the change", path.listsShowStage);

    // What is typed into each field now lands on the cue shown.
    window->activateWindow();
    showTab(QZInspectorTabs::CueInfo);
    typeInto(field("upField"), QStringLiteral("7"));
    typeInto(field("downField"), QStringLiteral("8"));
    typeInto(field("upDelayField"), QStringLiteral("1"));
    typeInto(field("downDelayField"), QStringLiteral("2"));
    typeInto(field("followonField"), QStringLiteral("3"));
    whatView()->setFocus();
    whatView()->selectAll();
    QTest::keyClicks(whatView(), QStringLiteral("typed here"));
    field("upField")->setFocus();
    drainEvents();
    const auto shown = doc().currentQZCueForCuesheet();
    ASSERT_EQ(shown, current);
    EXPECT_EQ(current->upStringForCurrentPart(), QStringLiteral("7"));
    EXPECT_EQ(current->downStringForCurrentPart(), QStringLiteral("8"));
    EXPECT_EQ(current->upDelayStringForCurrentPart(), QStringLiteral("1"));
    EXPECT_EQ(current->downDelayStringForCurrentPart(), QStringLiteral("2"));
    EXPECT_EQ(current->followonString(), QStringLiteral("3"));
    EXPECT_EQ(current->what() ? current->what()->string() : QString(), QStringLiteral("typed here"));
    for (const auto &cue : doc().cues()->cues()) {
        if (cue != current) {
            EXPECT_NE(cue->upStringForCurrentPart(), QStringLiteral("7")) << cue->numberString().toStdString();
        }
    }
    expectEveryViewNames(current, "after the edits", path.listsShowStage);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, OneCurrentCuePaths, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<CurrentCuePath> &info) {
                             return std::string(info.param.name);
                         });

// Tables › Print Channel Display… printed into a PDF, as the print dialog's
// OK does.
void printChannelDisplayTo(OneCurrentCue &t, const QString &pdf)
{
    t.chooseMenuItem("Tables", QStringLiteral("Print Channel Display…"));
    auto *dialog = t.window->findChild<QPrintDialog *>();
    ASSERT_TRUE(dialog);
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(pdf);
    dialog->done(QDialog::Accepted);
    drainEvents();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(pdf).size() > 0 && !t.window->findChild<QPrintDialog *>(); }));
}

QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(30000));
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The channel display drawn on a page of a PDF (pdftoppm, Debian
// poppler-utils): the page without its heading and the date below.
QImage displayOnPage(const QString &pdf, int page)
{
    const QString stem = pdf + QStringLiteral("-%1").arg(page);
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                       QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, stem});
    const QImage image(stem + QStringLiteral(".png"));
    return image.copy(0, image.height() / 10, image.width(), image.height() * 8 / 10);
}

// Printing from live display draws each cue's own levels on its page and
// leaves the cue display on the cue it showed: what is typed there goes into
// that cue, not on stage.
TEST_F(OneCurrentCue, PrintingFromLiveLeavesTheCueDisplayOnItsCue)
{
    clickToolbar("modeLive");
    ASSERT_TRUE(doc().liveMode());
    QTemporaryDir dir;
    const QString fromLive = dir.filePath(QStringLiteral("live.pdf"));
    printChannelDisplayTo(*this, fromLive);
    if (HasFatalFailure())
        return;
    const QString text = pdfText(fromLive);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(text.contains(QStringLiteral("Cue %1").arg(n))) << n;

    clickToolbar("modeCue");
    ASSERT_FALSE(doc().liveMode());
    expectEveryViewNames(cueNumbered(3), "after printing from live");

    // The same pages as printed from the cue display, each its own cue's.
    const QString fromCues = dir.filePath(QStringLiteral("cues.pdf"));
    printChannelDisplayTo(*this, fromCues);
    if (HasFatalFailure())
        return;
    for (int page = 1; page <= 5; ++page)
        EXPECT_EQ(displayOnPage(fromLive, page), displayOnPage(fromCues, page)) << "page " << page;
    EXPECT_NE(displayOnPage(fromLive, 1), displayOnPage(fromLive, 5));

    typeCommand(QStringLiteral("5@50"));
    EXPECT_DOUBLE_EQ(cueNumbered(3)->levelForChannelSubindex(5, 0), 50);
    EXPECT_DOUBLE_EQ(doc().liveCue()->levelForChannelSubindex(5, 0), 0);
    // On the wire: a level set live arrives, channel 5 beside it stays dark.
    clickToolbar("modeLive");
    ASSERT_TRUE(callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("6@100")));
    ASSERT_TRUE(waitForSlot(6, 255));
    EXPECT_TRUE(latest.carries(5, 0, 0));
}

TEST_F(OneCurrentCue, ModeButtonsFollowADBusModeSwitch)
{
    QAction *live = toolbar()->findChild<QAction *>(QStringLiteral("modeLive"));
    QAction *cues = toolbar()->findChild<QAction *>(QStringLiteral("modeCue"));
    QAction *next = toolbar()->findChild<QAction *>(QStringLiteral("nextCueButton"));
    ASSERT_TRUE(live && cues && next);
    ASSERT_TRUE(cues->isChecked());
    ASSERT_TRUE(next->isVisible());

    ASSERT_TRUE(callShow(QStringLiteral("setMode"), QStringLiteral("live")));
    EXPECT_TRUE(live->isChecked());
    EXPECT_FALSE(cues->isChecked());
    EXPECT_FALSE(next->isVisible()); // live: no list to step through

    ASSERT_TRUE(callShow(QStringLiteral("setMode"), QStringLiteral("cues")));
    EXPECT_TRUE(cues->isChecked());
    EXPECT_FALSE(live->isChecked());
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(child<QLabel>("cueLabelField")->text(), QStringLiteral("Cue: 3"));
}

TEST_F(OneCurrentCue, TakingTheAlternatePatchShowsItAtOnce)
{
    // The alternate patch puts channel 1 at address 101.
    auto alternate = doc().channelsSetup()->copy();
    alternate->doPatchChannelDimmerLevel(QStringLiteral("1"), QStringLiteral("101"), QString());
    doc().setAltChannelsSetup(alternate);
    showTab(QZInspectorTabs::Patch);
    auto *patch = window->findChild<QZPatchTableWindow *>();
    ASSERT_TRUE(patch && patch->tableView() && patch->tableView()->model());
    const auto addressShown = [&] {
        const QAbstractItemModel &model = *patch->tableView()->model();
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.headerData(column, Qt::Horizontal).toString() == QStringLiteral("Patch"))
                return model.index(0, column).data().toString();
        return QString();
    };
    ASSERT_FALSE(addressShown().isEmpty());
    ASSERT_FALSE(addressShown().contains(QStringLiteral("101")));

    TessalineSetupWindow &setup = TessalineSetupWindow::showForShow(*show);
    setup.selectPage(TessalineSetupWindow::Channels);
    auto *use = setup.findChild<QCheckBox *>(QStringLiteral("usealtpatchbutton"));
    ASSERT_TRUE(use);
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(8, use->height() / 2));
    ASSERT_EQ(doc().channelsSetup(), alternate);
    // The Patch tab and the channel display show the patch in use, unasked.
    EXPECT_TRUE(waitFor([&] { return addressShown().contains(QStringLiteral("101")); }))
        << addressShown().toStdString();
}

TEST_F(OneCurrentCue, NextFieldFollowsTheNextCueOnceItMoves)
{
    QZLiveControlsPane *live = show->playbackPanes()->liveControls();
    QLineEdit *next = live->goCueField();
    ASSERT_EQ(next->text(), QStringLiteral("2"));
    // "1" typed: GO runs cue 1, and the field keeps the focus.
    next->setFocus();
    next->selectAll();
    QTest::keyClicks(next, QStringLiteral("1"));
    ASSERT_EQ(next->text(), QStringLiteral("1"));
    live->goButton()->setFocusPolicy(Qt::NoFocus);
    QTest::mouseClick(live->goButton(), Qt::LeftButton);
    next->setFocus();
    ASSERT_TRUE(waitFor([&] { return doc().liveCue()->currentCue() == cueNumbered(1); }));
    // The next cue is now 2: the field says so, typed "1" or not.
    EXPECT_TRUE(waitFor([&] { return next->text() == QStringLiteral("2"); })) << next->text().toStdString();
    EXPECT_EQ(show->playback()->liveController().goCueField(), QStringLiteral("2"));
}

} // namespace
} // namespace tessaline::test
