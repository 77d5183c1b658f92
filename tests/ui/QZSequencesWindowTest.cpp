#include "ui/FreshLaunch.h"
#include "playback/ShowFixture.h"
#include "common/WaitFor.h"
#include "platform/CTUserDefaults.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/TessalineApplication.h"

#include "app/playback/QZSequenceActionsTableModel.h"
#include "app/playback/QZSequencesWindowController.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/playback/QZSequencesWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

// Answers every alert with its first button and keeps its texts.
class RecordingAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        texts << request.informativeText;
        return 0;
    }
    QStringList texts;
};

// The Sequences window over a show whose output passes run on a test clock.
class SequencesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        Pasteboard::setGeneral(nullptr);
        for (int n = 1; n <= 3; ++n)
            show->cue(float(n), n, n, 100, 0, 0);
        window = &QZSequencesWindow::showSequencesWindow(*show->playback, owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        AlertPresenter::setCurrent(nullptr);
        delete window;
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    QZSequenceList &list() { return show->playback->sequenceList(); }
    CTUndoManager &undo() { return show->doc.undoManager(); }
    void click(const char *name)
    {
        QPushButton *button = window->button(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        // Each click is one undo step, as a person's is.
        QCoreApplication::processEvents();
    }
    void passAt(double t)
    {
        clock->set(1000 + t);
        manager.runPass();
        drainEvents();
    }
    // The one channel of 1-3 that is up on the wire, 0 for none or several.
    int channelOnTheWire() const
    {
        int up = 0;
        for (int ch = 1; ch <= 3; ++ch)
            if (out->levels[size_t(ch - 1)] == 255)
                up = up ? -1 : ch;
        return std::max(up, 0);
    }
    // Types into a cell as a person does: F2 on the cell, the text, Return.
    static void typeInCell(QTableView *table, int row, int column, const QString &text)
    {
        const QModelIndex cell = table->model()->index(row, column);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The tables reload once the edit has closed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QString cell(QTableView *table, int row, int column = 0) const
    {
        return table->model()->index(row, column).data().toString();
    }
    // A sequence of two cue starts, 1 at 0 s and 2 at 1 s, made in the editor.
    void makeTwoCueSequence()
    {
        click("add");
        click("edit");
        ASSERT_EQ(window->tabs()->currentIndex(), 1);
        click("addEvent");
        click("addAction");
        click("addEvent");
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    std::unique_ptr<Show> show = std::make_unique<Show>(clock, &manager);
    QWidget owner;
    QZSequencesWindow *window = nullptr;
};

// A sequence made in the window fires each event at the first pass at or
// after its time, shows its clock while it runs, and stops itself.
TEST_F(SequencesWindow, ASequenceMadeInTheWindowRunsItsEventsAtTheirTimes)
{
    makeTwoCueSequence();
    ASSERT_EQ(window->eventsTable()->model()->rowCount(), 2);
    EXPECT_EQ(cell(window->actionsTable(), 0, 0), QStringLiteral("cuestart"));
    EXPECT_EQ(cell(window->actionsTable(), 0, 1), QStringLiteral("2")) << "the next event goes on with the next cue";
    typeInCell(window->eventsTable(), 1, 0, QStringLiteral("2.5"));
    EXPECT_EQ(cell(window->eventsTable(), 1), QStringLiteral("2.5"));
    EXPECT_EQ(window->timeLabel()->text(), QStringLiteral("(@seconds)"));
    if (const QString folder = qEnvironmentVariable("TESSALINE_PLAYBACK_SHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/sequences-window.png")));
    }
    click("done");
    ASSERT_EQ(window->tabs()->currentIndex(), 0);

    clock->set(1000);
    click("start");
    EXPECT_FALSE(window->button(QStringLiteral("start"))->isEnabled()) << "a running sequence starts once";
    EXPECT_TRUE(window->button(QStringLiteral("stop"))->isEnabled());
    passAt(0);
    passAt(0.05);
    EXPECT_EQ(channelOnTheWire(), 1);
    passAt(2.4);
    EXPECT_EQ(cell(window->sequencesTable(), 0, 1), QStringLiteral("2.4")) << "the running clock";
    passAt(2.45);
    EXPECT_EQ(channelOnTheWire(), 1);
    EXPECT_EQ(out->levels[1], 0);
    passAt(2.5);
    passAt(2.55);
    EXPECT_EQ(out->levels[1], 255);
    passAt(2.6);
    EXPECT_FALSE(list().sequenceAtIndex(0)->running()) << "stops the pass after its last event";
    EXPECT_TRUE(window->button(QStringLiteral("start"))->isEnabled());
    EXPECT_EQ(cell(window->sequencesTable(), 0, 1), QString());
}

// A kind popup opened in the actions table stays open through the
// refreshes a running show brings, and the tables reload once it closes.
TEST_F(SequencesWindow, AnOpenKindPopupOutlivesTheRefreshesOfARunningShow)
{
    makeTwoCueSequence();
    QTableView *actions = window->actionsTable();
    ASSERT_EQ(actions->model()->rowCount(), 1);
    const QModelIndex kind = actions->model()->index(0, QZSequenceActionsTableModel::TypeColumn);
    actions->setFocus();
    actions->setCurrentIndex(kind);
    QTest::keyClick(actions, Qt::Key_F2);
    QPointer<QComboBox> popup = qobject_cast<QComboBox *>(actions->indexWidget(kind));
    ASSERT_TRUE(popup);
    for (int refresh = 0; refresh < 5; ++refresh) {
        list().updateSequencesInterface(); // as a running sequence asks
        drainEvents();
    }
    ASSERT_TRUE(popup) << "closed under the operator";
    EXPECT_EQ(actions->indexWidget(kind), popup.data());
    QTest::keyClick(popup, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(actions->indexWidget(kind), nullptr);
    EXPECT_EQ(cell(actions, 0, 0), QStringLiteral("cuestart"));
}

// Every edit in the window is one undo step: a typed time, a deleted event,
// a renamed sequence, a timecode switch, a paste.
TEST_F(SequencesWindow, UndoRestoresEachEdit)
{
    makeTwoCueSequence();
    const auto sequence = list().sequenceAtIndex(0);
    typeInCell(window->eventsTable(), 0, 0, QStringLiteral("3"));
    EXPECT_EQ(cell(window->eventsTable(), 1), QStringLiteral("3")) << "kept sorted, the edited event moves to the end";
    EXPECT_EQ(window->controller().selectedEventIndex(), 1);
    EXPECT_EQ(window->eventsTable()->selectionModel()->selectedRows().value(0).row(), 1) << "and stays selected";
    // (Ctrl+Z is the show menu's Undo, which this bare window lacks: the
    // show windows' tests press it.)
    undo().undo();
    EXPECT_EQ(cell(window->eventsTable(), 0), QStringLiteral("0"));
    EXPECT_EQ(cell(window->eventsTable(), 1), QStringLiteral("1"));

    window->eventsTable()->selectRow(0);
    click("removeEvent");
    ASSERT_EQ(sequence->numberOfEvents(), 1);
    undo().undo();
    ASSERT_EQ(sequence->numberOfEvents(), 2);
    EXPECT_EQ(sequence->eventAtIndex(0)->actionsStringRepresentation(), QStringLiteral("cuestart:1"));

    QTest::mouseClick(window->timecodeBox(), Qt::LeftButton);
    EXPECT_TRUE(sequence->usesTimecode());
    EXPECT_EQ(window->timeLabel()->text(), QStringLiteral("(@timecode)"));
    EXPECT_EQ(cell(window->eventsTable(), 1), QStringLiteral("0:00:01:00")) << "times shown as timecode";
    QCoreApplication::processEvents();
    undo().undo();
    EXPECT_FALSE(sequence->usesTimecode());
    EXPECT_FALSE(window->timecodeBox()->isChecked());

    click("done");
    typeInCell(window->sequencesTable(), 0, 0, QStringLiteral("Opening"));
    EXPECT_EQ(sequence->name(), QStringLiteral("Opening"));
    undo().undo();
    EXPECT_EQ(sequence->name(), QStringLiteral("Sequence 1"));

    window->sequencesTable()->selectRow(0);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    window->sequencesTable()->clearSelection();
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(list().numberOfSequences(), 2);
    EXPECT_EQ(cell(window->sequencesTable(), 1), QStringLiteral("Sequence 1-copy"));
    EXPECT_EQ(list().sequenceAtIndex(1)->xmlobject()->oneChildWithIdent(QStringLiteral("events"))->xmlString(),
              sequence->xmlobject()->oneChildWithIdent(QStringLiteral("events"))->xmlString());
    QCoreApplication::processEvents();
    undo().undo();
    EXPECT_EQ(list().numberOfSequences(), 1);

    // Cutting a running sequence copies it and leaves it in the list.
    window->sequencesTable()->selectRow(0);
    click("start");
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(list().numberOfSequences(), 1);
    EXPECT_TRUE(Pasteboard::general()->mimeData()->hasFormat(QLatin1String(QZSequenceList::kPasteboardType)));
    click("stop");
    click("delete");
    EXPECT_EQ(list().numberOfSequences(), 0);
    undo().undo();
    EXPECT_EQ(list().numberOfSequences(), 1);
}

// The offset sheet moves every cue start of the selected sequence by the
// number typed; one undo moves them back.
TEST_F(SequencesWindow, OffsetMovesTheCueStartsOfTheSequence)
{
    makeTwoCueSequence();
    click("done");
    const auto sequence = list().sequenceAtIndex(0);
    CTTextEntrySheet *sheet = window->offsetSequenceCueNumbers();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->inputField()->text(), QStringLiteral("0"));
    sheet->inputField()->selectAll();
    QTest::keyClicks(sheet->inputField(), QStringLiteral("10.5"));
    QTest::keyClick(sheet->inputField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(sequence->eventAtIndex(0)->actionsStringRepresentation(), QStringLiteral("cuestart:11.5"));
    EXPECT_EQ(sequence->eventAtIndex(1)->actionsStringRepresentation(), QStringLiteral("cuestart:12.5"));
    undo().undo();
    EXPECT_EQ(sequence->eventAtIndex(0)->actionsStringRepresentation(), QStringLiteral("cuestart:1"));
    EXPECT_EQ(sequence->eventAtIndex(1)->actionsStringRepresentation(), QStringLiteral("cuestart:2"));
}

// A file that is no sequence file is refused with a message; a sequence
// file with events timed out of range brings the others in, names the
// refused ones, and goes again with one undo.
TEST_F(SequencesWindow, ImportRefusesBadFilesAndEventsWithAMessage)
{
    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const char *text) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    window->importSequenceFromPath(
        write("effect.qzsequence", "<?xml version=\"1.0\"?><qzeffect><sequence><name>X</name></sequence></qzeffect>"));
    window->importSequenceFromPath(write("broken.qzsequence", "<?xml version=\"1.0\"?><qzsequence><sequ"));
    EXPECT_EQ(list().numberOfSequences(), 0);
    ASSERT_EQ(alerts->texts.size(), 2);
    EXPECT_EQ(alerts->texts[0], QStringLiteral("The file is not a sequence file."));

    window->importSequenceFromPath(write("show.qzsequence",
                                         "<?xml version=\"1.0\"?><qzsequence><sequence><name>Show</name><events>"
                                         "<event><actions>cuestart:1</actions><time>-3.000000</time></event>"
                                         "<event><actions>cuestart:2</actions><time>2.000000</time></event>"
                                         "<event><actions>cuestart:3</actions><time>90000.000000</time></event>"
                                         "</events></sequence></qzsequence>"));
    ASSERT_EQ(list().numberOfSequences(), 1);
    EXPECT_EQ(cell(window->sequencesTable(), 0), QStringLiteral("Show"));
    const auto sequence = list().sequenceAtIndex(0);
    ASSERT_EQ(sequence->numberOfEvents(), 1);
    EXPECT_EQ(sequence->eventAtIndex(0)->actionsStringRepresentation(), QStringLiteral("cuestart:2"));
    ASSERT_EQ(alerts->texts.size(), 3);
    EXPECT_EQ(alerts->texts[2], QStringLiteral("Events not imported:\nevent 1: time -3\nevent 3: time 90000"));
    QCoreApplication::processEvents();
    undo().undo();
    EXPECT_EQ(list().numberOfSequences(), 0);
    EXPECT_EQ(window->sequencesTable()->model()->rowCount(), 0);
}

// The show window's Window menu opens the show's Sequences window, made
// once and brought forward on later choices.
TEST(SequencesMenu, TheWindowMenuOpensOneSequencesWindow)
{
    clearLaunchState();
    TessalineApplication tessaline(TessalineApplication::parseArguments({QStringLiteral("tessaline")}));
    int windows = 0;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QZConsoleMainWindow *main = tessaline.shows().showAt(0)->mainWindow();
        QAction *item = nullptr;
        EXPECT_TRUE(waitFor([&] {
            item = main->findChild<QAction *>(QLatin1String(QZSequencesWindow::kMenuActionName));
            return item != nullptr;
        }));
        if (item) {
            item->trigger();
            item->trigger();
            const auto found = main->findChildren<QZSequencesWindow *>();
            windows = int(found.size());
            shown = windows == 1 && found.first()->isVisible() &&
                    found.first()->windowTitle().endsWith(QStringLiteral(" - Sequences"));
        }
        main->close();
    });
    EXPECT_EQ(tessaline.run(), 0);
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace tessaline::test
