/*
 * Builds the inspector's information and options pages for a cue or sub and keeps them in step
 * with a QZInspectorController. Typed text goes from a field through its entry in m_fieldCommits
 * to the controller, and showFields then reads everything back from the controller, so the pages
 * show its state and not the raw input. While showFields runs, m_showing keeps its own changes to
 * the text views from counting as edits. The action and preset group tables are reloaded through
 * reloadTable, which waits while a cell is being edited. The controller holds callbacks into this
 * object, which the destructor takes back.
 */
#include "ui/inspector/QZCueInspectorView.h"

#include "app/tables/QZCueTimesWindowController.h"

#include "app/inspector/QZActionRowsModel.h"
#include "app/inspector/QZInspectorController.h"
#include "app/inspector/QZPresetGroupTableModel.h"
#include "cues/QZCueAction.h"
#include "ui/FieldText.h"
#include "ui/FilePanel.h"
#include "ui/inspector/InspectorTables.h"
#include "ui/playback/QZActionTypeDelegate.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace tessaline {

namespace {

// Ends a text view's editing when it loses focus.
class FocusOutFilter : public QObject
{
public:
    // The filter only reports the loss of focus; what ending the edit means is left to the
    // function passed in, so one filter can serve both text views.
    FocusOutFilter(QObject *parent, std::function<void()> ended)
        : QObject(parent)
        , m_ended(std::move(ended))
    {
    }

protected:
    // The event is passed on and not swallowed, so the text view still does its own focus
    // handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_ended();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_ended;
};

// The box is made without a parent and gets one when the options page's layout takes it.
QCheckBox *checkBox(const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    return box;
}

} // namespace

