/*
 * Shows the Art-Net nodes as a tree and, beside it, pages that program the chosen node through the
 * controller. Notifications lead to reloadTable(), which rebuilds the tree from the controller's
 * records and puts the operator's place back. It then compares the selected node with m_shownNode:
 * another node sets the pages up afresh, the same node only has its menus and labels refreshed, so
 * typed text survives. Menus are refilled with their signals blocked, because a change of an RDM
 * menu by the operator sends read requests to the device.
 */
#include "ui/setup/QZArtNetPortAddressWindow.h"

#include "ui/ApplicationOwned.h"
#include "app/setup/QZArtNetPortAddressController.h"
#include "dmx/QZArtPollReplyRecordList.h"
#include "dmx/QZRdmDevice.h"
#include "platform/CTNotificationCenter.h"
#include "platform/UdpSocket.h"
#include "ui/QZShowMenuBar.h"
#include "ui/WindowFront.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tessaline {

namespace {

// One holder for the process, made at the first call. It is empty until showArtNetNodes() fills it
// and again after releaseArtNetNodes().
ApplicationOwned<QZArtNetPortAddressWindow> &sharedWindow()
{
    static ApplicationOwned<QZArtNetPortAddressWindow> window;
    return window;
}

// Made without a parent; the layout it is added to hands it to the widget that owns the layout.
QPushButton *button(const QString &name, const QString &title)
{
    auto *b = new QPushButton(title);
    b->setObjectName(name);
    return b;
}

QLineEdit *field(const QString &name)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    return f;
}

// All three values go into one arg() call, so a "%1" inside a node's own name stays as text
// instead of being taken for a placeholder.
QString nodeTitle(const QZArtPollReplyRecord &node)
{
    // A node the console sends no DMX to is marked, and stays listed. The
    // mark is one the desktop's standard fonts draw.
    return QStringLiteral("%1%2 — %3")
        .arg(node.disabled() ? QString(QChar(QZArtNetPortAddressWindow::kDisabledMark)) + u' ' : QString(),
             node.nodeShortName(), UdpSocket::ipv4String(node.netOrderIPV4Address()));
}

// "nn-s-u": net, sub-net and universe switch of a port, in hexadecimal.
QString portSwitches(const QZArtPollReplyRecord &node, quint8 universe)
{
    // Net 1, sub-net 2 and universe 10 give "01-2-a". The widths are minimums: only the net is
    // padded, and a larger universe value would take more digits.
    return QStringLiteral("%1-%2-%3")
        .arg(node.nodeNetSw(), 2, 16, QLatin1Char('0'))
        .arg(node.nodeSubSw(), 1, 16)
        .arg(universe, 1, 16);
}

// What the node says of its port: receiving DMX, sending (merged).
QString inputStatus(quint8 good)
{
    // Only the top bit counts: 0x80 gives the word, 0x05 an empty string, whose leftover space the
    // caller trims.
    return (good & 0x80) ? QStringLiteral("Receiving") : QString();
}

QString outputStatus(quint8 good)
{
    // The merged case is tested first because it also has the top bit set: 0x88 gives "->
    // (Merged)", 0x80 gives "->", and 0x08 alone gives nothing.
    if ((good & 0x80) && (good & 0x08))
        return QStringLiteral("-> (Merged)");
    return (good & 0x80) ? QStringLiteral("->") : QString();
}

