#include "foundation/CTStatusMessage.h"
#include "ui/CTMessageWindowController.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace tessaline::test {
namespace {

class MessagesWindowTest : public ::testing::Test
{
protected:
    CTMessageWindowController messages;
};

TEST_F(MessagesWindowTest, LinesKeepTheirTextAndColour)
{
    messages.addMessage(QString());
    messages.addMessageLevel(QStringLiteral("saved"), 2);
    messages.statusUpdate(CTStatusMessage(QStringLiteral("socket failed"), 1));
    drainEvents();
    EXPECT_EQ(messages.plainText(), QStringLiteral("(null)\nsaved\nsocket failed"));
    EXPECT_EQ(messages.colorOfLine(1), QColor(Qt::green));
    EXPECT_EQ(messages.colorOfLine(2), QColor(Qt::red));
}

TEST_F(MessagesWindowTest, AnErrorBringsTheWindowUpUnlessItWasClosed)
{
    messages.addMessageLevel(QStringLiteral("plain"), 0);
    drainEvents();
    EXPECT_FALSE(messages.window()->isVisible());
    messages.addMessageLevel(QStringLiteral("bad"), 1);
    EXPECT_TRUE(waitFor([&] { return messages.window()->isVisible(); }));

    messages.close();
    messages.addMessageLevel(QStringLiteral("worse"), 1);
    drainEvents();
    EXPECT_FALSE(messages.window()->isVisible());
    EXPECT_TRUE(messages.plainText().endsWith(QStringLiteral("worse")));
}

TEST_F(MessagesWindowTest, ACheckShowsTheWindowOnlyAfterAMessageAskedToInform)
{
    messages.statusUpdate(CTStatusMessage(QString(), 80));
    drainEvents();
    EXPECT_FALSE(messages.window()->isVisible());
    EXPECT_EQ(messages.plainText(), QString()) << "a check adds no text";

    messages.statusUpdate(CTStatusMessage(QStringLiteral("look here"), 2 | 32));
    EXPECT_TRUE(messages.shouldShowMessages());
    messages.statusUpdate(CTStatusMessage(QString(), 80));
    EXPECT_TRUE(waitFor([&] { return messages.window()->isVisible(); }));
    EXPECT_FALSE(messages.shouldShowMessages());
}

} // namespace
} // namespace tessaline::test