// The pages are made without a parent widget, while this object is the parent of the models and
// the filter. The order is deliberate in two places: the type column's delegate is set before the
// delegates' signals are connected, and the first showFields comes after every widget and model
// exists.
QZCueInspectorView::QZCueInspectorView(QZInspectorController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_info(new QWidget)
    , m_options(new QWidget)
    , m_cue(new QLineEdit)
    , m_cueLabel(new QLabel)
    , m_heading(new QLabel)
    , m_part(new QLabel)
    , m_what(new QTextEdit)
    , m_when(new QTextEdit)
    , m_block(checkBox(QStringLiteral("Block"), QStringLiteral("blockTracking")))
    , m_only(checkBox(QStringLiteral("Don't Track"), QStringLiteral("dontTrack")))
    , m_actionsOnly(checkBox(QStringLiteral("Actions Only"), QStringLiteral("actionsOnly")))
    , m_niMode(checkBox(QStringLiteral("Intensity Mode"), QStringLiteral("nonIntensityMode")))
    , m_niLive(checkBox(QStringLiteral("Non-Intensity Sets Live"), QStringLiteral("nonIntensitySetsLive")))
    , m_inhibitive(checkBox(QStringLiteral("Inhibitive"), QStringLiteral("inhibitive")))
    , m_independent(checkBox(QStringLiteral("Independent"), QStringLiteral("independent")))
    , m_actionsLabel(new QLabel)
    , m_effect(new QLineEdit)
    , m_actions(new QTableView)
    , m_actionsModel(new QZActionRowsModel(controller, this))
    , m_addAction(new QPushButton(QStringLiteral("+")))
    , m_deleteAction(new QPushButton(QStringLiteral("-")))
    , m_editAction(new QPushButton(QStringLiteral("Edit")))
    , m_groupsLabel(new QLabel(QStringLiteral("Preset Groups:")))
    , m_groups(new QTableView)
    , m_groupsModel(new QZPresetGroupTableModel(controller, this))
    , m_addPreset(new QPushButton(QStringLiteral("+")))
    , m_deletePreset(new QPushButton(QStringLiteral("-")))
    , m_updatePresets(new QPushButton(QStringLiteral("Update")))
{
    m_info->setObjectName(QStringLiteral("cueInfoPage"));
    m_options->setObjectName(QStringLiteral("cueOptionsPage"));
    m_cue->setObjectName(QStringLiteral("cueField"));
    m_cueLabel->setObjectName(QStringLiteral("cueFieldLabel"));
    m_heading->setObjectName(QStringLiteral("cueAdvField"));
    m_part->setObjectName(QStringLiteral("partField"));
    m_what->setObjectName(QStringLiteral("whatView"));
    m_when->setObjectName(QStringLiteral("whenView"));
    m_effect->setObjectName(QStringLiteral("subEffectField"));

    // The cue number is registered first, so commitTypedEdits hands it over before the times. The
    // modified flag is cleared before the controller is called: should that call lead back to
    // commitTypedEdits, the same text is not committed twice.
    m_fieldCommits.emplace_back(m_cue, [this] {
        m_cue->setModified(false);
        // The controller answers with the text the field is to show, which need not be what was
        // typed.
        m_cue->setText(m_controller.cueNumberChanged(m_cue->text()));
    });
    // The signal comes on Enter and also when the field merely loses focus, so an untouched field
    // must not write anything.
    connect(m_cue, &QLineEdit::editingFinished, this, [this] {
        if (!m_cue->isModified())
            return;
        commitTypedEdits();
        showFields();
    });
    // The order of these calls is also the order in which typed texts are committed, from the up
    // time to the link.
    m_up = addField(QStringLiteral("upField"), [this](const QString &t) { m_controller.cueUpChanged(t); });
    m_down = addField(QStringLiteral("downField"), [this](const QString &t) { m_controller.cueDownChanged(t); });
    m_upDelay = addField(QStringLiteral("upDelayField"), [this](const QString &t) { m_controller.cueUpDelayChanged(t); });
    m_downDelay = addField(QStringLiteral("downDelayField"), [this](const QString &t) { m_controller.cueDownDelayChanged(t); });
    m_followon = addField(QStringLiteral("followonField"), [this](const QString &t) { m_controller.cueFollowonChanged(t); });
    m_followon->setToolTip(QString::fromLatin1(QZCueTimesWindowController::kFollowToolTip));
    m_link = addField(QStringLiteral("linkField"), [this](const QString &t) { m_controller.cueLinkChanged(t); });
    // Enter in an unchanged up (or up delay) field copies it into the down
    // time (or delay); the field's own edit follows on editingFinished.
    connect(m_up, &QLineEdit::returnPressed, this, [this] {
        // QLineEdit sends returnPressed before editingFinished, so this sees the field before its
        // own edit is committed. The fields are shown again only if the controller reports that it
        // did something.
        if (m_controller.enterInUpField(m_up->text()))
            showFields();
    });
    connect(m_upDelay, &QLineEdit::returnPressed, this, [this] {
        if (m_controller.enterInUpDelayField(m_upDelay->text()))
            showFields();
    });

    // Filling the view from showFields sends textChanged as well; without the check each refresh
    // with a new text would look like typing.
    connect(m_what, &QTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_controller.whatDidChange();
    });
    connect(m_when, &QTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_controller.whenDidChange();
    });
    auto *ended = new FocusOutFilter(this, [this] { m_controller.checkTextViewsNeedUpdate(); });
    m_what->installEventFilter(ended);
    m_when->installEventFilter(ended);
    // The controller fetches the texts through these functions when it needs them, so it gets what
    // the views hold at that moment. They capture this object and must be withdrawn before it
    // goes.
    m_controller.setTextSources([this] { return CTAttributedString(m_what->toPlainText()); },
                                [this] { return CTAttributedString(m_when->toPlainText()); });

    // The click has already flipped the box on screen; showFields then sets it to what the
    // controller holds, so a change that was not taken up does not stay visible.
    const auto toggle = [this](QCheckBox *box, std::function<void(QZInspectorController &)> fn) {
        connect(box, &QCheckBox::clicked, this, [this, fn] {
            fn(m_controller);
            showFields();
        });
    };
    toggle(m_block, [](QZInspectorController &c) { c.toggleBlockTracking(); });
    toggle(m_only, [](QZInspectorController &c) { c.toggleDontTrack(); });
    toggle(m_actionsOnly, [](QZInspectorController &c) { c.toggleCueActionsOnly(); });
    toggle(m_niMode, [](QZInspectorController &c) { c.toggleNonIntensityMode(); });
    toggle(m_niLive, [](QZInspectorController &c) { c.toggleNonIntensitySetsLive(); });
    toggle(m_inhibitive, [](QZInspectorController &c) { c.toggleInhibitiveMode(); });
    toggle(m_independent, [](QZInspectorController &c) { c.toggleIndependentMode(); });
    // Registered like the other fields, so that text still being typed here goes along when
    // another field commits.
    m_fieldCommits.emplace_back(m_effect, [this] {
        m_effect->setModified(false);
        m_controller.subEffectFieldChanged(m_effect->text());
    });
    connect(m_effect, &QLineEdit::editingFinished, this,
            [this] { m_controller.subEffectFieldChanged(m_effect->text()); });

    setUpInspectorTable(*m_actions, QStringLiteral("actionsTable"), m_actionsModel);
    // The view does not take ownership of a column delegate; the table passed as its parent is
    // what deletes it.
    m_actions->setItemDelegateForColumn(QZActionRowsModel::TypeColumn,
                                        new QZActionTypeDelegate(QZActionRowsModel::typeTitles(), m_actions));
    m_addAction->setObjectName(QStringLiteral("addAction"));
    m_deleteAction->setObjectName(QStringLiteral("deleteAction"));
    m_editAction->setObjectName(QStringLiteral("editAction"));
    connect(m_addAction, &QPushButton::clicked, this, [this] {
        m_controller.cueAddAction();
        // The new action is the one the operator goes on to choose and edit.
        if (const int last = m_actionsModel->rowCount() - 1; last >= 0)
            m_actions->selectRow(last);
    });
    // Without a selected row the controller is passed -1.
    connect(m_deleteAction, &QPushButton::clicked, this,
            [this] { m_controller.cueDeleteAction(selectedRowOfTable(*m_actions)); });
    connect(m_editAction, &QPushButton::clicked, this, [this] { editSelectedAction(); });
    // Goes through reloadTable, so a change reported while a cell is being edited does not close
    // its editor.
    m_controller.setActionsChangedHandler([this] { reloadTable(*m_actions, *m_actionsModel); });

    setUpInspectorTable(*m_groups, QStringLiteral("presetGroupsTable"), m_groupsModel);
    m_groups->setDragDropMode(QAbstractItemView::DragDrop);
    m_groups->setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, a drop goes in between rows instead of replacing the cells it lands
    // on.
    m_groups->setDragDropOverwriteMode(false);
    connect(m_addPreset, &QPushButton::clicked, this, [this] {
        m_controller.cueAddPresetGroup(selectedRowOfTable(*m_groups));
        m_groupsModel->reload();
    });
    connect(m_deletePreset, &QPushButton::clicked, this, [this] {
        m_controller.cueDeletePresetGroup(selectedRowOfTable(*m_groups));
        m_groupsModel->reload();
    });
    connect(m_updatePresets, &QPushButton::clicked, this, [this] {
        // A group number being typed is committed first.
        m_groups->setFocus();
        m_controller.cueUpdatePresets();
    });

    // A list whose cell was being edited reloads once the editor closes.
    for (QTableView *table : {m_actions, m_groups}) {
        // The casts bring the two model classes to their common base, since the conditional needs
        // one type for both branches.
        ColumnTableModel *model = table == m_actions ? static_cast<ColumnTableModel *>(m_actionsModel)
                                                     : static_cast<ColumnTableModel *>(m_groupsModel);
        // The removal succeeds only for a table whose reload was put off, so closing an editor
        // otherwise reloads nothing.
        const auto closed = [this, table, model] {
            if (m_reloadAfterEditing.remove(table))
                reloadTable(*table, *model);
        };
        // Editors of the type column belong to that column's own delegate, so the table's general
        // delegate alone would miss them. The column delegate is null where none was set, as for
        // the groups table. The connection is queued so that the view has finished closing the
        // editor first; otherwise reloadTable could still find it and put the reload off again.
        for (const QAbstractItemDelegate *delegate :
             {table->itemDelegate(), table->itemDelegateForColumn(QZActionRowsModel::TypeColumn)})
            if (delegate)
                connect(delegate, &QAbstractItemDelegate::closeEditor, this, closed, Qt::QueuedConnection);
    }

    // The information page.
    auto *number = new QHBoxLayout;
    // The stretch between the part and the heading pushes the heading to the right edge.
    number->addWidget(m_cueLabel);
    number->addWidget(m_cue);
    number->addWidget(m_part);
    number->addStretch(1);
    number->addWidget(m_heading);
    auto *times = new QGridLayout;
    const std::pair<const char *, QLineEdit *> cells[] = {{"Up", m_up},       {"Down", m_down},
                                                          {"Up Delay", m_upDelay}, {"Down Delay", m_downDelay},
                                                          {"Follow", m_followon}, {"Link", m_link}};
    int column = 0;
    // Label and field share a column, as the counter moves on only after the field: "Up" takes
    // column 0 and "Link" column 5.
    for (const auto &[title, field] : cells) {
        times->addWidget(new QLabel(QLatin1String(title)), 0, column);
        times->addWidget(field, 1, column++);
    }
    auto *texts = new QHBoxLayout;
    auto *whatColumn = new QVBoxLayout;
    whatColumn->addWidget(new QLabel(QStringLiteral("What")));
    whatColumn->addWidget(m_what);
    auto *whenColumn = new QVBoxLayout;
    whenColumn->addWidget(new QLabel(QStringLiteral("When")));
    whenColumn->addWidget(m_when);
    texts->addLayout(whatColumn);
    texts->addLayout(whenColumn);
    // Installing the layout on the page gives the page to the widgets of the nested layouts as
    // their parent; until then they had none.
    auto *info = new QVBoxLayout(m_info);
    info->addLayout(number);
    info->addLayout(times);
    // The stretch gives spare height to the two text views, so the rows above keep their natural
    // size.
    info->addLayout(texts, 1);

    // The options page.
    auto *flags = new QVBoxLayout;
    for (QCheckBox *box : {m_block, m_only, m_actionsOnly, m_niMode, m_niLive, m_inhibitive, m_independent})
        flags->addWidget(box);
    flags->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addAction);
    buttons->addWidget(m_deleteAction);
    buttons->addWidget(m_editAction);
    buttons->addStretch(1);
    auto *actions = new QVBoxLayout;
    actions->addWidget(m_actionsLabel);
    // The effect field sits in the same column as the actions table, and showFields shows it only
    // along with the sub switches.
    actions->addWidget(m_effect);
    actions->addWidget(m_actions, 1);
    actions->addLayout(buttons);
    auto *presetButtons = new QHBoxLayout;
    presetButtons->addWidget(m_addPreset);
    presetButtons->addWidget(m_deletePreset);
    presetButtons->addWidget(m_updatePresets);
    presetButtons->addStretch(1);
    auto *groups = new QVBoxLayout;
    groups->addWidget(m_groupsLabel);
    groups->addWidget(m_groups, 1);
    groups->addLayout(presetButtons);
    // The switches keep their natural width, while the actions and the preset groups share the
    // rest equally.
    auto *options = new QHBoxLayout(m_options);
    options->addLayout(flags);
    options->addLayout(actions, 1);
    options->addLayout(groups, 1);
    showFields();
}

