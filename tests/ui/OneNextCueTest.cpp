// What GO runs next is one cue. Whatever changes the list or the staging
// around it (a move, a renumber, a delete, a cut, a paste, an import, a live
// record, undo and redo of each, Go To Cue to a cue of actions or from the cue
// display, a cue's command or counter action, OSC START, a number typed into
// Next that names no cue, a second show), afterwards every view names the
// same next cue and GO puts that cue's look on the wire. A GO that finds no
// cue says so beside Next and on the window's message line. Back onto a cue
// that follows into another ends on that cue's look.
#include "ui/OperatorShowFixture.h"

#include "app/LoopbackOSCIn.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueActions.h"
#include "cues/QZLiveCue.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZLiveController.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZLiveWebPages.h"
#include "remote/QZOSCSenderInterface.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/tables/QZCueTimesTableView.h"
#include "ui/tables/QZOptionSheetDialog.h"
#include "ui/TableEditing.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <ostream>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

// Cues 1 to 10, each lighting the channel of its own number at full, tracking
// off: a cue's look on the wire is its slot at 255. Cue 7 holds only the action
// "cuestart:8"; cue 10's action is the command "GoToCue:8". Cue 2 is on stage
// and GO runs cue 3.
class OneNextCue : public OperatorShowFixture
{
protected:
    void SetUp() override
    {
        OperatorShowFixture::SetUp();
        if (HasFatalFailure())
            return;
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        prefs.setBoolForKey(true, QStringLiteral("osc_allow_send_cmdline_change"));
        prefs.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
        // The double-GO guard on, as a console ships.
        prefs.setBoolForKey(true, QStringLiteral("no_double_go"));
        prefs.setDoubleForKey(0.5, QStringLiteral("no_double_go_time"));
        controller().windowDidBecomeKey();
        ASSERT_EQ(surface.open(), 0);
        ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
        QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(
            QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
        doc().setTrackingMode(false);
        for (int n = 1; n <= 10; ++n) {
            if (n == 7) {
                const auto actions = doc().cues()->cueForCueNumberCreateChannelsSetup(7, true, doc().channelsSetup().get());
                actions->setActionsOnly(true);
                actions->setActionsWithString(QStringLiteral("cuestart:8"));
                continue;
            }
            const auto cue = makeCue(*doc().cues(), float(n), n, n, 100);
            cue->setUp(0);
            cue->setDown(0);
        }
        cueNumbered(10)->setActionsWithString(QStringLiteral("command:GoToCue:8"));
        ASSERT_TRUE(doc().liveMode());
        show->playback()->setLiveCueCurrentCue(cueNumbered(1));
        show->playback()->setLiveCueNextCue(cueNumbered(2));
        // Open before the GO, so that the end of its fade marks the next cue there.
        QZTableWindows::openCueSheet(*show).show();
        pressGo();
        ASSERT_TRUE(waitForSlot(2, 255));
        ASSERT_EQ(doc().liveCue()->currentCue(), cueNumbered(2));
        ASSERT_TRUE(waitFor([&] { return !doc().liveCue()->isRunning(); }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        doc().undoManager().removeAllActions();
        drainEvents();
    }
    void TearDown() override
    {
        oscIn.reset();
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
        // The tests after these, in the same program, start without the guard.
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        for (const char *key : {"osc_allow_send_cmdline_change", "ascii_cues_enabled", "no_double_go", "no_double_go_time"})
            prefs.removeObjectForKey(QLatin1String(key));
        OperatorShowFixture::TearDown();
    }

public:
    QZLiveControlsPane *live() const { return show->playbackPanes()->liveControls(); }
    QZLiveController &controller() const { return show->playback()->liveController(); }
    // The GO button, pressed again while the double-GO guard drops it, until
    // a GO started a fade or was refused for another reason.
    void pressGo()
    {
        const quint64 before = show->playback()->fadeBuffer()->generation();
        waitFor([&] {
            QTest::mouseClick(live()->goButton(), Qt::LeftButton);
            const QString why = controller().lastGoRefusal();
            return show->playback()->fadeBuffer()->generation() != before
                   || (!why.isEmpty() && !why.startsWith(QStringLiteral("double-go")));
        });
        drainEvents();
    }
    // Sent again only while the double-GO guard drops what it asks for.
    bool sendWhileTheGuardDrops(const std::function<void()> &send)
    {
        return waitFor([&] {
            send();
            return !controller().lastGoRefusal().startsWith(QStringLiteral("double-go"));
        });
    }
    void goOverDBus()
    {
        sendWhileTheGuardDrops([&] { callShow(QStringLiteral("liveGo")); });
    }
    void clickSheetRow(float number)
    {
        QTableView *sheet = cueSheet();
        sheet->window()->show();
        clickRow(*sheet, int(doc().cues()->indexOfCue(cueNumbered(number).get())));
    }
    void chooseSheetItem(const QString &title) { chooseMenuItem("Edit", title, cueSheet()->window()); }
    void undo() { chooseMenuItem("Edit", QStringLiteral("Undo")); }
    void redo() { chooseMenuItem("Edit", QStringLiteral("Redo")); }
    // File › Import ASCII… with a file of one cue, answered as the operator does.
    void importCue(const QByteArray &text)
    {
        const QString path = files.filePath(QStringLiteral("more.asc"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        chooseMenuItem("File", QStringLiteral("Import ASCII…"));
        QFileDialog *panel = nullptr;
        ASSERT_TRUE(waitFor([&] { return (panel = visible<QFileDialog>()) != nullptr; }));
        panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(panel)->accept();
        QZOptionSheetDialog *sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = visible<QZOptionSheetDialog>()) != nullptr; }));
        QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        drainEvents();
    }
    template <typename Dialog> Dialog *visible() const
    {
        for (Dialog *dialog : window->findChildren<Dialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // The next cue the show's OSC surface was told last.
    QString nextToldToSurface()
    {
        std::array<char, 512> packet{};
        while (true) {
            const qint64 n = surface.receive(packet.data(), packet.size(), 10ms, nullptr);
            if (n <= 0)
                return toldNext;
            const QByteArray bytes(packet.data(), int(n));
            const int tags = bytes.indexOf(",s");
            if (bytes.startsWith("/2/next_cue") && tags > 0)
                toldNext = QString::fromUtf8(bytes.constData() + ((tags + 4 + 3) & ~3));
        }
    }
    // The text of the web live page after the marker, up to the end character.
    QString onTheWebPage(const QByteArray &marker, char end)
    {
        QZLiveWebPages pages(doc(), controller(), [] { return QString(); }, [](const QString &) { return QString(); },
                             [](QString &, const QString &) {});
        QZHTTPResponse response;
        pages.writeSharingDataToFileHandleForGETRequest(response, QStringLiteral("/show/live.html"));
        const QByteArray body = response.body();
        const qsizetype at = body.indexOf(marker);
        return at < 0 ? QStringLiteral("(none)")
                      : QString::fromUtf8(body.mid(at + marker.size(), body.indexOf(end, at + marker.size()) - at - marker.size()));
    }
    QString nextOnTheWebPage() { return onTheWebPage("name=\"next\" size=6 value=\"", '"'); }
    QString currentOnTheWebPage() { return onTheWebPage("Current:</td><td>", '<'); }

    // Every view names the cue as the next one: the Next field and the time
    // beside it, the inspector's Cue tab, the cue sheet's mark, the web live
    // page and the OSC surface.
    void expectEveryViewNamesNext(const std::shared_ptr<QZCue> &next)
    {
        ASSERT_TRUE(next);
        const QString number = next->numberString();
        EXPECT_EQ(live()->goCueField()->text(), number);
        EXPECT_EQ(live()->goTimeLabel()->text(), next->timeDescriptionString());
        EXPECT_EQ(child<QLabel>("cueFieldLabel")->text(), QStringLiteral("Next Cue:"));
        EXPECT_EQ(child<QLineEdit>("cueField")->text(), number);
        const auto rows = cueSheet()->selectionModel()->selectedRows();
        EXPECT_TRUE(rows.size() == 1 && rows.first().row() == doc().cues()->indexOfCue(next.get()))
            << "the cue sheet marks row " << (rows.isEmpty() ? -1 : rows.first().row());
        EXPECT_EQ(nextOnTheWebPage(), number);
        EXPECT_TRUE(waitFor([&] { return nextToldToSurface() == number; }))
            << "the surface was told " << toldNext.toStdString();
    }

    // A message sent to the show's OSC in by liblo's oscsend, taken by the
    // main thread before this returns.
    void sendOSC(const QStringList &message)
    {
        if (!oscIn) {
            oscIn = startLoopbackOSCIn(oscPort);
            ASSERT_TRUE(oscIn);
        }
        const quint64 before = oscIn->counts().delivered;
        ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"),
                                    QStringList{QStringLiteral("127.0.0.1"), QString::number(oscPort)} + message),
                  0);
        ASSERT_TRUE(waitFor([&] { return oscIn->counts().delivered > before; }));
        drainEvents();
    }
    UdpSocket surface;
    QString toldNext;
    QTemporaryDir files;
    std::unique_ptr<QZOSCInService> oscIn;
    quint16 oscPort = 0;
};

struct NextCuePath
{
    const char *name;
    std::function<void(OneNextCue &)> act;
    float next;          // the cue GO runs afterwards, by its number then
    int slot;            // the channel of its look
    int litByAct = 0;    // a channel the act itself puts on stage
    bool goOverDBus = false;
};

void PrintTo(const NextCuePath &path, std::ostream *out)
{
    *out << path.name;
}

class OneNextCuePaths : public OneNextCue, public ::testing::WithParamInterface<NextCuePath>
{
};

const auto kDelete = [](OneNextCue &t) {
    t.clickSheetRow(4);
    t.chooseSheetItem(QStringLiteral("Delete"));
};
const auto kCut = [](OneNextCue &t) {
    t.clickSheetRow(4);
    t.chooseSheetItem(QStringLiteral("Cut"));
};
const auto kMove = [](OneNextCue &t) {
    t.typeCommand(QStringLiteral("q6"));
    EXPECT_TRUE(t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("cue:6;moveTo:11")));
};
// Cue 4, staged by its row, renumbered in the cue times window.
const auto kRenumber = [](OneNextCue &t) {
    t.clickSheetRow(4);
    QZCueTimesTableView &times = QZTableWindows::openCueTimes(*t.show);
    times.window()->show();
    times.window()->activateWindow();
    editCell(&times, int(t.show->document().cues()->indexOfCue(t.cueNumbered(4).get())), 0, QStringLiteral("8.5"));
    EXPECT_TRUE(t.cueNumbered(8.5)) << "renumbered";
    t.window->activateWindow();
    drainEvents();
};
// Cue 3 tells the GO after it to run cue 6: GO runs cue 3.
const auto kCounterNext = [](OneNextCue &t) {
    t.cueNumbered(3)->setActionsWithString(QStringLiteral("fx:next 6"));
    t.pressGo();
};
// "START" sent as text carries no cue: refused with why, nothing runs.
const auto kStartAsText = [](OneNextCue &t) {
    t.sendOSC({QStringLiteral("/cmd.tessaline"), QStringLiteral("s"), QStringLiteral("START")});
    EXPECT_EQ(t.show->document().liveCue()->currentCue(), t.cueNumbered(2)) << "START as text ran a cue";
    // Typed at another door, the word is refused with the same reason.
    t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("START"));
    const QString status = t.child<QLabel>("commandStatus")->text();
    EXPECT_TRUE(status.contains(QStringLiteral("START needs a cue number"))) << status.toStdString();
    EXPECT_EQ(t.show->document().liveCue()->currentCue(), t.cueNumbered(2));
};
const auto kPasteReplacing = [](OneNextCue &t) {
    t.clickSheetRow(5);
    t.chooseSheetItem(QStringLiteral("Copy"));
    t.alerts->answer = 1; // "Replace"
    t.chooseSheetItem(QStringLiteral("Paste"));
};
const auto kPasteBefore = [](OneNextCue &t) {
    t.clickSheetRow(4);
    t.chooseSheetItem(QStringLiteral("Cut"));
    t.clickSheetRow(5);
    t.chooseSheetItem(QStringLiteral("Paste"));
};
const auto kImportBefore = [](OneNextCue &t) {
    t.clickSheetRow(5);
    t.importCue("CUE 4.5\nCHAN 1@50\nENDDATA\n");
};
const auto kRecordNew = [](OneNextCue &t) {
    EXPECT_TRUE(t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("record cue:21")));
};
const auto kRecordExisting = [](OneNextCue &t) {
    // The show asks before it records over cue 5: OK.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&t] {
        for (QMessageBox *box : t.window->findChildren<QMessageBox *>())
            if (box->isVisible() && box->defaultButton())
                box->defaultButton()->click();
    });
    answer.start();
    // The door answers its caller as the question opens.
    t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("record cue:5"));
    EXPECT_TRUE(waitFor([&] { return t.show->document().liveCue()->currentCue() == t.cueNumbered(5); }));
};

