/*
 * Collects log lines and shows them in one text window. A line goes through addMessage into the
 * waiting list under m_pendingLock, and a posted appendPending moves the list into the document on
 * the main thread. Status notifications take the same road through statusUpdate, which picks the
 * colour and may mark the window for the next check. makeSharedMessages has to run before
 * sharedMessages has an instance to give, and applicationWillTerminate closes and drops it.
 */
#include "ui/CTMessageWindowController.h"

#include "ui/ApplicationOwned.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

#include <utility>

namespace tessaline {

namespace {

ApplicationOwned<CTMessageWindowController> g_shared;

} // namespace

CTMessageWindowController::CTMessageWindowController()
    : m_messageString(std::make_unique<QTextDocument>())
    , m_window(std::make_unique<QWidget>(nullptr, Qt::Window))
{
    m_window->setWindowTitle(QStringLiteral("Messages"));
    m_window->resize(520, 320);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_messages = new QTextEdit(m_window.get());
    // Older lines leave from the top; this also keeps no undo history.
    m_messageString->setMaximumBlockCount(kMaxLines);
    m_messages->setReadOnly(true);
    m_messages->setDocument(m_messageString.get());
    layout->addWidget(m_messages);
    addEditMenu(QZShowMenuBar::addApplicationMenus(*m_window));
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(StatusUpdateNotification), nullptr, [this](const CTNotification &n) {
            if (const auto *message = n.payloadAs<CTStatusMessage>()) {
                // The payload is copied because the posted work may run after this handler has
                // returned and the notification is gone.
                const CTStatusMessage copy = *message;
                performOnMainThread([this, guard = alive(), copy] {
                    if (guard)
                        statusUpdate(copy);
                }, false);
            }
        });
}

CTMessageWindowController::~CTMessageWindowController()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // The view must let go of the document before either goes.
    m_messages->setDocument(nullptr);
}

CTMessageWindowController *CTMessageWindowController::sharedMessages()
{
    return g_shared.get();
}

void CTMessageWindowController::makeSharedMessages()
{
    if (!g_shared)
        g_shared = std::make_unique<CTMessageWindowController>();
}

void CTMessageWindowController::applicationWillTerminate()
{
    if (g_shared)
        g_shared->close();
    g_shared.reset();
}

QPointer<QWidget> CTMessageWindowController::alive() const
{
    // The controller is no QObject, so its window stands for it: the pointer turns null when the
    // window is destroyed, and queued work then does nothing.
    return QPointer<QWidget>(m_window.get());
}

bool CTMessageWindowController::isDark() const
{
    return m_window->palette().color(QPalette::Window).lightness() < 128;
}

void CTMessageWindowController::addMessage(const QString &text, std::optional<QColor> color)
{
    // Each line says when it came, so the window tells when a device went and came back.
    QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1String(kTimeSeparator) +
                   (text.isNull() ? QStringLiteral("(null)") : text);
    // A text of more lines than the window keeps: only its end can show.
    qsizetype lines = line.count(u'\n') + 1;
    qint64 cut = 0;
    // With 6000 lines, 1001 are cut: the loop steps back over 4999 line breaks from the end and
    // keeps the text after the last one found. The time at the head goes with the cut part.
    if (lines > kMaxLines - 1) {
        qsizetype from = line.size();
        for (int kept = 0; kept < kMaxLines - 1; ++kept)
            from = line.lastIndexOf(u'\n', from - 1);
        cut = lines - (kMaxLines - 1);
        line = line.mid(from + 1);
        lines = kMaxLines - 1;
    }
    bool post = false;
    {
        std::lock_guard guard(m_pendingLock);
        m_leftOut += cut;
        m_pending.push_back({std::move(line), color, lines});
        m_pendingLines += lines;
        // Waiting lines beyond what the window keeps would leave it at once
        // (one line is left for the note saying how many were left out).
        while (m_pendingLines - m_pending.front().lines >= kMaxLines - 1) {
            // Entries go only while the rest still fills 4999 lines, so the newest stays and the
            // list cannot run empty. With 4999 single lines waiting, one more makes 5000, and the
            // oldest goes because 5000 - 1 is still 4999.
            m_pendingLines -= m_pending.front().lines;
            m_leftOut += m_pending.front().lines;
            m_pending.pop_front();
        }
        // One posted pass serves the lines that arrive before it runs, so a flood does not queue a
        // pass per line.
        post = !std::exchange(m_appendPosted, true);
    }
    if (post)
        performOnMainThread([this, guard = alive()] {
            if (guard)
                appendPending();
        }, false);
}

void CTMessageWindowController::addMessageLevel(const QString &text, int level)
{
    QColor color = isDark() ? Qt::white : Qt::black;
    switch (level) {
    case 1: color = Qt::red; break;
    case 2: color = Qt::green; break;
    case 3: color = Qt::yellow; break;
    case 4: color = Qt::gray; break;
    default: break;
    }
    addMessage(text, color);
    if (level == 1)
        showMessagesWindow();
}