// The controller is held by reference and can outlive this object, so the functions that capture
// this object are removed; a later call would reach a destroyed view.
QZCueInspectorView::~QZCueInspectorView()
{
    m_controller.setTextSources(nullptr, nullptr);
    m_controller.setActionsChangedHandler(nullptr);
}

// Makes a field whose text goes to the given function in two ways: when its own editing ends, or
// when commitTypedEdits runs for another reason. Both use the one entry in m_fieldCommits, so the
// flag handling is the same.
QLineEdit *QZCueInspectorView::addField(const QString &name, std::function<void(const QString &)> changed)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setMinimumWidth(50);
    m_fieldCommits.emplace_back(field, [field, changed] {
        // Cleared before the call, so a refresh started by the controller may replace the typed
        // text with the stored one even while the field has focus.
        field->setModified(false);
        changed(field->text());
    });
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        if (!field->isModified())
            return;
        // Commits the other fields' typed texts too. The showFields that follows spares only a
        // field with focus, so an uncommitted text elsewhere would be overwritten.
        commitTypedEdits();
        showFields();
    });
    return field;
}

void QZCueInspectorView::commitTypedEdits()
{
    // Each field's typed text goes into the entry the fields show now; the
    // texts of the text views go where they were typed.
    for (const auto &[field, commit] : m_fieldCommits)
        if (field->isModified())
            commit();
    // Runs even when no field was modified, so text typed in What or When is handed over by this
    // call as well.
    m_controller.checkTextViewsNeedUpdate();
}

