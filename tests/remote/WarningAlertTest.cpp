#include "RemoteFakes.h"

#include "remote/QZWarningAlert.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

struct WarningAlert : ::testing::Test
{
    WarningAlert() { alert.setSheet(&sheet); }
    FakeSheet sheet;
    QZWarningAlert alert{std::chrono::milliseconds(20)};
};

TEST_F(WarningAlert, ClickedButtonsAnswer)
{
    QTimer::singleShot(0, [&] { sheet.click(QZWarningAlert::kCancel); });
    EXPECT_FALSE(alert.shouldDirectlyIncludeGroup(QStringLiteral("Group 4")));
    EXPECT_EQ(sheet.shown.messageText, QStringLiteral("Directly include group?"));
    QTimer::singleShot(0, [&] { sheet.click(QZWarningAlert::kOK); });
    EXPECT_TRUE(alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), true));
    EXPECT_EQ(sheet.shown.buttonTitles.first(), QStringLiteral("OK"));
}

TEST_F(WarningAlert, ClosedSheetAnswersNo)
{
    QTimer::singleShot(0, [&] { sheet.visible = false; });
    EXPECT_FALSE(alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), false));
}

// A remote key answers from the moment the question is up, in the first pass
// of its loop. The sheet closes after ten seconds so that a dropped answer
// fails instead of hanging.
TEST_F(WarningAlert, RemoteAnswerInTheFirstPassAnswers)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        alert.setSlice(std::chrono::milliseconds(250));
        bool wasOpen = false;
        QTimer::singleShot(0, [&] {
            wasOpen = alert.hasExistingWarningAlert();
            alert.dismissExistingWarningAlert(ok);
        });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [&] { sheet.visible = false; });
        fallback.start(10000);
        EXPECT_EQ(alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), false), ok);
        EXPECT_TRUE(wasOpen);
        EXPECT_TRUE(fallback.isActive()) << "the answer was dropped";
    }
}

// A button clicked in the sheet ends the wait at once, not when the pass
// of the loop running then ends: until the wait ends the question holds the
// show's doors, with no question left on screen. The pass here is longer
// than the fallback, which fires only when the answer waited for it.
TEST_F(WarningAlert, AClickedButtonEndsTheWaitAtOnce)
{
    alert.setSlice(std::chrono::seconds(30));
    QTimer::singleShot(0, [&] { sheet.click(QZWarningAlert::kOK); });
    QTimer fallback;
    fallback.setSingleShot(true);
    fallback.start(10000);
    EXPECT_TRUE(alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), false));
    EXPECT_TRUE(fallback.isActive()) << "the answer waited for the pass to end";
    EXPECT_FALSE(alert.hasExistingWarningAlert());
}

// A quit (SIGTERM ends in QCoreApplication::exit) while the question is up:
// the question ends unanswered and the application's loop returns, instead
// of the wait spinning on event loops that return at once.
TEST_F(WarningAlert, QuitWhileTheQuestionIsOpenEndsIt)
{
    alert.setSlice(std::chrono::milliseconds(250));
    bool answered = true;
    bool returned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
        answered = alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), false);
        returned = true;
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(alert.hasExistingWarningAlert());
    EXPECT_FALSE(sheet.visible);
}

TEST_F(WarningAlert, RemoteAnswerWithoutQuestionDoesNothing)
{
    alert.dismissExistingWarningAlert(true);
    EXPECT_FALSE(alert.hasExistingWarningAlert());
}

} // namespace