// The node's lines below its own: its address and report, then its input
// and its output ports in groups, each output with the devices behind it.
void addNodeLines(QTreeWidgetItem &line, const QZArtPollReplyRecord &node)
{
    // An item made with a parent is appended to it and owned by it. The order of these lines
    // matters: reloadTable() finds lines again by their row.
    new QTreeWidgetItem(&line, {QStringLiteral("%1  %2").arg(UdpSocket::ipv4String(node.netOrderIPV4Address()),
                                                            node.nodeReport())});
    // A node without input ports gets no group at all, which moves the output group up from row 2
    // to row 1.
    if (node.numberOfInputPorts() > 0) {
        auto *inputs = new QTreeWidgetItem(&line, {QStringLiteral("Input to Art-Net")});
        // Goes over all the ports and picks by type bit, so a port with both bits set is listed in
        // both groups, with its input switch here and its output switch below.
        for (int p = 0; p < node.numberOfPorts(); ++p)
            if (node.portType(p) & QZArtPollReplyRecord::kPortInputs)
                new QTreeWidgetItem(inputs, {QStringLiteral("-> %1 %2")
                                                 .arg(portSwitches(node, node.swIn(p)), inputStatus(node.goodInput(p)))
                                                 .trimmed()});
    }
    if (node.numberOfOutputPorts() > 0) {
        auto *outputs = new QTreeWidgetItem(&line, {QStringLiteral("Output from Art-Net")});
        for (int p = 0; p < node.numberOfPorts(); ++p) {
            if (!(node.portType(p) & QZArtPollReplyRecord::kPortOutputs))
                continue;
            auto *out = new QTreeWidgetItem(outputs, {QStringLiteral("%1 %2")
                                                          .arg(portSwitches(node, node.swOut(p)),
                                                               outputStatus(node.goodOutput(p)))
                                                          .trimmed()});
            // An output with no device table gets no lines under it.
            if (const auto &devices = node.portDevices(p))
                for (const QZRdmDevice &device : devices->devices())
                    new QTreeWidgetItem(out, {device.stringValue()});
        }
    }
}

} // namespace

// A null controller is replaced by a new one, so m_controller is set from here on. The pages are
// built before the tree and tab signals are connected and before the first reload, since all of
// these reach widgets on every page.
QZArtNetPortAddressWindow::QZArtNetPortAddressWindow(std::unique_ptr<QZArtNetPortAddressController> controller, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller ? std::move(controller) : std::make_unique<QZArtNetPortAddressController>())
{
    setWindowTitle(QStringLiteral("Art-Net Nodes"));
    auto *layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("nodeTree"));
    m_tree->setHeaderLabels({QStringLiteral("Nodes")});
    auto *nodes = new QVBoxLayout;
    nodes->addWidget(m_tree, 1);
    m_repliesNote = new QLabel(this);
    m_repliesNote->setObjectName(QStringLiteral("repliesNote"));
    m_repliesNote->setWordWrap(true);
    m_repliesNote->setVisible(false);
    nodes->addWidget(m_repliesNote);
    layout->addLayout(nodes, 1);
    // The output's sockets change on its own thread: looked at again each second.
    auto *check = new QTimer(this);
    connect(check, &QTimer::timeout, this, [this] { refreshRepliesNote(); });
    check->start(1000);
    auto *side = new QVBoxLayout;
    m_nodeLabel = new QLabel(QStringLiteral("No node chosen"));
    side->addWidget(m_nodeLabel);
    m_toggleDisable = button(QStringLiteral("toggleDisableSelectedNode"), QStringLiteral("Disable Sending to this Node"));
    side->addWidget(m_toggleDisable);
    connect(m_toggleDisable, &QPushButton::clicked, this, [this] {
        // The tree is rebuilt only when the controller reports a change; that redraws the mark in
        // the node's line and the title of this button.
        if (m_controller->toggleDisableSelectedNode())
            reloadTable();
    });
    m_tabs = new QTabWidget(this);
    // The RDM page is found again by its index, so RDM must match the position it is added at
    // here: fourth, index 3.
    m_tabs->addTab(buildPortAddressTab(), QStringLiteral("Port Address"));
    m_tabs->addTab(buildCommandTab(), QStringLiteral("Command"));
    m_tabs->addTab(buildNameTab(), QStringLiteral("Name"));
    m_tabs->addTab(buildRDMTab(), QStringLiteral("RDM"));
    side->addWidget(m_tabs);
    layout->addLayout(side, 1);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Any line of a node (a port, a device) chooses that node.
        while (item && item->parent())
            item = item->parent();
        // With no current line the controller keeps the node it had.
        if (item)
            m_controller->setSelectedNode(item->data(0, Qt::UserRole).toUInt());
        // Moving between the lines of the node being programmed keeps its fields.
        const auto node = m_controller->selectedNode();
        // An empty m_shownNode differs from every address, so the first node chosen always sets
        // the pages up.
        if (!node || m_shownNode != node->netOrderIPV4Address())
            setupInterfaceForSelection();
    });
    // Connected only after the four pages exist: adding the first tab already changes the current
    // index, when the widgets of the later pages are not made yet. Changing page also fills the
    // fields from the node again, so text typed but not sent is replaced.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        setupInterfaceForSelection();
        if (tab == RDM)
            readBackChosenDevice();
    });

    CTNotificationCenter &center = CTNotificationCenter::defaultCenter();
    center.addObserver(this, QLatin1String(ArtPollUpdatedNotification), nullptr,
                       [this](const CTNotification &) { reloadTable(); });
    // A new table of devices may have changed the device shown: read it
    // again then, and only then (a node sends its table again and again).
    center.addObserver(this, QLatin1String(ArtRdmTODUpdatedNotification), nullptr, [this](const CTNotification &) {
        // A snapshot of the RDM menus: the chosen output, every device title, then the chosen
        // device. The chosen one is included so that a mere move of the choice within an equal
        // list also counts as a change.
        const auto shownDevices = [this] {
            QStringList titles{m_rdmOutputMenu->currentText()};
            for (int i = 0; i < m_rdmDeviceMenu->count(); ++i)
                titles << m_rdmDeviceMenu->itemText(i);
            return titles << m_rdmDeviceMenu->currentText();
        };
        const QStringList before = shownDevices();
        reloadTable();
        // The reload works with blocked signals, so the menus' own handlers do not read the device
        // back; this does it instead. Nothing is sent while the RDM page is out of sight.
        if (isVisible() && m_tabs->currentIndex() == RDM && shownDevices() != before)
            readBackChosenDevice();
    });
    // New device data touches only the device's fields; the tree and the menus stay as they are.
    center.addObserver(this, QLatin1String(ArtRdmDataUpdatedNotification), nullptr,
                       [this](const CTNotification &) { setupInterfaceForDevice(); });
    // With no node selected this finds no change of node and leaves the pages untouched, so the
    // call after it is needed to grey them.
    reloadTable();
    // Until a node is chosen nothing here can act: the pages say so greyed.
    setupInterfaceForSelection();
    resize(760, 460);
}

