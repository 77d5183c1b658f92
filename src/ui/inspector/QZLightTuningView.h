#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableView;
class QTabWidget;

namespace tessaline {

class QZParameterLevelsTableModel;
class QZLightTuningController;
class QZXYControlView;

// The channel controls tab: the parameter table of the highlighted channels,
// the intensity, pan, tilt, iris, beam and edge sliders with the XY pad, the
// colour well, colour name and colour sliders, the defined-value popup and
// the home buttons. A view bound to its controller: it shows the
// controller's state after each reload and hands every change to it; a
// slider drag is one undo step. Main thread.
class QZLightTuningView : public QWidget
{
    Q_OBJECT
public:
    explicit QZLightTuningView(QZLightTuningController &controller, QWidget *parent = nullptr);
    ~QZLightTuningView() override;

    QZLightTuningController &controller() const { return m_controller; }
    // The controls show the controller's state.
    void showState();

    QTableView *table() const { return m_table; }
    QSlider *levelSlider() const { return m_level; }
    QSlider *panSlider() const { return m_pan; }
    QSlider *tiltSlider() const { return m_tilt; }
    QSlider *irisSlider() const { return m_iris; }
    QSlider *beamSlider() const { return m_beam; }
    QSlider *edgeSlider() const { return m_edge; }
    QZXYControlView *xyControlView() const { return m_xy; }
    QComboBox *coarseFineControl() const { return m_coarseFine; }
    QPushButton *colorWell() const { return m_colorWell; }
    QLineEdit *colorTitle() const { return m_colorTitle; }
    QComboBox *definedValuePopup() const { return m_defined; }
    QSlider *colorSlider(int slot) const { return m_colorSliders.at(size_t(slot)); }
    QLabel *colorLabel(int slot) const { return m_colorLabels.at(size_t(slot)); }
    QTabWidget *colorTabs() const { return m_colorTabs; }
    QPushButton *addPositionDefinedValueButton() const { return m_addPositionDV; }

private:
    QSlider *makeSlider(const QString &name, qint64 subindex);
    QWidget *makeSliderColumn(const QString &title, QSlider *slider, QPushButton *home = nullptr);
    void setSliderFromList(QSlider *slider, qint64 subindex);
    void showSelection();
    void openColorWell();
    QPushButton *addDefinedValueButton(const QString &name, const QString &detail, QList<qint64> subindices);

    QZLightTuningController &m_controller;
    QZParameterLevelsTableModel *m_model;
    QTableView *m_table;
    QSlider *m_level;
    QSlider *m_pan;
    QSlider *m_tilt;
    QSlider *m_iris;
    QSlider *m_beam;
    QSlider *m_edge;
    QZXYControlView *m_xy;
    QComboBox *m_coarseFine;
    QPushButton *m_colorWell;
    QLineEdit *m_colorTitle;
    QComboBox *m_defined;
    QPushButton *m_panTiltHome;
    QPushButton *m_beamHome;
    QPushButton *m_colorHome;
    QPushButton *m_intensityHome;
    QPushButton *m_levelHome;
    QPushButton *m_addPositionDV;
    QPushButton *m_addBeamDV;
    QPushButton *m_addColorDV;
    QTabWidget *m_colorTabs;
    std::array<QSlider *, 8> m_colorSliders{};
    std::array<QLabel *, 8> m_colorLabels{};
    bool m_showing = false;
    // The colour the well was last given.
    std::optional<QColor> m_shownWell;
};

} // namespace tessaline