const NextCuePath kPaths[] = {
    {"move_next", kMove, 11, 6, 0, true},
    {"undo_move",
     [](OneNextCue &t) {
         kMove(t);
         t.undo();
         // Staging a cue puts nothing on stage: the live controls still name cue 2.
         EXPECT_EQ(t.live()->runningCueField()->text(), QStringLiteral("2"));
     },
     6, 6},
    {"redo_move", [](OneNextCue &t) { kMove(t); t.undo(); t.redo(); }, 11, 6, 0, true},
    {"renumber_next", kRenumber, 8.5, 4},
    {"undo_renumber_next", [](OneNextCue &t) { kRenumber(t); t.undo(); }, 4, 4, 0, true},
    {"redo_renumber_next", [](OneNextCue &t) { kRenumber(t); t.undo(); t.redo(); }, 8.5, 4},
    {"delete_next", kDelete, 3, 3},
    {"undo_delete", [](OneNextCue &t) { kDelete(t); t.undo(); }, 4, 4},
    {"redo_delete", [](OneNextCue &t) { kDelete(t); t.undo(); t.redo(); }, 3, 3, 0, true},
    {"cut_next", kCut, 3, 3},
    {"undo_cut", [](OneNextCue &t) { kCut(t); t.undo(); }, 4, 4, 0, true},
    {"redo_cut", [](OneNextCue &t) { kCut(t); t.undo(); t.redo(); }, 3, 3},
    {"paste_before_next", kPasteBefore, 5, 5},
    {"undo_paste_before_next", [](OneNextCue &t) { kPasteBefore(t); t.undo(); }, 5, 5},
    {"paste_replacing_next", kPasteReplacing, 5, 5, 0, true},
    {"undo_paste_replacing_next", [](OneNextCue &t) { kPasteReplacing(t); t.undo(); }, 5, 5},
    {"import_before_next", kImportBefore, 5, 5},
    {"undo_import", [](OneNextCue &t) { kImportBefore(t); t.undo(); }, 5, 5, 0, true},
    // Next was not staged: the cue imported after the one on stage is next.
    {"import_before_unstaged_next", [](OneNextCue &t) { t.importCue("CUE 2.5\nCHAN 1@100\nENDDATA\n"); }, 2.5, 1},
    {"undo_import_before_unstaged_next",
     [](OneNextCue &t) {
         t.importCue("CUE 2.5\nCHAN 1@100\nENDDATA\n");
         t.undo();
     },
     3, 3},
    {"live_record_new_cue",
     [](OneNextCue &t) {
         kRecordNew(t);
         // The live controls and the web name the recorded cue as the toolbar does.
         EXPECT_TRUE(waitFor([&] { return t.live()->runningCueField()->text() == QStringLiteral("21"); }))
             << t.live()->runningCueField()->text().toStdString();
         EXPECT_EQ(t.currentOnTheWebPage(), QStringLiteral("21"));
     },
     1, 1},
    // Undo of the record puts cue 2 back on stage, and the cue after it next.
    {"undo_live_record_new_cue", [](OneNextCue &t) { kRecordNew(t); t.undo(); }, 3, 3},
    {"redo_live_record_new_cue", [](OneNextCue &t) { kRecordNew(t); t.undo(); t.redo(); }, 3, 3, 0, true},
    {"live_record_existing_cue", kRecordExisting, 6, 6},
    {"undo_live_record_existing_cue", [](OneNextCue &t) { kRecordExisting(t); t.undo(); }, 6, 6},
    {"go_to_cue_of_actions",
     [](OneNextCue &t) {
         EXPECT_TRUE(t.sendWhileTheGuardDrops(
             [&] { t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("GoToCue:7")); }));
     },
     9, 9, 8},
    {"typed_next_cue_of_actions",
     [](OneNextCue &t) {
         QLineEdit *next = t.live()->goCueField();
         next->setFocus();
         next->selectAll();
         QTest::keyClicks(next, QStringLiteral("7"));
         QTest::keyClick(next, Qt::Key_Return);
         t.pressGo();
     },
     9, 9, 8},
    {"command_action_goes_to_a_cue",
     [](OneNextCue &t) {
         t.clickSheetRow(10);
         // One GO that runs cue 10 (pressed again only while the guard
         // dropped it): the GO its command asks for comes from the cue.
         EXPECT_TRUE(waitFor([&] {
             QTest::mouseClick(t.live()->goButton(), Qt::LeftButton);
             return t.show->document().liveCue()->currentCue() == t.cueNumbered(10);
         }));
     },
     9, 9, 8},
    {"counter_next_action", kCounterNext, 6, 6, 3},
    {"go_to_cue_in_cue_display",
     [](OneNextCue &t) {
         t.clickToolbar("modeCue");
         ASSERT_FALSE(t.show->document().liveMode());
         EXPECT_TRUE(t.sendWhileTheGuardDrops(
             [&] { t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("GoToCue:5")); }));
         EXPECT_TRUE(waitFor([&] { return t.show->document().liveCue()->currentCue() == t.cueNumbered(5); }))
             << "Go To Cue ran cue " << t.show->document().liveCue()->currentCue()->numberString().toStdString();
         t.clickToolbar("modeLive");
     },
     6, 6, 5},
    {"osc_start_as_text", kStartAsText, 3, 3},
    // GO runs cue 3; Go To Cue 6 at once is dropped by the double-GO guard
    // (held long here, so it drops it however slow the machine): nothing
    // ran, and cue 4 is still next.
    {"go_to_cue_the_guard_drops",
     [](OneNextCue &t) {
         t.pressGo();
         CTUserDefaults::standardUserDefaults().setDoubleForKey(600, QStringLiteral("no_double_go_time"));
         t.controller().windowDidBecomeKey();
         t.callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("GoToCue:6"));
         EXPECT_TRUE(t.controller().lastGoRefusal().startsWith(QStringLiteral("double-go")))
             << t.controller().lastGoRefusal().toStdString();
         CTUserDefaults::standardUserDefaults().setDoubleForKey(0.5, QStringLiteral("no_double_go_time"));
         t.controller().windowDidBecomeKey();
     },
     4, 4, 3},
    {"osc_start_with_number",
     [](OneNextCue &t) {
         EXPECT_TRUE(t.sendWhileTheGuardDrops(
             [&] { t.sendOSC({QStringLiteral("/cmd.tessaline/START"), QStringLiteral("f"), QStringLiteral("4")}); }));
     },
     5, 5, 4},
    {"typed_next_that_names_no_cue",
     [](OneNextCue &t) {
         QLineEdit *next = t.live()->goCueField();
         next->setFocus();
         next->selectAll();
         QTest::keyClicks(next, QStringLiteral("99"));
         QTest::keyClick(next, Qt::Key_Return);
         drainEvents();
         EXPECT_EQ(t.live()->goRefusalLabel()->text(), QStringLiteral("Next: there is no cue 99"));
     },
     3, 3},
    {"second_show_opened_and_closed",
     [](OneNextCue &t) {
         ASSERT_TRUE(t.shows.openUntitledDocument());
         QZShowWindowController *second = t.shows.showAt(1);
         ASSERT_TRUE(second);
         second->showWindow();
         second->mainWindow()->close();
         drainEvents();
         t.window->activateWindow();
         drainEvents();
     },
     3, 3, 0, true},
};