QZArtNetPortAddressWindow::~QZArtNetPortAddressWindow()
{
    // The callbacks hold this window's pointer and must not be called after it is gone.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

QZArtNetPortAddressWindow &QZArtNetPortAddressWindow::showArtNetNodes()
{
    if (!sharedWindow()) {
        // Menus and placement are set once, when the window is made; a window already there keeps
        // its position. The active window is asked for before this one comes to the front, while
        // it is still the one the operator came from.
        sharedWindow() = std::make_unique<QZArtNetPortAddressWindow>();
        QZShowMenuBar::addApplicationMenus(*sharedWindow());
        // Beside the window it is asked from, never in a screen corner.
        placeNewWindow(*sharedWindow(), QApplication::activeWindow());
    }
    // A window that was already there is brought up to date before it is shown.
    sharedWindow()->reloadTable();
    bringWindowToFront(*sharedWindow());
    return *sharedWindow();
}

void QZArtNetPortAddressWindow::releaseArtNetNodes()
{
    // Destroys the window and with it its controller; the next showArtNetNodes() starts with a new
    // one.
    sharedWindow().reset();
}

namespace {

// Where an item sits in the tree: its node's address, then the child rows
// down to it. Lines are rebuilt on every reply, so this finds them again.
struct TreePath {
    // The address in network byte order, as stored in the node's line under Qt::UserRole.
    quint32 node = 0;
    // From the node's line downwards, empty for that line itself. For a node with inputs and
    // outputs, {2, 0} is the first output port: row 0 is the address, row 1 the inputs, row 2 the
    // outputs.
    QList<int> rows;
};

std::optional<TreePath> pathOfItem(QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    TreePath path;
    while (item->parent()) {
        // Climbing meets the deepest row first, so each row is put in front to end up in top-down
        // order.
        path.rows.prepend(item->parent()->indexOfChild(item));
        item = item->parent();
    }
    path.node = item->data(0, Qt::UserRole).toUInt();
    return path;
}

// Node 5 with rows {2, 0} gives "5/2/0". The slashes keep {1, 2} apart from {12}.
QString pathKey(const TreePath &path)
{
    QString key = QString::number(path.node);
    for (int row : path.rows)
        key += QLatin1Char('/') + QString::number(row);
    return key;
}

// Closed lines are recorded rather than open ones, so a line that is new after the rebuild comes
// up open.
void collectCollapsed(QTreeWidgetItem *item, TreePath path, QSet<QString> &collapsed)
{
    // A line without children is never expanded and would be taken for a closed one; were it
    // recorded, an output that later gains devices would hide them.
    if (item->childCount() > 0 && !item->isExpanded())
        collapsed.insert(pathKey(path));
    for (int i = 0; i < item->childCount(); ++i) {
        TreePath child = path;
        child.rows.append(i);
        collectCollapsed(item->child(i), child, collapsed);
    }
}

// Expansion is held by the tree view, so the item must already be in the tree and have its
// children when this runs.
void restoreExpansion(QTreeWidgetItem *item, TreePath path, const QSet<QString> &collapsed)
{
    if (item->childCount() > 0)
        item->setExpanded(!collapsed.contains(pathKey(path)));
    for (int i = 0; i < item->childCount(); ++i) {
        TreePath child = path;
        child.rows.append(i);
        restoreExpansion(item->child(i), child, collapsed);
    }
}

// A menu refilled only when its entries changed, keeping the entry chosen.
void refillMenu(QComboBox *menu, const QStringList &titles)
{
    QStringList shown;
    for (int i = 0; i < menu->count(); ++i)
        shown << menu->itemText(i);
    // Equal entries leave the menu untouched, so repeated replies do not disturb one the operator
    // has open.
    if (shown == titles)
        return;
    // The choice is kept by position, not by title. Clearing and filling change the current index,
    // so callers block the menu's signals.
    const int chosen = menu->currentIndex();
    menu->clear();
    menu->addItems(titles);
    // Position 3 with two titles left becomes 1, and -1 from an empty menu becomes 0. No titles
    // are handled apart, as the upper bound would then be -1, below the lower one.
    menu->setCurrentIndex(titles.isEmpty() ? -1 : std::clamp(chosen, 0, int(titles.size()) - 1));
}

} // namespace

void QZArtNetPortAddressWindow::refreshRepliesNote()
{
    const QString note = m_controller->repliesNote();
    // This runs every second, so the text is set only when it differs; an empty note hides the
    // label and frees its space.
    if (note != m_repliesNote->text())
        m_repliesNote->setText(note);
    m_repliesNote->setVisible(!note.isEmpty());
}

void QZArtNetPortAddressWindow::reloadTable()
{
    refreshRepliesNote();
    const auto selected = m_controller->selectedNode();
    // The operator's place is noted before clear(), which deletes the items; from here on only
    // addresses and rows can be used to find a line.
    const std::optional<TreePath> current = pathOfItem(m_tree->currentItem());
    QSet<QString> collapsed;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *line = m_tree->topLevelItem(i);
        collectCollapsed(line, TreePath{line->data(0, Qt::UserRole).toUInt(), {}}, collapsed);
    }
    const int scrolled = m_tree->verticalScrollBar()->value();
    {
        // Clearing the tree and setting the current line would otherwise run the handler for a
        // chosen line in the middle of the rebuild, changing the selected node or setting up the
        // pages.
        const QSignalBlocker block(m_tree);
        m_tree->clear();
        for (const QZArtPollReplyRecord &node : m_controller->nodes()) {
            auto *line = new QTreeWidgetItem(m_tree, {nodeTitle(node)});
            // The node's identity for the rest of the window: the selection handler and the tree
            // paths read it back from here.
            line->setData(0, Qt::UserRole, node.netOrderIPV4Address());
            addNodeLines(*line, node);
            // Comes after addNodeLines(), since only lines with children can be opened.
            restoreExpansion(line, TreePath{node.netOrderIPV4Address(), {}}, collapsed);
        }
        // The line the operator was on stays current (or its node's line,
        // should that line be gone).
        if (selected) {
            for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *line = m_tree->topLevelItem(i);
                if (line->data(0, Qt::UserRole).toUInt() != selected->netOrderIPV4Address())
                    continue;
                QTreeWidgetItem *item = line;
                if (current && current->node == selected->netOrderIPV4Address())
                    for (int row : current->rows) {
                        // Stops at the deepest line still there: with rows {2, 3} and only three
                        // outputs left, the output group becomes current.
                        if (row >= item->childCount())
                            break;
                        item = item->child(row);
                    }
                m_tree->setCurrentItem(item);
            }
        }
    }
    // Done last, because making a line current can scroll the tree to it.
    m_tree->verticalScrollBar()->setValue(scrolled);
    // A reply about the node being programmed leaves the operator's fields
    // and menus alone; another node (or none) sets the pages up afresh.
    const std::optional<quint32> shown = selected ? std::optional<quint32>(selected->netOrderIPV4Address()) : std::nullopt;
    // A selected node that has gone also differs from the one shown, which greys the pages.
    if (shown != m_shownNode)
        setupInterfaceForSelection();
    else
        refreshInterfaceForSelection();
}

