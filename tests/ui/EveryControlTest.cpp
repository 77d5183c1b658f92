// Every menu item and toolbar action of every window of a show, triggered
// one by one on a small show: each must change something a person can see or
// keep (the show, its undo history, a window, a text or state in a window,
// the clipboard, a question or dialog put up), or be disabled as its menu
// shows it. A control that does nothing fails here, named by its window and
// title.
#include "ui/ShowWindowFixture.h"

#include "commandline/QZCommandLineController.h"
#include "common/WaitFor.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "platform/Pasteboard.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <set>

namespace tessaline::test {
namespace {

// Answers every question with its first button and counts them.
struct CountingAlerts : AlertPresenter
{
    int runModal(const AlertRequest &) override
    {
        ++asked;
        return 0;
    }
    int asked = 0;
};

// Items that end the show or the program under the test: what they do is
// tested where they are built.
bool endsTheSession(const QString &title)
{
    static const std::set<QString> titles = {QStringLiteral("Quit"), QStringLiteral("Quit Tessaline"),
                                             QStringLiteral("Close"), QStringLiteral("Close Window"),
                                             QStringLiteral("Revert to Saved"), QStringLiteral("Revert")};
    return titles.count(QString(title).remove(QLatin1Char('&')).remove(QStringLiteral("…")).trimmed()) > 0;
}

class EveryControl : public ShowWindowFixture
{
protected:
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        AlertPresenter::setCurrent(alerts);
        // Playback controls follow each other faster than an operator's double GO.
        CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
        show->playback()->liveController().windowDidBecomeKey();
        ASSERT_TRUE(logFolder.isValid());
        CTLog::beginSharedCTLogWithPathStartMessage(logFolder.filePath(QStringLiteral("console.log")), QString());
        // Cues 1 and 2, a group and a sub, channels 1-5 highlighted.
        auto *cl = show->commandLine();
        ASSERT_TRUE(cl);
        for (const char *command : {"1>5@50", "record!:1", "1>5@80", "record!:2", "record group: 1",
                                    "record sub: 1", "1>5@60"})
            cl->interpretExternalCommandString(QString::fromLatin1(command));
        // Fades long enough to be running when a playback control comes.
        for (float n : {1.0f, 2.0f})
            if (const auto cue = doc().cues()->existingCueForCueNumber(n)) {
                cue->setUp(20);
                cue->setDown(20);
            }
        QCoreApplication::processEvents();
        // Dialogs a control puts up are seen, then closed, so the sweep goes on.
        QObject::connect(&closer, &QTimer::timeout, &closer, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++dialogs;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        closer.start(30);
        // A control that answers with a reason in the messages has acted.
        CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(StatusUpdateNotification), nullptr,
                                                          [this](const CTNotification &) { ++statusMessages; });
    }
    void TearDown() override
    {
        closer.stop();
        CTNotificationCenter::defaultCenter().removeObserver(this);
        CTLog::endSharedCTLog();
        AlertPresenter::setCurrent(nullptr);
        ShowWindowFixture::TearDown();
    }

