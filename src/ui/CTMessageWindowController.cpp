#include "ui/CTMessageWindowController.h"

#include "ui/ApplicationOwned.h"
#include "ui/QZShowMenuBar.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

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
    m_messages->setReadOnly(true);
    m_messages->setDocument(m_messageString.get());
    layout->addWidget(m_messages);
    QZShowMenuBar::addApplicationMenus(*m_window);
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(StatusUpdateNotification), nullptr, [this](const CTNotification &n) {
            if (const auto *message = n.payloadAs<CTStatusMessage>()) {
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
    return QPointer<QWidget>(m_window.get());
}

bool CTMessageWindowController::isDark() const
{
    return m_window->palette().color(QPalette::Window).lightness() < 128;
}

void CTMessageWindowController::addMessage(const QString &text, std::optional<QColor> color)
{
    const QString line = text.isNull() ? QStringLiteral("(null)") : text;
    performOnMainThread([this, guard = alive(), line, color] {
        if (guard)
            append(line, color);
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
    if (message.checkAndAlertUser()) {
        showMessagesIfNeeded();
        return;
    }
    std::optional<QColor> color;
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

void CTMessageWindowController::append(const QString &line, std::optional<QColor> color)
{
    QTextCursor cursor(m_messageString.get());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    if (color)
        format.setForeground(*color);
    if (!m_messageString->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, format);
    if (m_window->isVisible() && !m_closed)
        m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
}

void CTMessageWindowController::showMessagesWindow()
{
    performOnMainThread(
        [this, guard = alive()] {
            if (!guard || m_closed)
                return;
            m_window->show();
            m_window->raise();
            m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
        },
        false);
}

void CTMessageWindowController::close()
{
    m_window->close();
    m_closed = true;
}

void CTMessageWindowController::clearMessages()
{
    m_messageString->clear();
}

void CTMessageWindowController::showMessagesIfNeeded()
{
    if (m_shouldShow)
        showMessagesWindow();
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
    const QTextBlock block = m_messageString->findBlockByNumber(line);
    if (!block.isValid() || block.begin().atEnd())
        return {};
    return block.begin().fragment().charFormat().foreground().color();
}

} // namespace tessaline