// Updates what a reply can change without the operator's doing: name label, button title, enabled
// states and menus. The address and name fields are left out on purpose, as they may hold text not
// yet sent.
void QZArtNetPortAddressWindow::refreshInterfaceForSelection()
{
    const auto node = m_controller->selectedNode();
    if (!node)
        return;
    m_nodeLabel->setText(node->nodeName());
    m_toggleDisable->setText(QZArtNetPortAddressController::toggleDisableTitle(*node));
    enablePortAddressControls(*node);
    const QStringList outputs = QZArtNetPortAddressController::outputPortTitles(*node);
    m_tabs->widget(RDM)->setEnabled(!outputs.isEmpty());
    // Without the blocks, a refill of the RDM output menu would send read requests to the device
    // each time its entries change.
    const QSignalBlocker b1(m_portMenu), b2(m_outputMenu), b3(m_rdmOutputMenu);
    refillMenu(m_portMenu, QZArtNetPortAddressController::portAddressPortTitles(*node));
    refillMenu(m_outputMenu, outputs);
    const int rdmOutput = m_rdmOutputMenu->currentIndex();
    refillMenu(m_rdmOutputMenu, outputs);
    // The output at the old position is gone, or there was none before. The device menu then
    // belongs to another output and is filled from scratch.
    if (m_rdmOutputMenu->currentIndex() != rdmOutput) {
        rdmPortSelectionChanged();
        return;
    }
    // A new table of devices refills the device menu; the device's fields
    // are set again only when the menu changed.
    QStringList devices;
    for (const QZRdmDevice &d : m_controller->devicesOnOutput(m_rdmOutputMenu->currentIndex()))
        devices << d.stringValue();
    const int before = m_rdmDeviceMenu->count();
    const QString chosen = m_rdmDeviceMenu->currentText();
    {
        const QSignalBlocker b4(m_rdmDeviceMenu);
        refillMenu(m_rdmDeviceMenu, devices);
    }
    // Values that change while the menu stays the same are shown by the device data notification
    // instead.
    if (m_rdmDeviceMenu->count() != before || m_rdmDeviceMenu->currentText() != chosen)
        setupInterfaceForDevice();
}

