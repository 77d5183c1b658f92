/*
 * Checks what a basic error alert shows and which status messages follow it. A recording presenter
 * takes the user's place: it keeps each request and gives a fixed answer, and that answer decides
 * whether messages are posted. They arrive through the notification centre on a later turn of the
 * event loop, so the tests wait or drain events before they look.
 */
#include "foundation/AlertPresenter.h"
#include "foundation/BasicErrorAlert.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"

#include "common/WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaline;

namespace {

// The answer is an index into the request's button titles: 0 for OK, 1 for "Details...".
class RecordingPresenter : public AlertPresenter
{
public:
    explicit RecordingPresenter(int answer) : m_answer(answer) {}
    int runModal(const AlertRequest &request) override
    {
        requests.push_back(request);
        return m_answer;
    }
    std::vector<AlertRequest> requests;

private:
    int m_answer;
};

class BasicErrorAlertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log has to exist first, because reports made without one go to standard output and
        // post nothing.
        CTLog::beginSharedCTLogWithPathStartMessage(dir.path() + QStringLiteral("/t.log"), QStringLiteral("start"));
        CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(StatusUpdateNotification), nullptr,
                                                          [this](const CTNotification &n) {
                                                              statuses.push_back(*n.payloadAs<CTStatusMessage>());
                                                          });
    }
    void TearDown() override
    {
        // Delivers what is still queued while the observer and the fixture are alive, so no
        // message leaks into the next test. The observer captures this and must go before the
        // fixture does.
        drainEvents();
        CTNotificationCenter::defaultCenter().removeObserver(this);
        AlertPresenter::setCurrent(nullptr);
        CTLog::endSharedCTLog();
    }
    QTemporaryDir dir;
    std::vector<CTStatusMessage> statuses;
};

} // namespace

TEST_F(BasicErrorAlertTest, ErrorWithDetailsGoesToTheMessagesWindow)
{
    auto presenter = std::make_shared<RecordingPresenter>(1); // "Details..."
    AlertPresenter::setCurrent(presenter);
    const CTError error{QStringLiteral("file"), 13, QStringLiteral("Could not save."), QStringLiteral("Permission denied")};
    // With a null message, the informative text is taken from the error's last field.
    showBasicErrorAlertMessage(&error, QString());
    ASSERT_EQ(presenter->requests.size(), 1u);
    const AlertRequest &r = presenter->requests.front();
    EXPECT_EQ(r.style, AlertRequest::Style::Warning);
    EXPECT_EQ(r.messageText, QString::fromUtf8(ErrorEncounterText));
    EXPECT_EQ(r.informativeText, QStringLiteral("Permission denied"));
    EXPECT_EQ(r.buttonTitles, (QStringList{QStringLiteral("OK"), QStringLiteral("Details...")}));
    ASSERT_TRUE(waitFor([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses[0].status(), error.description());
    // Levels 33 and 80 are the pair that CTLog::alertUserToStatusLevel posts for level 1.
    EXPECT_EQ(statuses[0].level(), 33u);
    EXPECT_EQ(statuses[1].level(), 80u);
}

TEST_F(BasicErrorAlertTest, MessageWithoutErrorOffersOnlyOk)
{
    auto presenter = std::make_shared<RecordingPresenter>(0);
    AlertPresenter::setCurrent(presenter);
    showBasicErrorAlertMessage(nullptr, QStringLiteral("The file is damaged."));
    ASSERT_EQ(presenter->requests.size(), 1u);
    EXPECT_EQ(presenter->requests.front().informativeText, QStringLiteral("The file is damaged."));
    EXPECT_EQ(presenter->requests.front().buttonTitles, QStringList{QStringLiteral("OK")});
    // Without draining, the list would be empty just because nothing had been delivered yet.
    drainEvents();
    EXPECT_TRUE(statuses.empty());
}

TEST_F(BasicErrorAlertTest, HeadlessPresenterAnswersOk)
{
    const CTError error{QString(), 0, QStringLiteral("Broken"), QString()};
    showBasicErrorAlertMessage(&error, QStringLiteral("msg"));
    drainEvents();
    EXPECT_TRUE(statuses.empty()); // OK, not "Details..."
}
