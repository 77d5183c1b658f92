#include "platform/CTUndoManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using tessaline::CTUndoManager;

namespace {

// A value edited with undo, the way model setters register their inverse.
struct Edited {
    CTUndoManager &undo;
    int value = 0;
    void set(int v)
    {
        const int old = value;
        undo.registerUndoWithTarget(this, [this, old] { set(old); });
        value = v;
    }
};

} // namespace

TEST(CTUndoManager, UndoAndRedoRestoreValuesThroughRegisteredInverses)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    Edited e{undo};
    for (int v : {1, 2}) {
        undo.beginUndoGrouping();
        e.set(v);
        undo.endUndoGrouping();
    }
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(e.value, 1);
    EXPECT_TRUE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(e.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    undo.redo();
    EXPECT_EQ(e.value, 2);
    undo.undo();
    // A fresh edit clears what could be redone.
    undo.beginUndoGrouping();
    e.set(7);
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(e.value, 1);
}

TEST(CTUndoManager, OneGroupUndoesAllItsEditsInReverseOrder)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<int> log;
    undo.beginUndoGrouping();
    undo.beginUndoGrouping(); // nested groups fold into the outer one
    undo.registerUndoWithTarget(nullptr, [&] { log.push_back(1); });
    undo.endUndoGrouping();
    undo.registerUndoWithTarget(nullptr, [&] { log.push_back(2); });
    undo.setActionName("Two Edits");
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "Two Edits");
    undo.undo();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_FALSE(undo.canRedo()); // its closures registered nothing to redo
    EXPECT_FALSE(undo.canUndo());
}

TEST(CTUndoManager, ReportsUndoingAndRedoingToClosures)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<std::pair<bool, bool>> seen;
    std::function<void()> op = [&] {
        seen.emplace_back(undo.isUndoing(), undo.isRedoing());
        undo.registerUndoWithTarget(nullptr, op);
    };
    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(nullptr, op);
    undo.endUndoGrouping();
    undo.undo();
    undo.redo();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, false));
    EXPECT_EQ(seen[1], std::make_pair(false, true));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_TRUE(undo.canUndo()); // the redo registered the undo again
}