void QZArtNetPortAddressWindow::selectNodeAtRow(int row)
{
    // Takes the same way as a click, through the tree's signal. A row out of range gives a null
    // item, and the controller's node stays.
    m_tree->setCurrentItem(m_tree->topLevelItem(row));
}

void QZArtNetPortAddressWindow::setupInterfaceForSelection()
{
    const auto node = m_controller->selectedNode();
    // Recorded before anything else, also when there is no node, so that the next reload compares
    // against what the pages now show.
    m_shownNode = node ? std::optional<quint32>(node->netOrderIPV4Address()) : std::nullopt;
    m_tabs->setEnabled(node.has_value());
    m_nodeLabel->setText(node ? node->nodeName() : QStringLiteral("No node chosen"));
    m_toggleDisable->setEnabled(node.has_value());
    // Without a node the pages are only greyed; their fields keep the old text until another node
    // fills them.
    if (!node)
        return;
    m_toggleDisable->setText(QZArtNetPortAddressController::toggleDisableTitle(*node));
    // The RDM pages are set up once by the call at the end, rather than at every step of clearing
    // and filling the output menu.
    const QSignalBlocker b1(m_portMenu), b2(m_outputMenu), b3(m_rdmOutputMenu);
    m_portMenu->clear();
    m_portMenu->addItems(QZArtNetPortAddressController::portAddressPortTitles(*node));
    enablePortAddressControls(*node);
    m_net->setText(QString::number(node->nodeNetSw()));
    m_subnet->setText(QString::number(node->nodeSubSw()));
    // Only the low four bits are the universe switch: 0x13 shows 3. The first input port is used
    // if the node has inputs, otherwise the first output. The number is decimal here, so a
    // universe the tree lists as "a" reads 10.
    m_universe->setText(QString::number(node->numberOfInputPorts() > 0 ? node->swIn(0) & 0x0F
                                                                       : node->swOut(0) & 0x0F));
    const QStringList outputs = QZArtNetPortAddressController::outputPortTitles(*node);
    m_outputMenu->clear();
    m_outputMenu->addItems(outputs);
    m_shortName->setText(node->nodeShortName());
    m_longName->setText(node->nodeName());
    const int rdmOutput = m_rdmOutputMenu->currentIndex();
    m_rdmOutputMenu->clear();
    m_rdmOutputMenu->addItems(outputs);
    // The output stays at its position as far as the node has one there: position 3 on a node with
    // two outputs becomes 1.
    m_rdmOutputMenu->setCurrentIndex(std::max(0, std::min(rdmOutput, int(outputs.size()) - 1)));
    m_tabs->widget(RDM)->setEnabled(!outputs.isEmpty());
    rdmPortSelectionChanged();
}

