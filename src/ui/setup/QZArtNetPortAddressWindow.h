#pragma once

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tessaline {

class QZArtNetPortAddressController;
class QZArtPollReplyRecord;

// The Art-Net node window: the nodes that answer the console's polls, each
// with its input and output ports and the RDM devices behind its outputs,
// and pages that program the chosen node (port address, command, names,
// RDM). The list follows new poll replies and device tables as they arrive.
// Main thread.
class QZArtNetPortAddressWindow : public QWidget
{
public:
    // Marks a node the console sends no DMX to (circled times: the
    // desktop's standard fonts draw it).
    static constexpr char16_t kDisabledMark = u'\u2297';

    enum Tab { PortAddress, Command, NodeName, RDM };

    explicit QZArtNetPortAddressWindow(std::unique_ptr<QZArtNetPortAddressController> controller = {},
                                 QWidget *parent = nullptr);
    ~QZArtNetPortAddressWindow() override;

    // The one window of the process, made on first use and shown.
    static QZArtNetPortAddressWindow &showArtNetNodes();
    static void releaseArtNetNodes();

    QZArtNetPortAddressController &controller() const { return *m_controller; }
    QTreeWidget *nodeTree() const { return m_tree; }
    QTabWidget *tabs() const { return m_tabs; }
    // Under the node lines: why replies from nodes cannot be heard, when
    // they cannot (hidden otherwise); checked on every reload and each second.
    QLabel *repliesNote() const { return m_repliesNote; }
    void refreshRepliesNote();
    // The node lines follow the node list, keeping the line chosen and the
    // lines folded; the pages are set up afresh only when the chosen node
    // changed, so a reply never undoes what the operator is typing.
    void reloadTable();
    void selectNodeAtRow(int row);

private:
    void setupInterfaceForSelection();
    void enablePortAddressControls(const QZArtPollReplyRecord &node);
    // Labels, enabled states and menus of the node shown, keeping fields and choices.
    void refreshInterfaceForSelection();
    void rdmPortSelectionChanged();
    void setupInterfaceForDevice();
    void readBackChosenDevice();
    QWidget *buildPortAddressTab();
    QWidget *buildCommandTab();
    QWidget *buildNameTab();
    QWidget *buildRDMTab();

    std::unique_ptr<QZArtNetPortAddressController> m_controller;
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_nodeLabel = nullptr;
    QLabel *m_repliesNote = nullptr;
    QPushButton *m_toggleDisable = nullptr;
    QComboBox *m_portMenu = nullptr;
    QList<QWidget *> m_portAddressControls; // the port address and its Set button
    QPushButton *m_unicast = nullptr;
    QLineEdit *m_net = nullptr;
    QLineEdit *m_subnet = nullptr;
    QLineEdit *m_universe = nullptr;
    QComboBox *m_outputMenu = nullptr;
    QLineEdit *m_command = nullptr;
    QLineEdit *m_shortName = nullptr;
    QLineEdit *m_longName = nullptr;
    QComboBox *m_rdmOutputMenu = nullptr;
    QComboBox *m_rdmDeviceMenu = nullptr;
    QLineEdit *m_startAddress = nullptr;
    QLineEdit *m_deviceLabel = nullptr;
    QLabel *m_mfgLabel = nullptr;
    QLabel *m_modelLabel = nullptr;
    // Shown, and the RDM controls off, while a device is read back.
    QLabel *m_rdmRefreshing = nullptr;
    QList<QWidget *> m_rdmControls;
    // The node the pages were last set up for.
    std::optional<quint32> m_shownNode;
};

} // namespace tessaline
