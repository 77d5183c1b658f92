/*
 * Stacks the channel area, two notices that stay hidden while empty, and a read-only command field
 * in which the status label floats. The command line pushes text and answers in through the
 * QZCommandLineView overrides, and placeCommandStatus() then fits the label behind the text. Keys
 * pressed in the field go the other way, through eventFilter() to the cue view's commandKey(). The
 * cue view arrives later through setCueView(), so the methods that use it test the pointer first.
 */
#include "ui/QZConsoleMainWindow.h"

#include "ui/QZCueView.h"
#include "ui/QZDarkView.h"
#include "ui/inspector/QZChooseSubindicesSheet.h"
#include "ui/patch/QZPatchTableView.h"
#include "ui/patch/QZPatchTableWindow.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "app/patch/QZPatchTableController.h"
#include "app/QZDMXOutputSwitches.h"
#include "platform/CTNotificationCenter.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaline {

namespace {
const QString kCommandPlaceholder = QStringLiteral("command");
} // namespace

// Members are initialised in the order the header declares them, so m_channelArea must stay
// declared before m_scrollArea, which takes it as parent.
QZConsoleMainWindow::QZConsoleMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_channelArea(new QZDarkView)
    , m_commandField(new QLineEdit)
    , m_commandStatus(new QLabel)
    , m_stageNotice(new QLabel)
    , m_fileNotice(new QLabel)
    , m_scrollArea(new QScrollArea(m_channelArea))
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_channelArea->setObjectName(QStringLiteral("channelArea"));
    // Low enough that a short window still leaves the inspector its fields.
    m_channelArea->setMinimumSize(400, 120);
    m_commandField->setObjectName(QStringLiteral("commandField"));
    m_commandField->setPlaceholderText(kCommandPlaceholder);
    QFont font = m_commandField->font();
    font.setFamily(QStringLiteral("Monospace"));
    font.setPointSize(font.pointSize() + 2);
    m_commandField->setFont(font);
    // The command line holds the text; the field shows it and hands its keys on.
    m_commandField->setReadOnly(true);
    m_commandField->installEventFilter(this);
    auto *areaLayout = new QVBoxLayout(m_channelArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its viewport each paint a background of their own; both have to be off
    // for m_channelArea to show through behind the boxes.
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scrollArea->viewport()->setAutoFillBackground(false);
    areaLayout->addWidget(m_scrollArea);
    layout->addWidget(m_channelArea, 1);
    // The answer to a command sits in the field, just after what is typed,
    // where the operator is looking (not at the far end of a wide field).
    m_commandStatus->setParent(m_commandField);
    m_commandStatus->setObjectName(QStringLiteral("commandStatus"));
    m_commandStatus->setStyleSheet(QStringLiteral("QLabel { color: #c03000; padding: 0 6px; }"));
    m_commandStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_commandStatus->hide();
    for (QLabel *notice : {m_stageNotice, m_fileNotice}) {
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("QLabel { color: white; background: #a04000; padding: 4px 8px; }"));
        // A hidden widget takes no room in the layout, so a notice costs height only while it has
        // text.
        notice->hide();
        layout->addWidget(notice);
    }
    m_stageNotice->setObjectName(QStringLiteral("stageNotice"));
    m_fileNotice->setObjectName(QStringLiteral("fileNotice"));
    layout->addWidget(m_commandField);
    setCentralWidget(central);
    resize(QZStoredWindowFrame::sizeOnScreen(QSize(1280, 900)));
    // Network DMX switched on with nothing to send answers here too: the
    // operator pressed the switch in this window.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZDMXOutputSwitches::kNoNetworkOutputNotification), nullptr,
        [this](const CTNotification &) { commandRefused(QLatin1String(QZDMXOutputSwitches::kNoNetworkOutputMessage)); });
    // ...and goes once an output protocol is chosen.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZDMXOutputSwitches::kNetworkOutputChosenNotification), nullptr,
        [this](const CTNotification &) {
            // Clears only its own message: a later refusal that has taken its place stays.
            if (m_commandStatus->text() == QLatin1String(QZDMXOutputSwitches::kNoNetworkOutputMessage))
                commandRefused(QString());
        });
}

QZConsoleMainWindow::~QZConsoleMainWindow()
{
    // The observers' lambdas capture this, so they must be gone before the window is.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

// Shows, hides and sizes the status label from the texts the label and the field hold now, so it
// has to run after either changes.
void QZConsoleMainWindow::placeCommandStatus()
{
    // An answer on an empty field takes the placeholder's place, never its pixels.
    m_commandField->setPlaceholderText(m_commandStatus->text().isEmpty() ? kCommandPlaceholder : QString());
    if (m_commandStatus->text().isEmpty()) {
        m_commandStatus->hide();
        return;
    }
    const QRect inside = m_commandField->contentsRect();
    const int textEnd = inside.left() + m_commandField->textMargins().left() + 4
                        + m_commandField->fontMetrics().horizontalAdvance(m_commandField->text());
    // With the contents starting at 2, no text margin and 50 pixels of text, textEnd is 56 and the
    // label starts at 64. If the contents end at 200, a label that wants 180 gets 136; where no
    // room is left the width stops at 0 instead of going negative.
    const int left = m_commandField->text().isEmpty() ? inside.left() : textEnd + 8;
    const int width = std::max(0, std::min(m_commandStatus->sizeHint().width(), inside.right() - left));
    m_commandStatus->setGeometry(left, inside.top(), width, inside.height());
    m_commandStatus->show();
}

void QZConsoleMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The label is in no layout, so a new field width does not move or trim it by itself.
    placeCommandStatus();
}

