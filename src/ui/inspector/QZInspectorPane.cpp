#include "ui/inspector/QZInspectorPane.h"

#include "app/inspector/QZChannelTabController.h"
#include "app/inspector/QZInspectorController.h"
#include "app/QZShowRemoteControl.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZOSCSenderInterface.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/inspector/QZChannelTabView.h"
#include "ui/inspector/QZCueInspectorView.h"
#include "ui/patch/CTItemChooser.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZPatchWindow.h"
#include "ui/playback/QZCueActionEditSheet.h"

#include <QMenu>
#include <QToolTip>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessaline {

namespace {

// The user default that keeps the divider's place between shows.
const QString kSplitPositionKey = QStringLiteral("wsplit_position");

} // namespace

QZInspectorPane *QZInspectorPane::installInspector(QZShowWindowController &show)
{
    QZConsoleMainWindow *window = show.mainWindow();
    if (!window || !show.commandLine())
        return nullptr;
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("mainSplitView"));
    splitter->setChildrenCollapsible(true);
    QWidget *display = window->takeCentralWidget();
    display->setObjectName(QStringLiteral("mainDisplayView"));
    splitter->addWidget(display);
    auto *pane = new QZInspectorPane(show);
    pane->m_splitter = splitter;
    splitter->addWidget(pane);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    window->setCentralWidget(splitter);
    const double stored = show.document().windowAttributes().mainWindowSplitPosition();
    pane->setPositionForMainSplitViewDivider(QZInspectorTabs::openHeightForStoredPosition(stored));
    QObject::connect(splitter, &QSplitter::splitterMoved, pane, [pane] {
        const int position = pane->positionForMainSplitViewDivider();
        if (QZInspectorTabs::isOpenHeight(position))
            CTUserDefaults::standardUserDefaults().setFloatForKey(float(position), kSplitPositionKey);
    });
    QObject::connect(window, &QZConsoleMainWindow::channelsDidChange, pane, [pane] { pane->setNeedsReload(); });
    pane->addEditMenuItems();
    // The patch tab holds a patch table of its own (its own columns).
    pane->setTabContent(QZInspectorTabs::Patch, makePatchTablePane(show, pane));
    return pane;
}

void QZInspectorPane::documentWillSave(QWidget &mainWindow)
{
    if (auto *pane = mainWindow.findChild<QZInspectorPane *>())
        if (pane->m_show.commandLine())
            pane->m_inspector->checkTextViewsNeedUpdate();
}

QZInspectorPane::QZInspectorPane(QZShowWindowController &show)
    : m_show(show)
    , m_cueEditor(std::make_unique<QZCueStructureEditor>(show.commandLine()->editor()))
    , m_inspector(std::make_unique<QZInspectorController>(show.document(), show.commandLine()->editor(),
                                                          *m_cueEditor))
    , m_channelTab(std::make_unique<QZChannelTabController>(show.document(), show.commandLine()->editor()))
    , m_tabWidget(new QTabWidget(this))
{
    setObjectName(QStringLiteral("inspector"));
    // The divider may go anywhere: the tabs are clipped rather than pushing it.
    setMinimumHeight(1);
    m_tabWidget->setObjectName(QStringLiteral("inspectorTabs"));
    m_cueView = new QZCueInspectorView(*m_inspector, this);
    m_channelView = new QZChannelTabView(*m_channelTab);
    for (int tab = 0; tab < QZInspectorTabs::TabCount; ++tab) {
        QWidget *page = tab == QZInspectorTabs::CueInfo           ? m_cueView->infoPage()
                      : tab == QZInspectorTabs::CueOptions        ? m_cueView->optionsPage()
                      : tab == QZInspectorTabs::ChannelControls   ? static_cast<QWidget *>(m_channelView)
                                                                  : new QWidget;
        m_tabWidget->addTab(page, QZInspectorTabs::titleForTab(tab));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabWidget);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab != m_tabs.selectedTab())
            m_tabs.setSelectedTab(tab);
        // The show file keeps the tab shown.
        m_show.document().settings().setSelectedTab(tab);
        reloadNow();
    });
    m_tabs.setTabSelectedHandler([this](int tab) {
        if (m_tabWidget->currentIndex() != tab)
            m_tabWidget->setCurrentIndex(tab);
    });
    m_channelTab->setMessageHandler([this](const QString &message) {
        CTLog::reportStatusLevel(message, StatusLevelNotice);
        QWidget *table = m_channelView->table();
        QToolTip::showText(table->mapToGlobal(table->rect().center()), message, table);
    });
    // Controllers bound to channel controls by OSC, and feedback to them.
    if (QZShowRemoteControl *remote = m_show.remoteControl())
        remote->commandLineAdapter().setChannelControlHandler([this](const QString &command, float percent) {
            if (QZChannelTabController::shouldSwitchToChannelTabOnCCMessage())
                showTab(QZInspectorTabs::ChannelControls);
            m_channelTab->setCCControlFromMIDIActionStringLevelVelocity(command, percent,
                                                                       int(std::lround(percent * 1.27)));
        });
    m_channelTab->setFeedbackHandler([](const QString &control, float value) {
        const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
        if (sender && sender->allowSendSubChange())
            QZOSCSenderInterface::channelControlsFaderChangerLevel(control, value);
    });
    // The sheets of the other windows: the colour chooser of a search with
    // several matches, and the editor of a cue action.
    m_channelTab->setColorChooserHandler([this](QZColorEntryFinder &finder) { openColorChooser(finder, window()); });
    m_inspector->setActionEditHandler([this](const std::shared_ptr<QZCueAction> &action) {
        const QZDocumentPlayback *playback = m_show.playback();
        if (!action || !playback)
            return;
        QPointer<QZInspectorPane> self(this);
        std::weak_ptr<QZCueAction> edited = action;
        QZCueActionEditSheet::runSheet(window(), *action, *playback, [self, edited](const QString &parameter) {
            if (const auto stillThere = edited.lock(); stillThere && self)
                self->m_inspector->setActionParameter(stillThere, parameter);
        });
    });
    m_tabs.setSelectedTab(int(show.document().settings().selectedTab()));
    if (QZDocumentPlayback *playback = m_show.playback()) {
        playback->displayRefresh().addObserver(this);
        m_registered = true;
    }
}