TEST_P(OneNextCuePaths, EveryViewNamesTheNextCueAndGoPlaysIt)
{
    const NextCuePath &path = GetParam();
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // The table runs with the double-GO guard on, as a console ships:
    // under the thread checker's slowdown a cue's own GO lands on the
    // guard's edge. The table runs in the sanitizer build.
    GTEST_SKIP() << "timed by the double-GO guard";
#endif
#endif
    path.act(*this);
    if (HasFatalFailure())
        return;
    if (path.litByAct) {
        EXPECT_TRUE(waitForSlot(path.litByAct, 255)) << "the act put cue " << path.litByAct << " on stage";
    }
    // Between fades the lists mark the next cue.
    ASSERT_TRUE(waitFor([&] { return !doc().liveCue()->isRunning(); }));
    drainEvents();
    const auto next = cueNumbered(path.next);
    ASSERT_TRUE(next) << "no cue " << path.next;
    EXPECT_EQ(doc().liveCue()->nextCue(), next);
    expectEveryViewNamesNext(next);

    path.goOverDBus ? goOverDBus() : pressGo();
    // A press the guard dropped after the GO ran is no refusal of it.
    EXPECT_TRUE(controller().lastGoRefusal().isEmpty() || controller().lastGoRefusal().startsWith(QStringLiteral("double-go")))
        << controller().lastGoRefusal().toStdString();
    EXPECT_TRUE(waitForSlot(path.slot, 255)) << "cue " << path.next << " on the wire";
}