void QZArtNetPortAddressWindow::enablePortAddressControls(const QZArtPollReplyRecord &node)
{
    // A node whose addresses are set on its front panel takes none from
    // here; any node with a port can be the one DMX goes to.
    const bool ports = node.numberOfPorts() > 0;
    for (QWidget *control : m_portAddressControls)
        control->setEnabled(ports && node.canProgramArtAddress());
    m_unicast->setEnabled(ports);
}

void QZArtNetPortAddressWindow::rdmPortSelectionChanged()
{
    // Blocked so that refilling does not read back each device that becomes current on the way; a
    // caller that wants a read asks for it afterwards.
    const QSignalBlocker block(m_rdmDeviceMenu);
    const int device = m_rdmDeviceMenu->currentIndex();
    m_rdmDeviceMenu->clear();
    for (const QZRdmDevice &d : m_controller->devicesOnOutput(m_rdmOutputMenu->currentIndex()))
        m_rdmDeviceMenu->addItem(d.stringValue());
    // A position beyond the new list is not restored, which leaves the first device chosen, since
    // filling an empty menu makes its first entry current.
    if (device >= 0 && device < m_rdmDeviceMenu->count())
        m_rdmDeviceMenu->setCurrentIndex(device);
    setupInterfaceForDevice();
}

// Only sends the requests. The values arrive later and reach the fields through the device data
// notification.
void QZArtNetPortAddressWindow::readBackChosenDevice()
{
    if (m_rdmDeviceMenu->currentIndex() >= 0)
        m_controller->sendRDMGetRequests(m_rdmOutputMenu->currentIndex(), m_rdmDeviceMenu->currentIndex());
}

void QZArtNetPortAddressWindow::setupInterfaceForDevice()
{
    const auto devices = m_controller->devicesOnOutput(m_rdmOutputMenu->currentIndex());
    const int d = m_rdmDeviceMenu->currentIndex();
    // The list is fetched anew from the controller and can be shorter than the menu filled
    // earlier, so the position is checked against it; no valid device empties the fields.
    if (d < 0 || d >= int(devices.size())) {
        m_startAddress->clear();
        m_deviceLabel->clear();
        m_mfgLabel->clear();
        m_modelLabel->clear();
        return;
    }
    const QZRdmDevice &device = devices[size_t(d)];
    // What the operator is typing stays until it is sent or left.
    const auto show = [](QLineEdit *field, const QString &text) {
        // The modified flag is set by typing and cleared by setText(), so a field that merely has
        // the focus still follows the device, and an edited one is overwritten once the focus has
        // left it.
        if (!(field->hasFocus() && field->isModified()))
            field->setText(text);
    };
    // An address below 1 is shown as an empty field, not as a number.
    show(m_startAddress, device.startAddress() >= 1 ? QString::number(device.startAddress()) : QString());
    show(m_deviceLabel, device.deviceLabel());
    m_mfgLabel->setText(device.mfgLabel());
    m_modelLabel->setText(device.modelLabel());
}

