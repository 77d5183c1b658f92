#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetReceiver.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTError.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"
#include "ui/CTMessageWindowController.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <thread>

namespace tessaline::test {
namespace {

class MessagesWindowTest : public ::testing::Test
{
protected:
    // The window's lines without the time each begins with.
    QStringList texts() const
    {
        QStringList lines = messages.plainText().split(u'\n');
        for (QString &line : lines)
            line.remove(kTimeAtStart);
        return lines;
    }
    inline static const QRegularExpression kTimeAtStart{QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  ")};
    CTMessageWindowController messages;
};

TEST_F(MessagesWindowTest, LinesKeepTheirTextAndColour)
{
    messages.addMessage(QString());
    messages.addMessageLevel(QStringLiteral("saved"), 2);
    messages.statusUpdate(CTStatusMessage(QStringLiteral("socket failed"), 1));
    drainEvents();
    EXPECT_EQ(texts(), QStringList({QStringLiteral("(null)"), QStringLiteral("saved"), QStringLiteral("socket failed")}));
    // Every line says when it came.
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    for (const QString &line : messages.plainText().split(u'\n'))
        EXPECT_TRUE(kTimeAtStart.match(line).hasMatch()) << line.toStdString() << " (now " << now.toStdString() << ")";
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

// Another program holds the Art-Net port: the listener's retries meet the
// same clash again and again. It is said once (and the window comes up
// once); it is said again only after something changed.
TEST_F(MessagesWindowTest, APortHeldByAnotherProgramIsSaidOnceUntilSomethingChanges)
{
    // The port the OS gives the test stands for 6454; the holder shares it with no one.
    UdpSocket holder;
    ASSERT_EQ(holder.open(), 0);
    ASSERT_EQ(holder.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    const quint16 port = holder.localPort();
    QZDMXEthernetReceiver::Options options;
    options.listenPort = port;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.controlOnly = true;
    options.sink = [](const QZDMXEthernetReceiver::Message &) {};
    const auto config = std::make_shared<const QZDMXEthernetConfig>();
    QTemporaryDir logs;
    CTLog::beginSharedCTLogWithPathStartMessage(logs.filePath(QStringLiteral("test.log")), QString());
    QZDMXEthernetReceiver receiver([config] { return config; }, options);
    const QString inUse = QString::fromLocal8Bit(std::strerror(EADDRINUSE));
    const auto said = [&] {
        drainEvents();
        return messages.plainText().count(inUse);
    };

    EXPECT_FALSE(receiver.startListening());
    EXPECT_EQ(said(), 1);
    // With DMX input off, the clash is about the nodes' replies, not an input.
    EXPECT_TRUE(messages.plainText().contains(QStringLiteral("Replies from Art-Net nodes cannot be heard")))
        << messages.plainText().toStdString();
    EXPECT_FALSE(messages.plainText().contains(QStringLiteral("input socket"), Qt::CaseInsensitive))
        << messages.plainText().toStdString();
    EXPECT_TRUE(waitFor([&] { return messages.window()->isVisible(); }));
    messages.window()->hide(); // the operator puts it away, as the retries go on
    for (int retry = 0; retry < 3; ++retry)
        EXPECT_FALSE(receiver.startListening());
    EXPECT_EQ(said(), 1) << messages.plainText().toStdString();
    EXPECT_FALSE(messages.window()->isVisible()) << "not raised again for the same clash";

    // The port comes free, then is taken again: that is news.
    holder.close();
    ASSERT_TRUE(receiver.startListening());
    receiver.stopListening();
    UdpSocket again;
    ASSERT_EQ(again.open(), 0);
    ASSERT_EQ(again.bind(UdpSocket::ipv4(127, 0, 0, 1), port), 0);
    EXPECT_FALSE(receiver.startListening());
    EXPECT_EQ(said(), 2);
    CTLog::endSharedCTLog();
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

// The window's Edit menu clears it, from the menu or by the Delete key; it
// greys once there is nothing to clear, and new lines come in as before.
TEST_F(MessagesWindowTest, EditClearMessagesEmptiesTheWindow)
{
    messages.addMessageLevel(QStringLiteral("first"), 0);
    messages.addMessageLevel(QStringLiteral("bad"), 1);
    ASSERT_TRUE(waitFor([&] { return messages.window()->isVisible(); }));
    QWidget *window = messages.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *bar = window->findChild<QMenuBar *>();
    ASSERT_TRUE(bar);
    QMenu *edit = nullptr;
    for (QAction *menu : bar->actions())
        if (menu->menu() && menu->text().remove(u'&') == QStringLiteral("Edit"))
            edit = menu->menu();
    ASSERT_TRUE(edit) << "the window has an Edit menu";
    auto *clear = window->findChild<QAction *>(QStringLiteral("clearMessagesAction"));
    ASSERT_TRUE(clear);
    ASSERT_TRUE(edit->actions().contains(clear));
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(clear->isEnabled());

    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_EQ(messages.plainText(), QString());
    EXPECT_EQ(window->findChild<QTextEdit *>()->toPlainText(), QString()) << "the window shows nothing";
    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(clear->isEnabled()) << "nothing to clear";
    Q_EMIT edit->aboutToHide();

    // The key clears the lines that came after the menu was last open on an
    // empty window.
    messages.addMessageLevel(QStringLiteral("after"), 0);
    ASSERT_TRUE(waitFor([&] { return texts() == QStringList{QStringLiteral("after")}; }));
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_EQ(messages.plainText(), QString());
}

// A door that logs a line per input, from its own thread: the window takes
// the lines in batches and keeps the newest of them, however many come.
TEST_F(MessagesWindowTest, AFloodOfLinesLeavesTheNewestInABoundedWindow)
{
    constexpr int kLines = 3 * CTMessageWindowController::kMaxLines;
    std::thread door([&] {
        for (int i = 1; i <= kLines; ++i)
            messages.addMessageLevel(QStringLiteral("line %1").arg(i), 0);
    });
    door.join();
    ASSERT_TRUE(waitFor([&] { return messages.plainText().endsWith(QStringLiteral("line %1").arg(kLines)); }));
    const QStringList lines = texts();
    EXPECT_LE(lines.size(), CTMessageWindowController::kMaxLines);
    EXPECT_TRUE(lines.contains(QStringLiteral("line %1").arg(kLines - CTMessageWindowController::kMaxLines + 2)));
}

// A cue text with a bad patch pair on every line, opened from its file: the
// reader's notes reach the window, which keeps the newest lines only.
TEST_F(MessagesWindowTest, AFileOfBadPatchLinesOpensIntoABoundedWindow)
{
    CTMessageWindowController::makeSharedMessages();
    CTMessageWindowController &shared = *CTMessageWindowController::sharedMessages();
    QTemporaryDir folder;
    CTLog::beginSharedCTLogWithPathStartMessage(folder.filePath(QStringLiteral("test.log")), QString());
    constexpr int kBadLines = 20000;
    QByteArray text = "Ident 3:0\nManufacturer Electronic Theatre Controls\nConsole Expression\n";
    for (int i = 0; i < kBadLines; ++i)
        text += "Patch 1 1<" + QByteArray::number(7000 + i) + "@Hff\n";
    text += "Cue 1\nChan 1@FL\nEnddata\n";
    const QString path = folder.filePath(QStringLiteral("bad patch.asc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(true, QStringLiteral("ascii_patch_enabled"));
    QZCueDocument doc;
    CTError error;
    ASSERT_TRUE(doc.readFromURLOfTypeError(path, QString::fromLatin1(QZCueDocument::kAsciiType), &error));
    prefs.removeObjectForKey(QStringLiteral("ascii_patch_enabled"));
    const QString last = QStringLiteral("address outside 1-6144 (ignored) %1").arg(7000 + kBadLines - 1);
    EXPECT_TRUE(waitFor([&] { return shared.plainText().contains(last); }, 30000))
        << shared.plainText().right(300).toStdString();
    EXPECT_LE(shared.plainText().count(u'\n') + 1, CTMessageWindowController::kMaxLines);
    CTLog::endSharedCTLog();
    CTMessageWindowController::applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test
