#pragma once

#include "app/tables/ReloadListeners.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tessaline {

class QZTrackSheetTableModel;
class QZTrackSheetWindowController;

// The track sheet window's content: the grid of levels with the choice of
// rows (cues, groups, subs), parameter and level display, the patched-only
// switch, the set-in-selected row (channels and level) and the export.
// Owns its item model; the controller is not owned. Main thread.
class QZTrackSheetWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QZTrackSheetWindow(QZTrackSheetWindowController &controller, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    QLineEdit *channelField() const { return m_channelField; }
    QLineEdit *levelField() const { return m_levelField; }
    QPushButton *setButton() const { return m_setButton; }
    QComboBox *modePopup() const { return m_mode; }
    // The parameters of the show's patch, again (after a patch change).
    void updateForChannelsSetup();
    void setFileBaseName(const QString &name) { m_baseName = name; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLevels();
    // The first channel column shown is the show's: the sheet opens there,
    // comes back there after a reload, and a scroll by the operator is kept.
    void showStoredLeftColumn();
    void leftColumnScrolled(int value);
    // The parameters of the show's subindex list, the shown one selected.
    void fillSubindexPopup();

    QZTrackSheetWindowController &m_controller;
    QZTrackSheetTableModel *m_model;
    QTableView *m_table;
    QComboBox *m_mode;
    QComboBox *m_subindex;
    QComboBox *m_levelDisplay;
    QCheckBox *m_patchedOnly;
    QLineEdit *m_channelField;
    QLineEdit *m_levelField;
    QPushButton *m_setButton;
    QString m_baseName;
    ReloadListeners::Subscription m_reloaded;
    bool m_placingColumns = true; // until the stored left column is shown
};

} // namespace tessaline