// ---------------------------------------------------------------- pages

QWidget *QZArtNetPortAddressWindow::buildPortAddressTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_portMenu = new QComboBox;
    m_portMenu->setObjectName(QStringLiteral("portIndexPopup"));
    form->addRow(QStringLiteral("Port:"), m_portMenu);
    m_net = field(QStringLiteral("netSwField"));
    m_subnet = field(QStringLiteral("subSwField"));
    m_universe = field(QStringLiteral("univSwField"));
    form->addRow(QStringLiteral("Net:"), m_net);
    form->addRow(QStringLiteral("Sub-net:"), m_subnet);
    form->addRow(QStringLiteral("Universe:"), m_universe);
    QPushButton *set = button(QStringLiteral("setPortAddress"), QStringLiteral("Set Port Address"));
    form->addRow(set);
    // The controls that go grey when the node cannot be programmed from here. The unicast button
    // made below is not among them, as it needs only a port.
    m_portAddressControls = {m_portMenu, m_net, m_subnet, m_universe, set};
    connect(set, &QPushButton::clicked, this, [this] {
        // The fields are read as decimal, the way they were filled. toInt() gives 0 for text that
        // is not a number, so an empty field is passed on as 0.
        m_controller->setPortAddress(m_portMenu->currentIndex(), m_net->text().toInt(), m_subnet->text().toInt(),
                                     m_universe->text().toInt());
    });
    m_unicast = button(QStringLiteral("setUnicast"), QStringLiteral("Send DMX Only to This Node"));
    form->addRow(m_unicast);
    connect(m_unicast, &QPushButton::clicked, this, [this] { m_controller->setUnicast(); });
    return page;
}

QWidget *QZArtNetPortAddressWindow::buildCommandTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_outputMenu = new QComboBox;
    m_outputMenu->setObjectName(QStringLiteral("outputPortPopup"));
    form->addRow(QStringLiteral("Output:"), m_outputMenu);
    QPushButton *clear = button(QStringLiteral("clearOutputPort"), QStringLiteral("Clear Output"));
    QPushButton *merge = button(QStringLiteral("sendCancelMerge"), QStringLiteral("Cancel Merge"));
    form->addRow(clear);
    form->addRow(merge);
    // Nothing in the window fills or clears this field, so a command stays there after it is sent
    // and when another node is chosen.
    m_command = field(QStringLiteral("artCommandField"));
    form->addRow(QStringLiteral("ArtCommand:"), m_command);
    QPushButton *send = button(QStringLiteral("sendArtCommand"), QStringLiteral("Send Command"));
    form->addRow(send);
    // The output is read at the click, so it is the one the menu shows then; cancelling a merge
    // takes no output.
    connect(clear, &QPushButton::clicked, this, [this] { m_controller->clearOutputPort(m_outputMenu->currentIndex()); });
    connect(merge, &QPushButton::clicked, this, [this] { m_controller->sendCancelMerge(); });
    connect(send, &QPushButton::clicked, this, [this] { m_controller->sendArtCommand(m_command->text()); });
    return page;
}

QWidget *QZArtNetPortAddressWindow::buildNameTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_shortName = field(QStringLiteral("shortNameField"));
    m_longName = field(QStringLiteral("longNameField"));
    form->addRow(QStringLiteral("Short name:"), m_shortName);
    form->addRow(QStringLiteral("Long name:"), m_longName);
    QPushButton *set = button(QStringLiteral("setNodeName"), QStringLiteral("Rename"));
    form->addRow(set);
    // Both names are passed together. The fields were filled from the node, so the one left
    // unedited goes back as it was shown.
    connect(set, &QPushButton::clicked, this,
            [this] { m_controller->setNodeName(m_shortName->text(), m_longName->text()); });
    return page;
}

