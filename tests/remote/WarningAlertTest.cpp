#include "RemoteFakes.h"

#include "remote/QZWarningAlert.h"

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

TEST_F(WarningAlert, EarlyRemoteAnswerIsDroppedALaterOneAnswers)
{
    bool earlyWasOpen = false;
    QTimer::singleShot(0, [&] {
        earlyWasOpen = alert.hasExistingWarningAlert();
        alert.dismissExistingWarningAlert(true);
    });
    QTimer::singleShot(600, [&] { alert.dismissExistingWarningAlert(false); });
    EXPECT_FALSE(alert.shouldReplaceExistingWithMessageForMerge(QStringLiteral("Cue 1 exists"), false));
    EXPECT_TRUE(earlyWasOpen);
}

TEST_F(WarningAlert, RemoteAnswerWithoutQuestionDoesNothing)
{
    alert.dismissExistingWarningAlert(true);
    EXPECT_FALSE(alert.hasExistingWarningAlert());
}

} // namespace
