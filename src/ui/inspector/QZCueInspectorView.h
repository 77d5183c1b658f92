#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;

namespace tessaline {

class ColumnTableModel;
class QZActionRowsModel;
class QZCueAction;
class QZPresetGroupTableModel;
class QZInspectorController;

// The inspector's cue pages: the information page (number, part, times,
// follow-on, link, "what" and "when") and the options page (tracking flags,
// the sub's modes and effect, the cue's actions). Bound to the inspector
// controller: fields hand what was typed to it when editing ends and show
// its answer. The pages are owned by whoever shows them (the tab widget).
// Main thread.
class QZCueInspectorView : public QObject
{
    Q_OBJECT
public:
    explicit QZCueInspectorView(QZInspectorController &controller, QObject *parent = nullptr);
    ~QZCueInspectorView() override;

    QWidget *infoPage() const { return m_info; }
    QWidget *optionsPage() const { return m_options; }
    // The fields show the current entry (a field being typed in keeps its text).
    void showFields();
    // Puts every text typed and not yet entered into the show: a field's into
    // the entry shown, a text view's into the entry it was typed for.
    void commitTypedEdits();

    QLineEdit *cueField() const { return m_cue; }
    QLineEdit *upField() const { return m_up; }
    QLineEdit *downField() const { return m_down; }
    QLineEdit *upDelayField() const { return m_upDelay; }
    QLineEdit *downDelayField() const { return m_downDelay; }
    QLineEdit *followonField() const { return m_followon; }
    QLineEdit *linkField() const { return m_link; }
    QTextEdit *whatView() const { return m_what; }
    QTextEdit *whenView() const { return m_when; }
    QTableView *actionsTable() const { return m_actions; }
    QTableView *presetGroupsTable() const { return m_groups; }

    // Edit on the selected action: the kind popup for an action of no kind,
    // else the controller's edit (the edit sheet).
    void editSelectedAction();
    // An action the edit sheet has no fields for: a script is chosen in a
    // file panel, any other parameter is typed into its cell.
    void editActionWithoutSheet(const std::shared_ptr<QZCueAction> &action);

private:
    QLineEdit *addField(const QString &name, std::function<void(const QString &)> changed);
    void setFieldText(QLineEdit *field, const QString &text, bool enabled);
    // Reloads a list keeping its selected row; a list with an open editor
    // reloads when the editor closes.
    void reloadTable(QTableView &table, ColumnTableModel &model);
    qint64 rowOfAction(const std::shared_ptr<QZCueAction> &action) const;
    void editActionCell(qint64 row, int column);

    QZInspectorController &m_controller;
    QPointer<QWidget> m_info;
    QPointer<QWidget> m_options;
    QLineEdit *m_cue;
    // How each field's typed text goes into the show.
    std::vector<std::pair<QLineEdit *, std::function<void()>>> m_fieldCommits;
    QLabel *m_cueLabel;
    QLabel *m_heading;
    QLabel *m_part;
    QLineEdit *m_up = nullptr;
    QLineEdit *m_down = nullptr;
    QLineEdit *m_upDelay = nullptr;
    QLineEdit *m_downDelay = nullptr;
    QLineEdit *m_followon = nullptr;
    QLineEdit *m_link = nullptr;
    QTextEdit *m_what;
    QTextEdit *m_when;
    QCheckBox *m_block;
    QCheckBox *m_only;
    QCheckBox *m_actionsOnly;
    QCheckBox *m_niMode;
    QCheckBox *m_niLive;
    QCheckBox *m_inhibitive;
    QCheckBox *m_independent;
    QLabel *m_actionsLabel;
    QLineEdit *m_effect;
    QTableView *m_actions;
    QZActionRowsModel *m_actionsModel;
    QPushButton *m_addAction;
    QPushButton *m_deleteAction;
    QPushButton *m_editAction;
    QLabel *m_groupsLabel;
    QTableView *m_groups;
    QZPresetGroupTableModel *m_groupsModel;
    QPushButton *m_addPreset;
    QPushButton *m_deletePreset;
    QPushButton *m_updatePresets;
    bool m_showing = false;
    QSet<const QTableView *> m_reloadAfterEditing;
};

} // namespace tessaline