// The enabled state is applied before the check for typing, so it follows the controller even when
// the text is held back.
void QZCueInspectorView::setFieldText(QLineEdit *field, const QString &text, bool enabled)
{
    field->setEnabled(enabled);
    // A field being typed in keeps what is typed until editing ends.
    if (field->hasFocus() && field->isModified())
        return;
    setTextIfChanged(*field, text);
    // Cleared explicitly, so a field whose text already matched does not count as typed and get
    // committed later.
    field->setModified(false);
}

// Takes one set of values from the controller and spreads it over both pages, so the widgets agree
// with each other. It can be called at any time between construction and destruction; typed text,
// pending notes and open cell editors are left in place.
void QZCueInspectorView::showFields()
{
    // Does nothing once either page is gone. The check stands before m_showing is set, so leaving
    // here does not leave the flag on.
    if (!m_info || !m_options)
        return;
    // Has to be false again on the way out: a return added between here and the end would make the
    // text views ignore typing from then on.
    m_showing = true;
    const auto f = m_controller.fields();
    m_cueLabel->setText(f.label);
    // The number can be edited only if there is a cue and the controller allows it. The fields
    // below follow two other flags, one for the up and down times and one for what only a cue has.
    setFieldText(m_cue, f.number, f.hasCue && f.numberEnabled);
    m_heading->setText(f.heading);
    m_part->setVisible(!f.part.isEmpty());
    m_part->setText(f.part);
    setFieldText(m_up, f.up, f.timesEnabled);
    setFieldText(m_down, f.down, f.timesEnabled);
    setFieldText(m_upDelay, f.upDelay, f.cueOnlyFieldsEnabled);
    setFieldText(m_downDelay, f.downDelay, f.cueOnlyFieldsEnabled);
    setFieldText(m_followon, f.followon, f.cueOnlyFieldsEnabled);
    setFieldText(m_link, f.link, f.cueOnlyFieldsEnabled);
    // Text the controller has not taken over yet would be lost if the views were filled now, so
    // both are left alone. A missing text shows as empty.
    if (!m_controller.hasPendingText()) {
        // Laying the text out again is most of what a refresh costs here:
        // a text as it stands is left alone.
        for (auto [edit, text] : {std::pair{m_what, f.what}, std::pair{m_when, f.when}})
            if (const QString shown = text ? text->string() : QString(); edit->toPlainText() != shown)
                edit->setPlainText(shown);
    }
    // The view is read-only exactly when the cue-only fields are off, and it is touched only on a
    // difference: with the fields enabled and the view read-only, true differs from false and the
    // view is opened for typing.
    if (m_when->isReadOnly() != !f.cueOnlyFieldsEnabled)
        m_when->setReadOnly(!f.cueOnlyFieldsEnabled);
    for (QCheckBox *box : {m_block, m_only, m_actionsOnly}) {
        box->setVisible(f.cueChecksVisible);
        box->setEnabled(f.cueChecksEnabled);
    }
    // Setting a box from code does not send clicked, so none of these lines runs the toggle
    // handlers.
    m_block->setChecked(f.block);
    m_only->setChecked(f.only);
    m_actionsOnly->setChecked(f.actionsOnly);
    for (QCheckBox *box : {m_niMode, m_niLive, m_inhibitive, m_independent})
        box->setVisible(f.subChecksVisible);
    m_niMode->setChecked(f.niMode);
    m_niLive->setChecked(f.niLive);
    m_inhibitive->setChecked(f.inhibitive);
    m_independent->setChecked(f.independent);
    m_effect->setVisible(f.subChecksVisible);
    // Unlike the other fields, this one is left alone whenever it has focus, whether or not
    // something was typed.
    if (!m_effect->hasFocus())
        setTextIfChanged(*m_effect, f.effect);
    m_actionsLabel->setText(f.actionsLabel);
    m_actions->setEnabled(f.actionsEnabled);
    for (QPushButton *button : {m_addAction, m_deleteAction, m_editAction})
        button->setEnabled(f.actionsEnabled);
    reloadTable(*m_actions, *m_actionsModel);
    m_groupsLabel->setVisible(f.actionsEnabled);
    // An empty label is hidden. Otherwise it shows when actions can be edited or the sub switches
    // are visible, so a sub keeps its label even with the actions disabled.
    m_actionsLabel->setVisible(!f.actionsLabel.isEmpty() && (f.actionsEnabled || f.subChecksVisible));
    m_groups->setEnabled(f.actionsEnabled);
    for (QPushButton *button : {m_addPreset, m_deletePreset, m_updatePresets})
        button->setEnabled(f.actionsEnabled);
    reloadTable(*m_groups, *m_groupsModel);
    m_showing = false;
}

