#pragma once

// A show window with its playback panes and cue sheet, published on a private
// session bus, and the operator's ways into it: toolbar buttons, menu items,
// typed commands, row clicks and calls of the show's D-Bus object. Its output
// goes as Art-Net to a receiver on 127.0.0.1 (PlaybackPanesFixture).
#include "ui/PlaybackPanesFixture.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "common/PrivateSessionBus.h"
#include "foundation/AlertPresenter.h"
#include "ui/QZCueView.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTableWindows.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>
#include <QToolBar>

namespace tessaline::test {

// Every question is answered with one of its buttons: the last ("OK" of a
// delete) unless the test names another.
class AnsweringAlerts : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override
    {
        return answer >= 0 ? answer : int(request.buttonTitles.size()) - 1;
    }
    int answer = -1;
};

class OperatorShowFixture : public PlaybackPanesFixture
{
public:
    using PlaybackPanesFixture::show;
    using PlaybackPanesFixture::shows;

protected:
    void SetUp() override
    {
        // The show publishes itself on the bus it finds when it opens.
        ASSERT_FALSE(startPrivateSessionBus(bus).isEmpty());
        AlertPresenter::setCurrent(alerts);
        PlaybackPanesFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        PlaybackPanesFixture::TearDown();
        AlertPresenter::setCurrent(nullptr);
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

public:
    std::shared_ptr<QZCue> cueNumbered(float number) const { return doc().cues()->existingCueForCueNumber(number); }
    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QToolBar *toolbar() const { return child<QToolBar>("toolbar"); }
    // A toolbar button clicked as the operator clicks it.
    void clickToolbar(const char *name)
    {
        QAction *action = toolbar()->findChild<QAction *>(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        QWidget *button = toolbar()->widgetForAction(action);
        ASSERT_TRUE(button && button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    // An item of a menu of the bar (the window's by default), as its menu shows it.
    void chooseMenuItem(const char *menuTitle, const QString &title, QWidget *owner = nullptr)
    {
        QMenuBar *bar = owner ? owner->findChild<QMenuBar *>() : window->menuBar();
        ASSERT_TRUE(bar) << menuTitle;
        for (QAction *menuAction : bar->actions())
            if (QMenu *menu = menuAction->menu(); menu && menu->title().remove(QLatin1Char('&')) == QLatin1String(menuTitle)) {
                Q_EMIT menu->aboutToShow();
                for (QAction *item : menu->actions())
                    if (const QString text = item->text().section(QLatin1Char('\t'), 0, 0);
                        text == title || text.startsWith(title + QLatin1Char(' '))) {
                        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
                        item->trigger();
                        drainEvents();
                        return;
                    }
            }
        FAIL() << "no menu item " << title.toStdString();
    }
    // A command typed in the channel display and entered.
    void typeCommand(const QString &command)
    {
        QZCueView *view = show->cueView();
        view->setFocus();
        QTest::keyClicks(view, command);
        QTest::keyClick(view, Qt::Key_Return);
        drainEvents();
    }
    // A row of a list clicked.
    static void clickRow(QTableView &table, int row)
    {
        const QRect cell = table.visualRect(table.model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        drainEvents();
    }
    QTableView *cueSheet() const { return QZTableWindows::openCueSheet(*show).table(); }
    // A call of the show's D-Bus object, answered while the window runs: its
    // reply (an error, or of no type when none came).
    QDBusMessage showReply(const QString &method, const QString &argument = QString())
    {
        QDBusConnection caller = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                               QStringLiteral("operatorShowCaller"));
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(QZShowScripting::kServiceName), show->remoteControl()->scripting().objectPath(),
            QLatin1String(QZShowScripting::kInterfaceName), method);
        if (!argument.isNull())
            message << argument;
        QDBusPendingCall call = caller.asyncCall(message);
        const bool answered = waitFor([&] { return call.isFinished(); });
        const QDBusMessage reply = answered ? call.reply() : QDBusMessage();
        QDBusConnection::disconnectFromBus(QStringLiteral("operatorShowCaller"));
        drainEvents();
        return reply;
    }
    bool callShow(const QString &method, const QString &argument = QString())
    {
        return showReply(method, argument).type() == QDBusMessage::ReplyMessage;
    }

    QProcess bus;
    const std::shared_ptr<AnsweringAlerts> alerts = std::make_shared<AnsweringAlerts>();
    QZConsoleMainWindow *window = nullptr;
};

} // namespace tessaline::test