TEST(CTUndoManager, AutomaticGroupClosesAtTheEndOfTheEventLoopPass)
{
    CTUndoManager undo;
    int changes = 0;
    undo.setChangeObserver([&](CTUndoManager::Change c) {
        if (c == CTUndoManager::Change::GroupClosed)
            ++changes;
    });
    Edited e{undo};
    e.set(1);
    e.set(2);
    EXPECT_EQ(undo.groupingLevel(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(changes, 1);
    e.set(3);
    // Undo closes an automatic group that is still open.
    undo.undo();
    EXPECT_EQ(e.value, 2);
    undo.undo();
    EXPECT_EQ(e.value, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.groupingLevel(), 0);
}

// A turn of work run in one go (the closures posted to the main thread)
// closes its group when it ends, posting nothing; events handled inside it (a
// nested loop waiting for an answer) close it first, as the posted call did,
// and what opens in there is one group of its own; passes inside passes are
// part of the outer one.
TEST(CTUndoManager, AnEventPassClosesItsGroupWhenItEnds)
{
    CTUndoManager undo;
    std::vector<int> closedAt;
    Edited e{undo};
    undo.setChangeObserver([&](CTUndoManager::Change c) {
        if (c == CTUndoManager::Change::GroupClosed)
            closedAt.push_back(e.value);
    });
    QCoreApplication::processEvents(); // the dispatcher is there and idle
    {
        const CTUndoManager::EventPass pass;
        e.set(1);
        {
            const CTUndoManager::EventPass inner;
            e.set(2);
        }
        EXPECT_EQ(undo.groupingLevel(), 1); // the inner pass left it to the outer one
    }
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(closedAt, std::vector<int>{2});
    undo.undo();
    EXPECT_EQ(e.value, 0);

    closedAt.clear();
    {
        const CTUndoManager::EventPass pass;
        e.set(3);
        QEventLoop nested;
        QTimer::singleShot(0, &nested, [&] {
            EXPECT_EQ(closedAt, std::vector<int>{3}); // closed as the nested loop began
            e.set(4);
            nested.quit();
        });
        nested.exec();
        EXPECT_EQ(undo.groupingLevel(), 1); // the nested loop's own group, its close posted
        QCoreApplication::processEvents();
        EXPECT_EQ(closedAt, (std::vector<int>{3, 4}));
        e.set(5);
    }
    EXPECT_EQ(closedAt, (std::vector<int>{3, 4, 5}));
    // Nothing is left posted that closes a later group early.
    e.set(6);
    EXPECT_EQ(undo.groupingLevel(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(closedAt, (std::vector<int>{3, 4, 5, 6}));
    undo.undo();
    undo.undo();
    EXPECT_EQ(e.value, 4);
}

TEST(CTUndoManager, DisabledRegistrationAndTargetRemoval)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    int a = 0, b = 0;
    undo.disableUndoRegistration();
    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(&a, [&] { a = 9; });
    undo.endUndoGrouping();
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.canUndo());

    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(&a, [&] { a = 1; });
    undo.registerUndoWithTarget(&b, [&] { b = 1; });
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(&a, [&] { a = 2; });
    undo.endUndoGrouping();
    undo.removeAllActionsWithTarget(&a);
    undo.undo();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(undo.canUndo()); // the group of a alone is gone
}

// An edit of many steps adds them to its last closure while that is still
// the newest action of the open group for the same target; anything that
// would change where a fresh closure goes (another action after it, a group
// closing, registration switched off) makes the caller register anew.
TEST(CTUndoManager, TheNewestClosureOfATargetCanTakeMoreSteps)
{
    struct Steps {
        std::vector<int> *log;
        std::vector<int> steps;
        void operator()() const
        {
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                log->push_back(*it);
        }
    };
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<int> log;
    int a = 0, b = 0;
    EXPECT_EQ(undo.lastRegisteredUndoWithTarget<Steps>(&a), nullptr); // no group open

    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(&a, Steps{&log, {1}});
    ASSERT_NE(undo.lastRegisteredUndoWithTarget<Steps>(&a), nullptr);
    undo.lastRegisteredUndoWithTarget<Steps>(&a)->steps.push_back(2);
    EXPECT_EQ(undo.lastRegisteredUndoWithTarget<Steps>(&b), nullptr); // another target
    undo.disableUndoRegistration();
    EXPECT_EQ(undo.lastRegisteredUndoWithTarget<Steps>(&a), nullptr);
    undo.enableUndoRegistration();
    undo.registerUndoWithTarget(&a, [&] { log.push_back(3); });
    EXPECT_EQ(undo.lastRegisteredUndoWithTarget<Steps>(&a), nullptr); // not the newest, or not of its type
    undo.registerUndoWithTarget(&a, Steps{&log, {4}});
    undo.endUndoGrouping();
    EXPECT_EQ(undo.lastRegisteredUndoWithTarget<Steps>(&a), nullptr); // the group closed

    undo.undo();
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1}));
}

TEST(CTUndoManager, LevelsOfUndoDropTheOldestGroups)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    undo.setLevelsOfUndo(2);
    Edited e{undo};
    for (int v : {1, 2, 3}) {
        undo.beginUndoGrouping();
        e.set(v);
        undo.endUndoGrouping();
    }
    undo.undo();
    undo.undo();
    EXPECT_EQ(e.value, 1);
    EXPECT_FALSE(undo.canUndo());
}

TEST(CTUndoManager, UnbalancedCallsAreIgnored)
{
    CTUndoManager undo;
    undo.setGroupsByEvent(false);
    undo.endUndoGrouping();
    undo.registerUndoWithTarget(nullptr, [] {}); // outside any group
    EXPECT_FALSE(undo.canUndo());
    undo.undo();
    undo.beginUndoGrouping();
    undo.registerUndoWithTarget(nullptr, [] {});
    undo.undo(); // refused while a group is open
    undo.endUndoGrouping();
    EXPECT_TRUE(undo.canUndo());
}