QZInspectorPane::~QZInspectorPane()
{
    // The show drops its playback before its window; a pane outliving the
    // playback has nothing to leave.
    if (m_registered)
        if (QZDocumentPlayback *playback = m_show.playback())
            playback->displayRefresh().removeObserver(this);
    if (QZShowRemoteControl *remote = m_show.remoteControl())
        remote->commandLineAdapter().setChannelControlHandler(nullptr);
    // The views go before the controllers they are bound to.
    delete m_cueView;
    delete m_tabWidget;
}

void QZInspectorPane::setTabContent(int tab, QWidget *content)
{
    if (tab < 0 || tab >= QZInspectorTabs::TabCount || !content)
        return;
    if (tab == QZInspectorTabs::CueInfo || tab == QZInspectorTabs::CueOptions
        || tab == QZInspectorTabs::ChannelControls)
        return;
    const int current = m_tabWidget->currentIndex();
    QWidget *old = m_tabWidget->widget(tab);
    m_tabWidget->removeTab(tab);
    m_tabWidget->insertTab(tab, content, QZInspectorTabs::titleForTab(tab));
    m_tabWidget->setCurrentIndex(current);
    if (old)
        old->deleteLater();
}

void QZInspectorPane::showTab(int tab)
{
    showInspector();
    m_tabs.setSelectedTab(tab);
}

bool QZInspectorPane::canHideInspector() const
{
    return QZInspectorTabs::isOpenHeight(positionForMainSplitViewDivider());
}

void QZInspectorPane::showInspector()
{
    if (!canHideInspector())
        toggleInspector();
}

void QZInspectorPane::toggleInspector()
{
    if (canHideInspector()) {
        setPositionForMainSplitViewDivider(0);
    } else {
        const double stored = m_show.document().windowAttributes().mainWindowSplitPosition();
        setPositionForMainSplitViewDivider(QZInspectorTabs::openHeightForStoredPosition(stored));
        reloadNow();
    }
    m_show.document().cueDisplayNeedsUpdate();
}

int QZInspectorPane::positionForMainSplitViewDivider() const
{
    if (!m_splitter || m_splitter->sizes().size() < 2)
        return height();
    return m_splitter->sizes().at(1);
}

void QZInspectorPane::setPositionForMainSplitViewDivider(int position)
{
    if (!m_splitter)
        return;
    const int total = std::max(m_splitter->height(), m_splitter->sizeHint().height());
    const int full = std::max(total, position + 1);
    m_splitter->setSizes({full - position, position});
}

void QZInspectorPane::setNeedsReload()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_reloadPending)
            reloadNow();
    });
}

void QZInspectorPane::reloadNow()
{
    m_reloadPending = false;
    if (m_show.isClosing())
        return;
    m_cueView->showFields();
    m_channelTab->reload();
}

void QZInspectorPane::addEditMenuItems()
{
    QZConsoleMainWindow *window = m_show.mainWindow();
    QMenu *edit = nullptr;
    for (QAction *action : window->menuBar()->actions())
        if (action->menu() && action->text() == QLatin1String("&Edit"))
            edit = action->menu();
    if (!edit)
        return;
    using Item = QZInspectorTabs::MenuItem;
    const std::pair<Item, const char *> items[] = {{Item::Cut, "Cut"},
                                                   {Item::Copy, "Copy"},
                                                   {Item::Paste, "Paste"},
                                                   {Item::DeleteCue, "Delete"},
                                                   {Item::ExportChannelData, "Export Table"}};
    edit->addSeparator();
    for (const auto &[item, title] : items) {
        QAction *action = edit->addAction(QLatin1String(title));
        action->setObjectName(QStringLiteral("inspector%1").arg(QString::fromLatin1(title).remove(QLatin1Char(' '))));
        const Item which = item;
        const QString plain = QLatin1String(title);
        connect(action, &QAction::triggered, this, [this, which] { m_tabs.perform(which); });
        connect(edit, &QMenu::aboutToShow, action, [this, action, which, plain] {
            action->setEnabled(m_tabs.handlesMenuItem(which));
            const QString title = m_tabs.titleForMenuItem(which);
            action->setText(title.isEmpty() ? plain : title);
        });
    }
}

} // namespace tessaline
