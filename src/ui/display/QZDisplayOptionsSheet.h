#pragma once

#include "document/QZDisplayConfig.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QAbstractButton;
class QPushButton;

namespace Ui {
class QZDisplayOptionsSheet;
}

namespace tessaline {

class QZCueDocument;
class QZCueView;
class QZDisplayOptionsSheetController;
class QZFunctionTableModel;

// The display options sheet of a show: the table of display configurations
// and the level mode, channel layout switches and colours of the selected
// one. Each control writes into the show as it changes (the channel display
// follows at once); OK keeps the changes, Cancel puts back the list the
// sheet opened with.
// Owns its controller. Main thread.
class QZDisplayOptionsSheet : public QDialog
{
    Q_OBJECT
public:
    QZDisplayOptionsSheet(QZCueDocument &document, QWidget *parent = nullptr);
    ~QZDisplayOptionsSheet() override;

    QZDisplayOptionsSheetController &controller() const { return *m_controller; }
    // The well of a colour role (named "<role>Well").
    QPushButton *colorWell(QZDisplayConfig::ColorRole role) const { return m_wells[size_t(role)]; }
    // Shows the selected configuration's settings again.
    void refresh();
    // The show's channel display: an imported configuration's boxes draw
    // into it and its zoom is fitted to the display's visible area.
    void setChannelDisplay(QZCueView *view) { m_channelDisplay = view; }
    // Reads a configuration file into the list (not current), fitted to the
    // channel display; false when the file gives none.
    bool importDisplayConfigFromFile(const QString &path);

private:
    void bindFlag(QAbstractButton *button, qint64 flag);
    void chooseColor(QZDisplayConfig::ColorRole role);
    void askAutomaticLayout(bool on);

    std::unique_ptr<Ui::QZDisplayOptionsSheet> m_ui;
    std::unique_ptr<QZDisplayOptionsSheetController> m_controller;
    QZFunctionTableModel *m_configs = nullptr;
    QPointer<QZCueView> m_channelDisplay;
    std::array<QPushButton *, QZDisplayConfig::kColorRoleCount> m_wells{};
};

} // namespace tessaline