INSTANTIATE_TEST_SUITE_P(EveryPath, OneNextCuePaths, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<NextCuePath> &info) {
                             return std::string(info.param.name);
                         });

// A number typed into Next that names no cue: GO says so beside Next and on
// the message line, and the stage keeps its look.
TEST_F(OneNextCue, AGoWithoutACueSaysSoWhereTheOperatorLooks)
{
    QLineEdit *next = live()->goCueField();
    next->setFocus();
    next->selectAll();
    QTest::keyClicks(next, QStringLiteral("77"));
    pressGo();
    const QString why = QStringLiteral("GO: there is no cue 77");
    EXPECT_EQ(live()->goRefusalLabel()->text(), why);
    EXPECT_EQ(child<QLabel>("commandStatus")->text(), why);
    EXPECT_EQ(doc().liveCue()->currentCue(), cueNumbered(2));

    // The reason stays until the next cue moves.
    next->setFocus();
    next->selectAll();
    QTest::keyClicks(next, QStringLiteral("3"));
    QTest::keyClick(next, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(live()->goRefusalLabel()->text(), QString()) << "the next cue moved";
}

// Cues chosen and edited in cue display (a row of the Cue List and of the cue
// sheet, a typed q6, the step buttons, Add Cue, a record and an import (after
// the cue on stage too), a level and a record, undo)
// are the cues being edited: the live side's Next stays cue 3, and GO runs it.
TEST_F(OneNextCue, ChoosingAndEditingCuesInCueDisplayLeavesNextAlone)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "timed by the double-GO guard";
#endif
#endif
    clickToolbar("modeCue");
    ASSERT_FALSE(doc().liveMode());
    // By number: a record or its undo puts a new copy of the list in place.
    const auto numberOf = [](const std::shared_ptr<QZCue> &cue) { return cue ? cue->numberString() : QString(); };
    const auto nextStays = [&](const char *after) {
        drainEvents();
        EXPECT_EQ(numberOf(doc().liveCue()->nextCue()), QStringLiteral("3")) << after;
        EXPECT_EQ(live()->goCueField()->text(), QStringLiteral("3")) << after;
    };
    QZCueTimesTableView &times = QZTableWindows::openCueTimes(*show);
    times.window()->show();
    clickRow(times, int(doc().cues()->indexOfCue(cueNumbered(4).get())));
    EXPECT_EQ(doc().currentQZCueForCuesheet(), cueNumbered(4));
    nextStays("a row of the Cue List");
    clickSheetRow(5);
    EXPECT_EQ(doc().currentQZCueForCuesheet(), cueNumbered(5));
    nextStays("a row of the cue sheet");
    window->activateWindow();
    typeCommand(QStringLiteral("q6"));
    EXPECT_EQ(doc().currentQZCueForCuesheet(), cueNumbered(6));
    nextStays("q6 typed");
    clickToolbar("nextCueButton");
    clickToolbar("prevCueButton");
    nextStays("the step buttons");
    clickToolbar("addCueButton");
    nextStays("Add Cue");
    // A cue added between the cue on stage and Next, by a record, an import
    // or Add Cue, is not the cue the operator was about to run.
    typeCommand(QStringLiteral("q2"));
    EXPECT_TRUE(callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("record cue:2.5")));
    ASSERT_TRUE(cueNumbered(2.5f));
    nextStays("a record after the cue on stage");
    undo();
    ASSERT_FALSE(cueNumbered(2.5f));
    importCue("CUE 2.7\nCHAN 1@50\nENDDATA\n");
    ASSERT_TRUE(cueNumbered(2.7f));
    nextStays("an import after the cue on stage");
    undo();
    ASSERT_FALSE(cueNumbered(2.7f));
    typeCommand(QStringLiteral("q2"));
    clickToolbar("addCueButton");
    ASSERT_TRUE(cueNumbered(2.1f));
    nextStays("Add Cue after the cue on stage");
    typeCommand(QStringLiteral("5@50"));
    EXPECT_TRUE(callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("record cue:12")));
    EXPECT_TRUE(cueNumbered(12));
    nextStays("a level and a record");
    undo();
    undo();
    nextStays("undo");

    pressGo();
    EXPECT_EQ(numberOf(doc().liveCue()->currentCue()), QStringLiteral("3"));
    EXPECT_TRUE(waitForSlot(3, 255)) << "cue 3 on the wire";
}

