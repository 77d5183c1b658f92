// The update script's coalescing of run requests, on a clock the test drives;
// runs are recorded and completed by hand.
#include "app/scripting/QZScriptManager.h"
#include "app/scripting/QZUpdateScript.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

class UpdateScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("Follow"),
                                                               QLatin1String(QZUpdateScript::kUpdateScriptKey));
    }
    void complete()
    {
        CTNotificationCenter::defaultCenter().postNotificationName(
            QLatin1String(QZScriptManager::kScriptCompleteNotification));
    }

    std::chrono::steady_clock::time_point now{};
    QStringList runs;
    QZUpdateScript script{nullptr, [this] { return now; }, [this](const QString &title) { runs << title; }};
};

TEST_F(UpdateScript, SwitchedOffAsksForNothing)
{
    script.runUpdateScript();
    EXPECT_TRUE(runs.isEmpty());
    script.start();
    EXPECT_EQ(runs, QStringList{QStringLiteral("Follow")});
}

TEST_F(UpdateScript, BurstWhileRunningGivesOneMoreRun)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScript();
    ASSERT_EQ(runs.size(), 1);
    for (int i = 0; i < 20; ++i) {
        now += 50ms;
        script.runUpdateScript();
    }
    EXPECT_EQ(runs.size(), 1);
    complete();
    EXPECT_EQ(runs.size(), 2);
    complete();
    EXPECT_EQ(runs.size(), 2);
    EXPECT_FALSE(script.runnerActive());
}

TEST_F(UpdateScript, HungRunIsAbandonedAfterTenSeconds)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScript();
    now += 9s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 1);
    // The request past 10 s starts over and runs the pending one.
    now += 1s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
    // Without a pending run the replacement ends at once; the next request runs.
    now += 10s;
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 3);
}

TEST_F(UpdateScript, ImmediateRunSkipsTheNextRequestOnly)
{
    script.setUpdateScriptActive(true);
    script.runUpdateScriptImmediately();
    EXPECT_EQ(runs.size(), 1);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 1);
    script.runUpdateScript();
    EXPECT_EQ(runs.size(), 2);
}

TEST_F(UpdateScript, RequestsFromAnotherThreadRunOnTheMainThread)
{
    script.setUpdateScriptActive(true);
    std::thread output([this] { script.runUpdateScript(); });
    output.join();
    EXPECT_TRUE(waitFor([&] { return runs.size() == 1; }));
}

} // namespace