// Every refresh of the two tables from showFields comes through here, so it has to cope with being
// called in the middle of an edit.
void QZCueInspectorView::reloadTable(QTableView &table, ColumnTableModel &model)
{
    // A reset would take an open editor away under the operator's hands.
    if (table.indexWidget(table.currentIndex())) {
        // Remembered once per table, however many refreshes arrive during the edit; the
        // closeEditor handler then does a single reload.
        m_reloadAfterEditing.insert(&table);
        return;
    }
    // The refreshes of a running show must not lose the row that Edit and
    // "-" act on.
    const qint64 row = selectedRowOfTable(table);
    // The row is read before the reload, since resetting the model clears the selection.
    model.reload();
    // The selection returns by row number, not by entry. If row 2 was selected and two rows
    // remain, 2 is not below 2 and nothing is selected.
    if (row >= 0 && row < model.rowCount())
        table.selectRow(int(row));
}

// Compares the pointers, so two actions with the same contents are told apart. An action that has
// left the list gives -1, which editActionCell turns into no edit.
qint64 QZCueInspectorView::rowOfAction(const std::shared_ptr<QZCueAction> &action) const
{
    for (qint64 row = 0; row < m_controller.numberOfActions(); ++row)
        if (m_controller.actionAtIndex(row) == action)
            return row;
    return -1;
}