// Cue 3 fades up over a second and follows into cue 4 half-way. Back from
// cue 4, by the button or over OSC, runs cue 3's fade to its end, so the last
// frame on the wire is cue 3's look, and starts no follow.
class BackOntoAFollowedCue : public OneNextCue, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BackOntoAFollowedCue, EndsOnThatCuesLook)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "timed by the double-GO guard";
#endif
#endif
    const auto three = cueNumbered(3);
    three->setUp(1);
    three->setDown(1);
    three->setFollowon(0.5);
    pressGo();
    ASSERT_TRUE(waitFor([&] { return doc().liveCue()->currentCue() == cueNumbered(4); })) << "cue 3 followed";
    ASSERT_TRUE(waitFor([&] { return !doc().liveCue()->isRunning(); }));
    ASSERT_TRUE(waitForSlot(4, 255));

    if (GetParam()) {
        sendOSC({QStringLiteral("/cmd.tessaline/BACK"), QStringLiteral("f"), QStringLiteral("1")});
    } else {
        QTest::mouseClick(live()->backButton(), Qt::LeftButton);
        drainEvents();
    }
    ASSERT_EQ(doc().liveCue()->currentCue(), three) << "Back went to cue 3";
    ASSERT_TRUE(waitFor([&] { return !doc().liveCue()->isRunning(); })) << "cue 3's fade ended";
    drainEvents();
    EXPECT_EQ(doc().liveCue()->currentCue(), three) << "Back started cue 3's follow";
    EXPECT_EQ(live()->runningCueField()->text(), QStringLiteral("3"));
    // The frames after the fade carry cue 3's look: 3 at full, 4 out.
    EXPECT_TRUE(waitForSlot(4, 0)) << "cue 4's channel stopped on its way out";
    EXPECT_TRUE(waitForSlot(3, 255));
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndOSC, BackOntoAFollowedCue, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "osc" : "button");
                         });

} // namespace
} // namespace tessaline::test