QWidget *QZArtNetPortAddressWindow::buildRDMTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_rdmOutputMenu = new QComboBox;
    m_rdmOutputMenu->setObjectName(QStringLiteral("rdmOutputPortPopup"));
    m_rdmDeviceMenu = new QComboBox;
    m_rdmDeviceMenu->setObjectName(QStringLiteral("rdmDevicePortPopup"));
    form->addRow(QStringLiteral("Output:"), m_rdmOutputMenu);
    form->addRow(QStringLiteral("Device:"), m_rdmDeviceMenu);
    QPushButton *tod = button(QStringLiteral("rdmRefreshTODButton"), QStringLiteral("Find Devices"));
    form->addRow(tod);
    m_startAddress = field(QStringLiteral("rdmDeviceStartAddressField"));
    form->addRow(QStringLiteral("Start address:"), m_startAddress);
    m_deviceLabel = field(QStringLiteral("rdmDeviceLabelField"));
    form->addRow(QStringLiteral("Label:"), m_deviceLabel);
    m_mfgLabel = new QLabel;
    m_modelLabel = new QLabel;
    form->addRow(QStringLiteral("Manufacturer:"), m_mfgLabel);
    form->addRow(QStringLiteral("Model:"), m_modelLabel);
    auto *row = new QHBoxLayout;
    QPushButton *setAddress = button(QStringLiteral("rdmSetStartAddressButton"), QStringLiteral("Set Address"));
    QPushButton *setLabel = button(QStringLiteral("rdmSetLabelButton"), QStringLiteral("Set Label"));
    QPushButton *on = button(QStringLiteral("rdmLocateOnButton"), QStringLiteral("Identify On"));
    QPushButton *off = button(QStringLiteral("rdmLocateOffButton"), QStringLiteral("Identify Off"));
    for (QPushButton *b : {setAddress, setLabel, on, off})
        row->addWidget(b);
    form->addRow(row);
    QPushButton *patch = button(QStringLiteral("rdmPatchAddressButton"),
                                QStringLiteral("Patch Highlighted Channel to This Device"));
    form->addRow(patch);
    m_rdmRefreshing = new QLabel(QStringLiteral("Reading the device…"));
    m_rdmRefreshing->setObjectName(QStringLiteral("rdmRefreshingLabel"));
    m_rdmRefreshing->hide();
    form->addRow(m_rdmRefreshing);
    // The output menu is not in this list, so the operator can move to another output while a
    // device is being read.
    m_rdmControls = {m_rdmDeviceMenu, tod, setAddress, setLabel, on, off, patch};
    // The controller calls this when a read-back starts and ends; the controls are greyed in
    // between so that no second request is made from them meanwhile.
    m_controller->setReadBackHandler([this](bool running) {
        for (QWidget *control : std::as_const(m_rdmControls))
            control->setEnabled(!running);
        m_rdmRefreshing->setVisible(running);
    });

    // Read at the click, not when the page is built. The device's position in the menu is its
    // index for the controller, so the menu must keep the order of devicesOnOutput().
    const auto output = [this] { return m_rdmOutputMenu->currentIndex(); };
    const auto device = [this] { return m_rdmDeviceMenu->currentIndex(); };
    // Choosing a port or a device (or coming to this page) reads the device back.
    connect(m_rdmOutputMenu, &QComboBox::currentIndexChanged, this, [this] {
        // The device menu is refilled first, because the read-back takes its device from that
        // menu.
        rdmPortSelectionChanged();
        readBackChosenDevice();
    });
    connect(m_rdmDeviceMenu, &QComboBox::currentIndexChanged, this, [this] {
        // The fields show what is already known of the device at once, before the read-back brings
        // newer values. Refills of this menu elsewhere are blocked, so this runs for the
        // operator's choice.
        setupInterfaceForDevice();
        readBackChosenDevice();
    });
    connect(tod, &QPushButton::clicked, this, [this, output] { m_controller->requestDeviceTable(output()); });
    connect(setAddress, &QPushButton::clicked, this,
            [this, output, device] { m_controller->setStartAddress(output(), device(), m_startAddress->text()); });
    connect(setLabel, &QPushButton::clicked, this,
            [this, output, device] { m_controller->setDeviceLabel(output(), device(), m_deviceLabel->text()); });
    connect(on, &QPushButton::clicked, this, [this, output, device] { m_controller->setIdentify(output(), device(), true); });
    connect(off, &QPushButton::clicked, this,
            [this, output, device] { m_controller->setIdentify(output(), device(), false); });
    connect(patch, &QPushButton::clicked, this,
            [this, output, device] { m_controller->patchHighlightedChannelToDevice(output(), device()); });
    return page;
}

} // namespace tessaline