void QZConsoleMainWindow::setStageNotice(const QString &text)
{
    m_stageNotice->setText(text);
    m_stageNotice->setVisible(!text.isEmpty());
}

void QZConsoleMainWindow::setFileNotice(const QString &text)
{
    m_fileNotice->setText(text);
    m_fileNotice->setVisible(!text.isEmpty());
}

void QZConsoleMainWindow::setCueView(QZCueView *view)
{
    m_cueView = view;
    // The scroll area becomes the view's parent here, while m_cueView only watches it and turns
    // null when the view is destroyed.
    view->setScrollArea(m_scrollArea);
    setFocusProxy(view);
}

void QZConsoleMainWindow::commandFieldChanged(const QString &text)
{
    // A new command starts: the last refusal is old news. A line the key
    // left as it was (the key refused) keeps the answer that says why.
    const bool changed = text != m_commandField->text();
    m_commandField->setText(text);
    // Going from "" to "1" drops the old answer; going from "12" to "" keeps it, and it then moves
    // to the field's left edge.
    if (!text.isEmpty() && changed)
        m_commandStatus->clear();
    placeCommandStatus();
}

void QZConsoleMainWindow::commandRefused(const QString &why)
{
    m_commandStatus->setText(why);
    placeCommandStatus();
}

void QZConsoleMainWindow::commandRefusalWithdrawn(const QString &why)
{
    // An empty reason withdraws whatever is shown; otherwise the text must match, so a newer
    // answer is left alone.
    if (why.isEmpty() || m_commandStatus->text() == why)
        commandRefused(QString());
}

void QZConsoleMainWindow::setNextCueTint(bool on)
{
    m_commandField->setStyleSheet(on ? QStringLiteral("QLineEdit { background: pink; }") : QString());
}

void QZConsoleMainWindow::setClickClearsCommand(bool on)
{
    if (m_cueView)
        m_cueView->setClickClearsCommand(on);
}

void QZConsoleMainWindow::channelsChanged()
{
    if (m_cueView)
        m_cueView->refreshDisplay();
    Q_EMIT channelsDidChange();
}

std::optional<QList<qint64>> QZConsoleMainWindow::chooseSubindices(const QList<qint64> &offered)
{
    return QZChooseSubindicesSheet::runModalChooseSubindicesFromForWindow(offered, this);
}

bool QZConsoleMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the field. Tab and Backtab are let through for moving the
    // focus, as are the keys commandKey() turns down, such as those held with Control.
    if (watched == m_commandField && event->type() == QEvent::KeyPress && m_cueView) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab && m_cueView->commandKey(key))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void QZConsoleMainWindow::closeEvent(QCloseEvent *event)
{
    // A refusal leaves the window open and m_willClose uncalled; with no handler set the window
    // closes without asking.
    if (m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_willClose)
        m_willClose();
}

// findChildren() searches the whole tree, so tables nested inside a pane are found too. With
// several visible, the first one found wins; null when none is.
QZPatchTableWindow *QZConsoleMainWindow::shownPatchTable() const
{
    // The patch window and the inspector's patch pane are both our children.
    for (QZPatchTableWindow *table : findChildren<QZPatchTableWindow *>())
        if (table->isVisible())
            return table;
    return nullptr;
}

QZCommandLineView::PatchTableOrder QZConsoleMainWindow::patchTableOrder() const
{
    const QZPatchTableWindow *table = shownPatchTable();
    if (!table)
        return PatchTableOrder::None;
    return table->controller().addressOrder() ? PatchTableOrder::ByAddress : PatchTableOrder::ByChannel;
}

qint64 QZConsoleMainWindow::patchTableSelectedRow() const
{
    const QZPatchTableWindow *table = shownPatchTable();
    if (!table || !table->tableView()->selectionModel())
        return -1;
    // selectedRows() lists rows selected across all their columns; of several, the first listed
    // counts.
    const QModelIndexList rows = table->tableView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QZConsoleMainWindow::selectPatchTableRow(qint64 row)
{
    QZPatchTableWindow *table = shownPatchTable();
    if (!table)
        return;
    QZPatchTableView *view = table->tableView();
    // Checked as 64 bits before the cast to int below. In a table of 512 rows, 0 to 511 are
    // selected, while 512 or -1 clears the selection.
    if (row < 0 || row >= view->model()->rowCount()) {
        view->clearSelection();
        return;
    }
    view->selectRow(int(row));
    view->scrollTo(view->model()->index(int(row), 0));
}

} // namespace tessaline