    // What a person can see or keep, as one text.
    QString look() const
    {
        QStringList parts;
        const QByteArray file = doc().xmlObject()->nsdataWithDocType(QString());
        parts << QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex());
        parts << doc().undoManager().undoActionName() << doc().undoManager().redoActionName()
              << QString::number(doc().isDocumentEdited()) << QString::number(doc().displayMode())
              << QString::number(doc().liveMode()) << QString::number(doc().trackingMode())
              << doc().channelsSetup()->highlightedChannelsString() << QString::number(alerts->asked)
              << QString::number(dialogs) << QString::number(statusMessages);
        if (const QMimeData *clip = QGuiApplication::clipboard()->mimeData())
            parts << clip->formats().join(u',') << clip->text();
        if (const QMimeData *clip = Pasteboard::general() ? Pasteboard::general()->mimeData() : nullptr)
            for (const QString &format : clip->formats())
                parts << format << QString::fromLatin1(QCryptographicHash::hash(clip->data(format), QCryptographicHash::Md5).toHex());
        // What is on stage: the live cue, its levels, whether a fade runs.
        const auto &live = doc().liveCue();
        parts << QString::number(show->playback()->liveCueIsRunning()) << QString::number(live->isRunning())
              << (live->currentCue() ? QString::number(double(live->currentCue()->number())) : QString())
              << (live->nextCue() ? QString::number(double(live->nextCue()->number())) : QString());
        for (qint64 channel = 1; channel <= 6; ++channel)
            parts << QString::number(live->levelForChannelSubindex(channel, 0));
        // Page breaks are a printing aid kept on the cues, not in the file.
        if (const auto &cues = doc().cues())
            for (const auto &cue : cues->cues())
                parts << QString::number(cue->hasPageBreak());
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            parts << QStringLiteral("[%1 %2 %3 %4]")
                         .arg(QString::fromLatin1(top->metaObject()->className()), top->windowTitle())
                         .arg(int(top->windowState()))
                         .arg(top->isActiveWindow());
            for (QWidget *w : top->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(top))
                    continue;
                parts << QString::fromLatin1(w->metaObject()->className());
                if (auto *label = qobject_cast<QLabel *>(w))
                    parts << label->text();
                else if (auto *line = qobject_cast<QLineEdit *>(w))
                    parts << line->text() << line->placeholderText();
                else if (auto *button = qobject_cast<QAbstractButton *>(w))
                    parts << button->text() << QString::number(button->isChecked());
                else if (auto *combo = qobject_cast<QComboBox *>(w))
                    parts << combo->currentText();
                else if (auto *tabs = qobject_cast<QTabWidget *>(w))
                    parts << QString::number(tabs->currentIndex());
                else if (auto *split = qobject_cast<QSplitter *>(w))
                    for (int size : split->sizes())
                        parts << QString::number(size);
                else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                    if (QAbstractItemModel *model = view->model()) {
                        parts << QString::number(model->rowCount()) << QString::number(model->columnCount());
                        for (int r = 0; r < std::min(model->rowCount(), 8); ++r)
                            for (int c = 0; c < std::min(model->columnCount(), 8); ++c)
                                parts << model->data(model->index(r, c)).toString();
                    }
                    if (view->selectionModel())
                        parts << QString::number(view->selectionModel()->selectedIndexes().size());
                }
            }
            // Menus as they would show now: an item that another one enables counts.
            for (QMenu *menu : top->findChildren<QMenu *>())
                Q_EMIT menu->aboutToShow();
            for (QAction *action : top->findChildren<QAction *>())
                parts << action->text() + QString::number(action->isChecked()) + QString::number(action->isEnabled());
            if (auto *main = qobject_cast<QMainWindow *>(top))
                parts << QString::number(main->font().pointSizeF());
        }
        return parts.join(u'|');
    }

    // Every item of a menu and its submenus, as its menu shows it.
    static void collect(QMenu *menu, const QString &path, std::vector<std::pair<QString, QAction *>> &into)
    {
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue; // nobody can reach a hidden item
            const QString name = path + QStringLiteral(" › ") + action->text();
            if (action->menu())
                collect(action->menu(), name, into);
            else
                into.emplace_back(name, action);
        }
    }

    // Triggers each enabled item of the window's menus and toolbars; answers
    // those that changed nothing.
    QStringList sweep(QWidget *window, const QString &windowName)
    {
        std::vector<std::pair<QString, QAction *>> items;
        if (auto *main = qobject_cast<QMainWindow *>(window); main && main->menuWidget())
            for (QMenuBar *bar : {qobject_cast<QMenuBar *>(main->menuWidget())})
                if (bar)
                    for (QAction *top : bar->actions())
                        if (top->menu())
                            collect(top->menu(), windowName + QStringLiteral(" › ") + top->text().remove(u'&'), items);
        for (QMenuBar *bar : window->findChildren<QMenuBar *>())
            if (!qobject_cast<QMainWindow *>(window) || bar != qobject_cast<QMainWindow *>(window)->menuWidget())
                for (QAction *top : bar->actions())
                    if (top->menu())
                        collect(top->menu(), windowName + QStringLiteral(" › ") + top->text().remove(u'&'), items);
        for (QToolBar *toolbar : window->findChildren<QToolBar *>())
            for (QAction *action : toolbar->actions())
                if (!action->isSeparator() && !action->text().isEmpty())
                    items.emplace_back(windowName + QStringLiteral(" › toolbar › ") + action->text(), action);

        QStringList idle = sweepButtons(window, windowName);
        for (const auto &[name, action] : items) {
            if (endsTheSession(action->text()))
                continue;
            // A menu every window of the show carries is the same menu: tried once.
            const QString shared = name.mid(windowName.size());
            if (!tried.insert(shared).second)
                continue;
            if (kIdleWhereItStands.count(shared))
                continue;
            prepare(action->text());
            const bool chosen = action->isCheckable() && action->isChecked();

            // A window item shows its window: the others are put away first.
            std::vector<QWidget *> putAway;
            if (shared.startsWith(QStringLiteral(" › Window › ")))
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible() && !top->isModal()) {
                        top->hide();
                        putAway.push_back(top);
                    }
            // Its menu says whether it acts now.
            if (auto *menu = qobject_cast<QMenu *>(action->parent()))
                Q_EMIT menu->aboutToShow();
            if (!action->isEnabled() || !action->isVisible())
                continue;
            const QString before = look();
            action->trigger();
            // A playback control lands on the output loop's next passes.
            // Choosing the choice already made (a mode, a size) leaves it as it is.
            if (!chosen)
                waitFor([&] { return look() != before; });
            if (look() == before && !chosen)
                idle << name;
            for (QWidget *top : putAway)
                top->show();
        }
        return idle;
    }

    // Every control finds levels on the highlighted channels of the cue it
    // acts on (channel 1 lit but not highlighted, so selecting by level has
    // work), and playback controls find a fade running.
    void prepare(const QString &title)
    {
        show->commandLine()->interpretExternalCommandString(QStringLiteral("1>5@60"));
        doc().channelsSetup()->setHighlightForChannelAtNumber(false, 1);
        if (kNeedsRunningFade.count(title)) {
            auto &live = show->playback()->liveController();
            if (live.holding())
                live.stopHolding();
            // A fade to the other cue runs; Back needs a cue before the one running.
            const auto &current = doc().liveCue()->currentCue();
            const bool onTwo = current && current->number() == 2;
            show->commandLine()->interpretExternalCommandString(
                title == QStringLiteral("Back") || !onTwo ? QStringLiteral("GoToCue:2") : QStringLiteral("GoToCue:1"));
            QTest::qWait(50);
        }
    }

    // The push buttons a window shows (the inspector's tab shown), each
    // clicked as a person would.
    QStringList sweepButtons(QWidget *window, const QString &windowName)
    {
        QStringList idle;
        std::vector<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (qobject_cast<QPushButton *>(button) && button->isVisible() && !button->text().isEmpty())
                buttons.emplace_back(button);
        for (const QPointer<QAbstractButton> &button : buttons) {
            if (!button || !button->isVisible() || !button->isEnabled() || endsTheSession(button->text()))
                continue;
            const QString name = windowName + QStringLiteral(" › button › ") + button->text();
            if (!tried.insert(name).second)
                continue;
            prepare(button->text());
            // A button beside a table acts on its selected row: the first is selected.
            for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
                if (view->isVisible() && view->model() && view->model()->rowCount() > 0
                    && view->selectionModel() && !view->selectionModel()->hasSelection())
                    view->setCurrentIndex(view->model()->index(0, 0));
            // The track sheet's set button takes the channels and the level typed beside it.
            if (button->text().startsWith(QStringLiteral("Set in Selected"))) {
                const auto fields = window->findChildren<QLineEdit *>();
                if (fields.size() >= 2) {
                    fields[0]->setText(QStringLiteral("1>3"));
                    fields[1]->setText(QStringLiteral("45"));
                }
            }
            const bool chosen = button->isCheckable() && button->isChecked();
            const QString before = look();
            QTest::mouseClick(button, Qt::LeftButton);
            if (!chosen)
                waitFor([&] { return look() != before; });
            if (look() == before && !chosen)
                idle << name;
        }
        return idle;
    }

    // Items that select what already stands (the window's size, the
    // parameter shown), so they leave nothing to see.
    inline static const std::set<QString> kIdleWhereItStands = {QStringLiteral(" › Display › Normal Size"),
                                                                QStringLiteral(" › toolbar › Intensity")};
    inline static const std::set<QString> kNeedsRunningFade = {QStringLiteral("Back"), QStringLiteral("Stop"),
                                                               QStringLiteral("Stop All"), QStringLiteral("Hold")};
    std::set<QString> tried;
    std::shared_ptr<CountingAlerts> alerts = std::make_shared<CountingAlerts>();
    QTemporaryDir logFolder;
    QTimer closer;
    int dialogs = 0;
    int statusMessages = 0;
};

TEST_F(EveryControl, EveryMenuItemActsOrIsDisabled)
{
    QStringList idle = sweep(show->mainWindow(), QStringLiteral("Show window"));
    // The other windows the show window opened on the way.
    std::vector<QPointer<QWidget>> others;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != show->mainWindow() && top->isVisible() && qobject_cast<QMainWindow *>(top))
            others.emplace_back(top);
    for (const QPointer<QWidget> &top : others)
        if (top)
            idle << sweep(top, top->windowTitle());
    EXPECT_TRUE(idle.isEmpty()) << "controls that changed nothing:\n" << idle.join(u'\n').toStdString();
}

} // namespace
} // namespace tessaline::test
