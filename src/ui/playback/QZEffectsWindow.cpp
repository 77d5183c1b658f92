#include "ui/playback/QZEffectsWindow.h"

#include "app/playback/QZEffectStepsTableModel.h"
#include "app/playback/QZEffectsTableModel.h"
#include "playback/QZEffect.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableView>

#include <cmath>

namespace tessaline {

QZEffectsWindow::QZEffectsWindow(QZEffectList &list, CTUndoManager &undo, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(list, undo)
{
    setObjectName(QStringLiteral("effectsWindow"));
    m_effectsModel = new QZEffectsTableModel(m_controller, this);
    m_stepsModel = new QZEffectStepsTableModel(m_controller, this);
    auto *grid = new QGridLayout(this);

    m_effects = new QTableView(this);
    m_effects->setModel(m_effectsModel);
    m_effects->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_effects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_effects->horizontalHeader()->setStretchLastSection(true);
    m_effects->setColumnWidth(0, 24);
    m_effects->verticalHeader()->hide();
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_step = new QPushButton(QStringLiteral("Step"), this);
    m_master = new QSlider(Qt::Horizontal, this);
    m_master->setRange(0, 100 * kSliderScale);
    m_master->setPageStep(10 * kSliderScale);

    m_steps = new QTableView(this);
    m_steps->setModel(m_stepsModel);
    m_steps->horizontalHeader()->setStretchLastSection(true);
    m_addStep = new QPushButton(QStringLiteral("Add Step"), this);
    m_removeStep = new QPushButton(QStringLiteral("Remove Step"), this);
    m_rate = new QLineEdit(this);
    m_rate->setMaximumWidth(80);
    m_override = new QCheckBox(QStringLiteral("Override cue times"), this);

    auto *running = new QGridLayout;
    running->addWidget(m_start, 0, 0);
    running->addWidget(m_stop, 0, 1);
    running->addWidget(m_clear, 0, 2);
    running->addWidget(m_step, 0, 3);
    running->addWidget(new QLabel(QStringLiteral("Master"), this), 1, 0);
    running->addWidget(m_master, 1, 1, 1, 3);
    grid->addWidget(m_effects, 0, 0, 1, 2);
    grid->addWidget(m_add, 1, 0);
    grid->addWidget(m_delete, 1, 1);
    grid->addLayout(running, 2, 0, 1, 2);
    auto *editor = new QGridLayout;
    editor->addWidget(m_steps, 0, 0, 1, 2);
    editor->addWidget(m_addStep, 1, 0);
    editor->addWidget(m_removeStep, 1, 1);
    editor->addWidget(new QLabel(QStringLiteral("Rate %"), this), 2, 0);
    editor->addWidget(m_rate, 2, 1);
    editor->addWidget(m_override, 3, 0, 1, 2);
    grid->addLayout(editor, 0, 2, 3, 1);

    connect(m_add, &QPushButton::clicked, this, [this] { m_controller.addEffect(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.deleteEffect(); });
    connect(m_start, &QPushButton::clicked, this, [this] { m_controller.startEffect(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_controller.stopEffect(allKeyHeld()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_controller.clearEffect(allKeyHeld()); });
    connect(m_step, &QPushButton::clicked, this, [this] { m_controller.stepEffect(); });
    connect(m_master, &QSlider::valueChanged, this,
            [this](int value) { m_controller.masterLevelChanged(double(value) / kSliderScale); });
    connect(m_addStep, &QPushButton::clicked, this, [this] { m_controller.addCueStep(); });
    connect(m_removeStep, &QPushButton::clicked, this, [this] {
        const QModelIndex row = m_steps->currentIndex();
        if (row.isValid())
            m_controller.removeCueStepAtIndex(row.row());
    });
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { m_controller.rateFieldChanged(m_rate->text()); });
    connect(m_override, &QCheckBox::toggled, this, [this](bool on) { m_controller.setOverrideTime(on); });
    connect(m_effects->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &row) {
                if (row.isValid() && row.row() != m_controller.currentIndex())
                    m_controller.selectEffectAtIndex(row.row());
            });

    // The Edit menu's keys while the window is in front.
    const auto edit = [this](QKeySequence::StandardKey key, std::function<void()> run) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    edit(QKeySequence::Copy, [this] { m_controller.copyEffect(); });
    edit(QKeySequence::Cut, [this] { m_controller.cutEffect(); });
    edit(QKeySequence::Paste, [this] { m_controller.pasteEffect(); });

    m_controller.setRefreshHandlers([this] { reload(); }, [this] { updateSlider(); });
    setWindowTitle(QStringLiteral("Effects"));
    resize(640, 360);
    reload();
    updateSlider();
}

QZEffectsWindow::~QZEffectsWindow()
{
    m_controller.setRefreshHandlers(nullptr, nullptr);
}

bool QZEffectsWindow::allKeyHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void QZEffectsWindow::reload()
{
    // A table whose cell is being edited redraws that cell itself; a reset
    // would take the editor away under it.
    const auto editing = [](const QTableView *table) { return table->indexWidget(table->currentIndex()) != nullptr; };
    if (!editing(m_effects))
        m_effectsModel->reset();
    if (!editing(m_steps))
        m_stepsModel->reset();
    const auto effect = m_controller.currentEffect();
    const qint64 current = m_controller.currentIndex();
    if (current >= 0) {
        const QSignalBlocker quiet(m_effects->selectionModel());
        m_effects->selectRow(int(current));
    }
    const bool running = effect && effect->effectIsRunning();
    m_start->setEnabled(effect && !running);
    m_stop->setEnabled(running || !effect);
    m_delete->setEnabled(effect != nullptr);
    for (QWidget *w : {static_cast<QWidget *>(m_addStep), static_cast<QWidget *>(m_removeStep),
                       static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_override)})
        w->setEnabled(effect != nullptr);
    if (!m_rate->hasFocus())
        m_rate->setText(m_controller.rateText());
    const QSignalBlocker quiet(m_override);
    m_override->setChecked(effect && effect->overrideTime());
    updateSlider();
}

void QZEffectsWindow::updateSlider()
{
    const auto effect = m_controller.currentEffect();
    if (m_master->isSliderDown())
        return;
    const QSignalBlocker quiet(m_master);
    m_master->setValue(effect ? int(std::lround(effect->masterLevel() * kSliderScale)) : 0);
}

} // namespace tessaline
