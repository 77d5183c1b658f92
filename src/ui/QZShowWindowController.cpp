#include "ui/QZShowWindowController.h"

#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "platform/CTError.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/QZCueView.h"

#include <QLineEdit>
#include <QTimer>

namespace tessaline {

namespace {

// The channel display follows fades and edits at most ten times a second.
constexpr int kRefreshIntervalMs = 100;

} // namespace

QZShowWindowController::QZShowWindowController(std::unique_ptr<QZCueDocument> document,
                                               std::function<void(QZShowWindowController &)> didClose)
    : m_document(std::move(document))
    , m_mainWindow(std::make_unique<QZConsoleMainWindow>())
    , m_didClose(std::move(didClose))
{
    // The show's model steps once its window exists (a new show gets its
    // channels), then its playback joins the output loop.
    m_document->windowControllerDidLoadNib();
    m_playback = std::make_unique<QZDocumentPlayback>(*m_document);
    m_commandLine = std::make_unique<QZCommandLineController>(*m_document, m_playback.get());
    m_commandLine->setView(m_mainWindow.get());
    m_mainWindow->setCueView(new QZCueView(*m_document, m_playback.get(), *m_commandLine));
    m_mainWindow->setWillCloseHandler([this] { windowWillClose(); });
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, [this] { updateCueDisplay(); });
    m_refreshTimer.start();
    updateTitle();
}

QZShowWindowController::~QZShowWindowController()
{
    m_mainWindow->setWillCloseHandler(nullptr);
    m_auxWindows.clear();
    detachWindow();
    m_playback.reset();
    CTNotificationCenter::defaultCenter().removeObserver(m_document.get());
}

QZCueView *QZShowWindowController::cueView() const
{
    return m_mainWindow->cueView();
}

void QZShowWindowController::updateCueDisplay()
{
    if (m_closing)
        return;
    if (QZCueView *view = cueView())
        view->refreshDisplay();
}

void QZShowWindowController::detachWindow()
{
    m_refreshTimer.stop();
    if (QZCueView *view = cueView())
        view->detach();
    if (m_commandLine)
        m_commandLine->setView(nullptr);
    m_commandLine.reset();
}

void QZShowWindowController::updateTitle()
{
    m_mainWindow->setWindowTitle(m_document->displayName());
}

void QZShowWindowController::showWindow()
{
    m_mainWindow->show();
    m_mainWindow->raise();
    updateCueDisplay();
    if (QZCueView *view = cueView())
        view->setFocus();
}

bool QZShowWindowController::saveDocument()
{
    CTError error;
    const bool saved = m_document->saveDocument(&error);
    updateTitle();
    return saved;
}

QZCueDocumentAuxWindow &QZShowWindowController::auxWindowNamed(const QString &name)
{
    auto it = m_auxWindows.find(name);
    if (it == m_auxWindows.end()) {
        auto window = std::make_unique<QZCueDocumentAuxWindow>(*this);
        window->setWindowTitle(QStringLiteral("%1 - %2").arg(m_document->displayName(), name));
        it = m_auxWindows.emplace(name, std::move(window)).first;
    }
    it->second->show();
    it->second->raise();
    return *it->second;
}

bool QZShowWindowController::hasAuxWindowNamed(const QString &name) const
{
    return m_auxWindows.count(name) != 0;
}

void QZShowWindowController::windowWillClose()
{
    if (m_closing)
        return;
    m_closing = true;
    m_document->undoManager().removeAllActions();
    for (auto &[name, window] : m_auxWindows)
        window->close();
    // The show leaves the output loop: its fade stops and its buffer is removed.
    detachWindow();
    m_playback.reset();
    CTNotificationCenter::defaultCenter().removeObserver(m_document.get());
    if (m_didClose) {
        // The owner may let this go: not while the window's close is on the stack.
        auto didClose = m_didClose;
        QTimer::singleShot(0, m_mainWindow.get(), [this, didClose] { didClose(*this); });
    }
}

} // namespace tessaline