// A row of -1 or one past the end gives an invalid index and nothing happens.
void QZCueInspectorView::editActionCell(qint64 row, int column)
{
    const QModelIndex cell = m_actionsModel->index(int(row), column);
    if (!cell.isValid())
        return;
    m_actions->setFocus();
    // The cell is made current before editing because reloadTable looks for an open editor at the
    // current index only.
    m_actions->setCurrentIndex(cell);
    m_actions->edit(cell);
}

// With no row selected, -1 goes to actionAtIndex, and a null answer ends the edit.
void QZCueInspectorView::editSelectedAction()
{
    const qint64 row = selectedRowOfTable(*m_actions);
    const auto action = m_controller.actionAtIndex(row);
    if (!action)
        return;
    // An action of no kind yet is given one first.
    if (action->actionType() == QZCueAction::kNoAction) {
        // Opens the type cell and stops there; once a type is chosen, Edit has to be pressed again
        // to reach the parameter.
        editActionCell(row, QZActionRowsModel::TypeColumn);
        return;
    }
    m_controller.cueEditAction(row);
}

// Edits an action's parameter either through a file panel, for a script, or directly in its table
// cell. A null action, or one whose parameter cannot be edited, is ignored.
void QZCueInspectorView::editActionWithoutSheet(const std::shared_ptr<QZCueAction> &action)
{
    if (!action || !action->canEditParameter())
        return;
    if (action->isAppleScriptAction()) {
        // The panel's answer comes through a callback, and the action may be deleted before then.
        // The weak pointer does not keep it alive, and the chosen path is dropped if it is gone.
        std::weak_ptr<QZCueAction> edited = action;
        FilePanel::run(m_actions->window(),
                       {.title = QStringLiteral("Choose Script File"),
                        .path = QDir::homePath(),
                        .message = QStringLiteral("Script to attach to cue."),
                        .objectName = QStringLiteral("scriptPanel")},
                       [this, edited](const QString &path) {
                           if (const auto stillThere = edited.lock())
                               m_controller.setActionParameter(stillThere, path);
                       },
                       this);
        return;
    }
    // A command or a park is typed where it shows.
    editActionCell(rowOfAction(action), QZActionRowsModel::ParameterColumn);
}

} // namespace tessaline
