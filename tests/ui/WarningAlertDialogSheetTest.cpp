/*
 * Opens a show, records cue 5, records it again at another level and checks that the question
 * raised on the show's window can be answered by remote keys and by the dialog's own buttons. The
 * second record command does not return until the question is settled, so a timer started
 * beforehand gives the answer from inside that call. The four cases share one test body, and each
 * parameter pairs a way of answering with whether the cue should take the new level. The shared
 * fade buffer manager is put in place before the show opens and withdrawn after it closes.
 */
#include "app/QZShowRemoteControl.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "playback/QZFadeBufferManager.h"
#include "remote/QZOSCMessage.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/QZWarningAlertDialogSheet.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace tessaline::test {
namespace {

enum class Answer { RemoteEnter, RemoteClear, ClickOK, ClickCancel };

class WarningAlertDialogSheetTest : public ::testing::TestWithParam<std::pair<Answer, bool>>
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
        alert().setSlice(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    QZWarningAlert &alert() { return show->remoteControl()->remote().warningAlert(); }
    void type(const char *command) { show->commandLine()->interpretExternalCommandString(QString::fromLatin1(command)); }
    // Gives the level of channel 1 in the cue, or -1 when there is no such cue, so a missing cue
    // cannot be mistaken for one recorded at 0.
    double cueLevel(float number)
    {
        const auto cue = show->document().cues()->existingCueForCueNumber(number);
        return cue ? cue->levelForChannelSubindex(1, 0) : -1;
    }
    // Hands the message straight to the dispatcher, for example /key.tessaline/enter with the
    // argument 1.0, so no socket has to deliver it.
    void remoteKey(const char *key)
    {
        QZOSCMessage message(QStringLiteral("/key.tessaline/") + QLatin1String(key));
        message.addArgument(QZOSCArgument::argumentWithFloat(1.0f));
        show->remoteControl()->remote().dispatcher().oscMessageReceived(message);
    }
    QAbstractButton *buttonTitled(const QString &title) const
    {
        for (QAbstractButton *button : show->warningSheet()->dialog()->buttons())
            if (button->text() == title)
                return button;
        return nullptr;
    }

    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
};

TEST_P(WarningAlertDialogSheetTest, RecordOverAnExistingCueAsksOnTheWindowAndTakesTheAnswer)
{
    const Answer answer = std::get<0>(GetParam());
    const bool replaces = std::get<1>(GetParam());
    ASSERT_EQ(cueLevel(5), -1) << "a new show has no cue 5";
    type("1@50");
    type("record:5");
    ASSERT_DOUBLE_EQ(cueLevel(5), 50);
    // The recorded 50 and the live 70 differ, so the level read at the end tells which answer took
    // effect.
    type("1@70");

    // Answers once the question takes remote keys; gives up (closing the
    // dialog, which answers NO) rather than hang when it never does.
    QString asked;
    bool windowModal = false;
    QTimer answerer;
    const QDeadlineTimer deadline(10000);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QMessageBox *box = show->warningSheet()->dialog();
        // The dialog can exist before the alert accepts an answer, so both are looked at on every
        // 10 ms tick.
        if (!box || !alert().existingWarningAlertDismissable()) {
            if (deadline.hasExpired() && box)
                box->hide();
            return;
        }
        // Stopped before answering, so no later tick answers twice. The text is read now because
        // dialog() is null once the question is settled.
        answerer.stop();
        asked = box->text();
        windowModal = box->isVisible() && box->windowModality() == Qt::WindowModal
                      && box->parentWidget() == show->mainWindow();
        switch (answer) {
        case Answer::RemoteEnter: remoteKey("enter"); break;
        case Answer::RemoteClear: remoteKey("clear"); break;
        case Answer::ClickOK: QTest::mouseClick(buttonTitled(QStringLiteral("OK")), Qt::LeftButton); break;
        case Answer::ClickCancel: QTest::mouseClick(buttonTitled(QStringLiteral("Cancel")), Qt::LeftButton); break;
        }
    });
    answerer.start(10);
    type("record:5");

    // If the timer gave up, asked is still empty and windowModal still false, so both checks fail
    // although the call returned.
    EXPECT_EQ(asked, QStringLiteral("Cue 5 exists. Replace?"));
    EXPECT_TRUE(windowModal);
    EXPECT_FALSE(alert().hasExistingWarningAlert());
    EXPECT_FALSE(show->warningSheet()->isVisible());
    EXPECT_EQ(show->warningSheet()->dialog(), nullptr);
    EXPECT_DOUBLE_EQ(cueLevel(5), replaces ? 70 : 50);
}

INSTANTIATE_TEST_SUITE_P(Answers, WarningAlertDialogSheetTest,
                         ::testing::Values(std::pair{Answer::RemoteEnter, true}, std::pair{Answer::RemoteClear, false},
                                           std::pair{Answer::ClickOK, true}, std::pair{Answer::ClickCancel, false}));

} // namespace
} // namespace tessaline::test
