#pragma once

#include "patch/QZDMXTableView.h"

#include <QDialog>

#include <memory>

class QMenu;

namespace Ui {
class QZChannelSetupSheet;
}

namespace tessaline {

class CTItemChooser;
class QZChannelSetupSheetController;
class QZSubindexList;
class QZFunctionTableModel;

// The channel setup sheet: the parts of one channel (or of the highlighted
// channels), then one part's parameters and the defined values of one
// parameter, over the sheet's model. It edits a copy of the channel's
// template; OK hands the model to whoever opened the sheet.
// Owns the model. Main thread.
class QZChannelSetupSheet : public QDialog, public QZDMXTableView
{
    Q_OBJECT
public:
    QZChannelSetupSheet(std::unique_ptr<QZChannelSetupSheetController> controller, QWidget *parent = nullptr);
    ~QZChannelSetupSheet() override;

    QZChannelSetupSheetController &controller() const { return *m_controller; }

    // The show's subindices, offered first when a parameter is added.
    void setShowSubindices(std::shared_ptr<QZSubindexList> subindices) { m_showSubindices = std::move(subindices); }
    // The choosers of the part tab (answered through their sheets).
    CTItemChooser *addSubindex();
    CTItemChooser *setSubchannelResolution();

    // Profile files: parts from a file (in place of the selected part when
    // one is selected; several profiles in a file are offered in a chooser),
    // the selected part saved as one. Each asks for its file first.
    void importChannelSetup();
    void exportChannelSetup();
    // Loads the parts of a profile file; answers the chooser when the file
    // offers several profiles (nullptr otherwise). A file that is not a
    // profile is refused with a message in the log.
    CTItemChooser *importChannelSetupFromPath(const QString &path, bool replaceSelected);
    // The menu of the Add Part and Set Type buttons: the program's profiles,
    // the user's under "User", then "Choose File…"; a choice adds the
    // profile's parts, or with replaceSelected takes the selected part's place.
    void fillPartTypeMenu(QMenu &menu, bool replaceSelected);
    // The selected parameter's defined values from and to files.
    void importDefinedValues();
    void exportDefinedValues();
    // The show's title names exported values.
    void setShowTitle(const QString &title) { m_showTitle = title; }

    // Opens the selected part on the second tab; back with Done.
    void editChannelPart();
    void doneClicked();

    void reloadDMXTableSelectingRow(qint64 row) override;
    QString selectedKey() const override;
    QObject *modalWindow() const override { return const_cast<QZChannelSetupSheet *>(this); }

private:
    void selectOnlyPart();
    void partSelectionChanged();
    void subchannelSelectionChanged();
    void reloadAll();

    std::unique_ptr<Ui::QZChannelSetupSheet> m_ui;
    std::unique_ptr<QZChannelSetupSheetController> m_controller;
    QZFunctionTableModel *m_parts = nullptr;
    QZFunctionTableModel *m_subchannels = nullptr;
    QZFunctionTableModel *m_values = nullptr;
    std::shared_ptr<QZSubindexList> m_showSubindices;
    QString m_showTitle;
};

} // namespace tessaline