void CTMessageWindowController::statusUpdate(const CTStatusMessage &message)
{
    // Such a message is a check, not a line: it shows the window if an earlier message marked it,
    // and adds no text.
    if (message.checkAndAlertUser()) {
        showMessagesIfNeeded();
        return;
    }
    std::optional<QColor> color;
    // The levels are numbered differently from addMessageLevel: here 2 is yellow or orange and 3
    // is green, there 2 is green and 3 is yellow.
    switch (message.level() & StatusLevelMask) {
    case 1: color = QColor(Qt::red); break;
    case 2: color = isDark() ? QColor(Qt::yellow) : QColor(255, 128, 0); break;
    case 3: color = isDark() ? QColor(Qt::green) : QColor(0, 128, 0); break;
    default: color = m_window->palette().color(QPalette::WindowText); break;
    }
    addMessage(message.status(), color);
    if (message.shouldInformUser())
        m_shouldShow = true;
}

void CTMessageWindowController::appendPending()
{
    std::deque<Pending> batch;
    qint64 leftOut;
    {
        std::lock_guard guard(m_pendingLock);
        batch.swap(m_pending);
        m_pendingLines = 0;
        leftOut = std::exchange(m_leftOut, 0);
        // Cleared under the same lock as the swap: a line added after this point finds the flag
        // down and posts a new pass, so it is not left waiting.
        m_appendPosted = false;
    }
    QTextCursor cursor(m_messageString.get());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // An empty document still has one block, so the first line goes into it; starting a new block
    // there would leave a blank line on top.
    bool empty = m_messageString->isEmpty();
    const auto insert = [&](const QString &line, std::optional<QColor> color) {
        QTextCharFormat format;
        if (color)
            format.setForeground(*color);
        if (!empty)
            cursor.insertBlock();
        cursor.insertText(line, format);
        empty = false;
    };
    // The note stands where the dropped lines would have been; with 4999 waiting lines it makes up
    // the 5000 exactly.
    if (leftOut > 0)
        insert(QStringLiteral("(%1 earlier lines left out)").arg(leftOut), QColor(Qt::gray));
    for (const Pending &line : batch)
        insert(line.text, line.color);
    cursor.endEditBlock();
    if (m_window->isVisible() && !m_closed)
        m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
}

void CTMessageWindowController::showMessagesWindow()
{
    performOnMainThread(
        [this, guard = alive()] {
            // Tested when the work runs, not when it is asked for, so a show still queued at close
            // does not bring the window back.
            if (!guard || m_closed)
                return;
            // Beside the window it is asked from, never in a screen corner.
            if (!std::exchange(m_placed, true))
                placeNewWindow(*m_window, QApplication::activeWindow());
            m_window->show();
            m_window->raise();
            m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
        },
        false);
}

void CTMessageWindowController::close()
{
    m_window->close();
    // The flag is set here and not when the user closes the window, which can therefore come up
    // again; after this call showMessagesWindow does nothing.
    m_closed = true;
}

void CTMessageWindowController::clearMessages()
{
    {
        std::lock_guard guard(m_pendingLock);
        // m_appendPosted stays as it is: a pass already posted still runs, finds nothing to insert
        // and lowers the flag itself.
        m_pending.clear();
        m_pendingLines = 0;
        m_leftOut = 0;
    }
    m_messageString->clear();
}

void CTMessageWindowController::addEditMenu(QMenuBar &bar)
{
    // After File, before the application's menus.
    auto *edit = new QMenu(QStringLiteral("&Edit"), &bar);
    const QList<QAction *> menus = bar.actions();
    // With fewer than two menus there is none to stand before, and a null position puts Edit at
    // the end.
    bar.insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, edit);
    QAction *clear = edit->addAction(QStringLiteral("Clear Messages"));
    clear->setObjectName(QStringLiteral("clearMessagesAction"));
    clear->setShortcut(QKeySequence::Delete);
    clear->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(clear, &QAction::triggered, m_window.get(), [this] { clearMessages(); });
    QObject::connect(edit, &QMenu::aboutToShow, clear, [this, clear] {
        std::lock_guard guard(m_pendingLock);
        clear->setEnabled(!m_messageString->isEmpty() || !m_pending.empty());
    });
    // The menu greys the item while it shows; the key stays live for lines
    // that come after it closed (clearing an empty window does nothing).
    QObject::connect(edit, &QMenu::aboutToHide, clear, [clear] { clear->setEnabled(true); });
}

void CTMessageWindowController::showMessagesIfNeeded()
{
    if (m_shouldShow)
        showMessagesWindow();
    // The mark counts for one check; the next needs a new message that sets it.
    m_shouldShow = false;
}

QWidget *CTMessageWindowController::window() const
{
    return m_window.get();
}

QString CTMessageWindowController::plainText() const
{
    return m_messageString->toPlainText();
}

QColor CTMessageWindowController::colorOfLine(int line) const
{
    // Lines count from 0. One without text has no fragment and gives an invalid colour; otherwise
    // the first fragment decides, since a line is inserted in one format.
    const QTextBlock block = m_messageString->findBlockByNumber(line);
    if (!block.isValid() || block.begin().atEnd())
        return {};
    return block.begin().fragment().charFormat().foreground().color();
}

} // namespace tessaline
