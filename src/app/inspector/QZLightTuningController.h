#pragma once

#include "app/inspector/QZSubindexLevelList.h"
#include "patch/QZColorEntryFinder.h"
#include "platform/CTColor.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace tessaline {

class QZColorEditor;
class QZCueDocument;
class QZDefinedValueEditor;
class QZDocumentEditor;

// The channel controls of the inspector: the parameters of the highlighted
// channels in the current entry with their levels, and the operations the
// tab's sliders, XY pad, colour well, colour name, colour sliders, defined
// value popup and home buttons call. Keeps no show data: the level list is
// rebuilt from the current entry on every reload, and every change goes
// through the document editor's undoable level and colour setters (which
// take the live-state lock for each write).
// Holds the document and editor unretained. Main thread only.
class QZLightTuningController : public QZColorEntryFinderDelegate
{
public:
    static constexpr qint64 kIntensity = 0;
    static constexpr qint64 kFrame = 1;
    static constexpr qint64 kPan = 2;
    static constexpr qint64 kTilt = 4;
    static constexpr qint64 kIris = 6;
    static constexpr qint64 kBeam = 7;
    static constexpr qint64 kEdge = 12;
    static constexpr int kColorSliderCount = 8;
    // Step of the XY pad's fine setting.
    static constexpr double kFineDeltaMultiplier = 0.05;

    QZLightTuningController(QZCueDocument &document, QZDocumentEditor &editor);
    ~QZLightTuningController() override;
    QZLightTuningController(const QZLightTuningController &) = delete;
    QZLightTuningController &operator=(const QZLightTuningController &) = delete;

    QZCueDocument &document() const { return m_doc; }
    // The view shows the state again after every reload.
    void setReloadHandler(std::function<void()> handler) { m_reloaded = std::move(handler); }
    // The colour chooser for a name that several library colours match (a
    // sheet of the patch windows); left empty, such a name changes nothing.
    void setColorChooserHandler(std::function<void(QZColorEntryFinder &)> handler)
    {
        m_openChooser = std::move(handler);
    }
    // Refused input is explained through this (the view shows it).
    void setMessageHandler(std::function<void(const QString &)> handler) { m_message = std::move(handler); }

    // ---- the list ----
    void reload();
    const QZSubindexLevelList &levelList() const { return m_levellist; }
    float levelForSubindex(qint64 subindex) const { return m_levellist.levelForSubindex(subindex); }
    bool hasSubindex(qint64 subindex) const { return m_levellist.containsSubindex(subindex); }
    // The row to select after a reload (-1 for none).
    qint64 rowToSelect() const;
    void setSelectedRow(qint64 row);
    qint64 selectedRow() const { return m_selectedRow; }
    static QString levelText(float level);
    // A typed level: "fl" is full; anything else must read as a level of 0
    // to 100, else it is refused with a message and nothing changes.
    bool setLevelTextAtIndex(const QString &text, qint64 row);

    // ---- levels ----
    // The one path of every control: the level, clamped to 0..100, goes to
    // every highlighted channel having the row's parameter, as one undo step.
    // With update, the tab reloads once when the main thread is idle.
    void setLevelAtIndexUpdate(float level, qint64 row, bool update);
    // A parameter the highlighted channels lack is left alone.
    void setSubindexLevelUpdate(qint64 subindex, double level, bool update);
    // A slider drag: every level set between these is one undo step.
    void beginDrag();
    void endDrag();
    bool isDragging() const { return m_dragDepth > 0; }
    void deltaBeamIris(double delta);
    // Home levels of the parameters (those present), of the selected row for
    // levelHomePushed.
    void homeSubindicesUpdate(std::initializer_list<qint64> subindices, bool update);
    void levelHomePushed();
    void intensityHomePushed() { homeSubindicesUpdate({kIntensity}, true); }
    void colorHomePushed() { homeSubindicesUpdate({kFrame}, true); }
    void panTiltHomePushed() { homeSubindicesUpdate({kPan, kTilt}, true); }
    void beamHomePushed() { homeSubindicesUpdate({kIris, kBeam, kEdge}, true); }

    // ---- the XY pad ----
    // What the pad shows for the selected row; an axis without a value keeps its own.
    struct XYValues
    {
        std::optional<double> x;
        std::optional<double> y;
    };
    XYValues xyValuesForSelection() const;
    // The pad moved: the vertical axis drives the selected row, the
    // horizontal the other of pan and tilt.
    void xyControlChanged(bool horizontal, double xpercent, double ypercent);

    // ---- colour ----
    // The preview of the highlighted channels' colour parameters by their
    // mixing model; none without colour parameters.
    const std::optional<CTColor> &previewColor() const { return m_previewColor; }
    // Whether the highlighted channels take a colour: colour-mixing
    // parameters, or a frame with values (with or without a level yet).
    bool takesColor() const;
    const QString &colorTitle() const { return m_colorTitle; }
    void setColor(const CTColor &color);
    // The well's colour goes to the application's colour pasteboard (shared
    // by the shows), and comes back from it onto the highlighted channels as
    // if chosen in the well. Nothing without a colour or an application.
    void copyColor();
    void pasteColor();
    // A library colour by name, applied at once when one colour matches.
    void colorTitleChanged(const QString &text);
    void applyColorEntry(const QZColorEntry &entry);
    QZColorLibrary::Ptr colorsForColorEntryFinder() override;
    void resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder) override;

    // ---- colour sliders ----
    struct ColorSlider
    {
        qint64 row = -1; // -1: hidden
        QString label;
        float level = 0;
    };
    const std::array<ColorSlider, kColorSliderCount> &colorSliders() const { return m_colorSliders; }
    // "" outside 18 to 35.
    static QString colorSliderLabelStringForSubindex(qint64 subindex);
    void colorSliderChanged(int slot, double level);

    // ---- defined values ----
    // The popup of the selected row: its defined values, or the default
    // items when it has none; empty without a selection.
    struct DefinedValueMenu
    {
        QStringList titles;
        qint64 selectedIndex = 0;
        bool isDefault = true;
    };
    static QStringList defaultMenuTitles();
    DefinedValueMenu definedValueMenuForSelection() const;
    void definedValueSelected(qint64 itemIndex);

    // Stores the current level of each parameter (and of its fine companion
    // at +500) under a name in every highlighted channel that has it, as one
    // undo step; an empty name stores nothing.
    void addDefinedValueSubindices(const QString &title, const QList<qint64> &subindices);
    static QList<qint64> positionSubindices() { return {kPan, kTilt}; }
    static QList<qint64> beamSubindices() { return {kIris, kBeam, kEdge}; }
    static QList<qint64> colorSubindices();

    // ---- MIDI and OSC controllers ----
    // A controller bound to a parameter by its action text: "CCIntensity",
    // "CCPan", "CCTilt", "CCIris", "CCBeam", "CCEdge", "CCFrame" (snapped to
    // the nearest defined value), "CC<number>" or "CC<parameter name>",
    // optionally "@" and an argument ("home", "+e<n>", "-e<n>" in DMX steps,
    // MIDI placeholders). Level in percent. A burst for one parameter
    // collapses into one change with the last level.
    void setCCControlFromMIDIActionStringLevelVelocity(const QString &action, float level, int velocity);
    // Whether a controller message brings this tab forward (the preference).
    static bool shouldSwitchToChannelTabOnCCMessage();
    // Where level changes go back to controllers (name, 0-1); the sender
    // decides whether feedback is allowed.
    void setFeedbackHandler(std::function<void(const QString &, float)> handler) { m_feedback = std::move(handler); }
    void synchOSCOut() const;

private:
    void sendOSCLevelSubindex(double level, qint64 subindex) const;
    void ifNeededSetLevelAtIndex(float level, qint64 row);
    void updateLevel();
    void setIndexedLevel(float level, qint64 row);
    void scheduleReload();
    void setupColor();
    void setupColorSliders();
    std::shared_ptr<QZColorEntryFinder> makeFinder();
    std::optional<QStringList> frameDefinedValueTitles() const;

    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    std::unique_ptr<QZColorEditor> m_colorEditor;
    std::unique_ptr<QZDefinedValueEditor> m_definedValues;
    QZSubindexLevelList m_levellist;
    qint64 m_selectedRow = -1;
    qint64 m_lastSubindexSelected = 0;
    std::array<ColorSlider, kColorSliderCount> m_colorSliders;
    std::optional<CTColor> m_previewColor;
    QString m_colorTitle;
    std::shared_ptr<QZColorEntryFinder> m_finder;
    int m_dragDepth = 0;
    bool m_setLevelNeeded = false;
    float m_updateLevel = 0;
    qint64 m_updateIndex = -1;
    std::function<void(const QString &, float)> m_feedback;
    bool m_reloadPending = false;
    bool m_settingByColor = false;
    // Queued reloads die with the controller.
    QObject m_context;
    std::function<void()> m_reloaded;
    std::function<void(QZColorEntryFinder &)> m_openChooser;
    std::function<void(const QString &)> m_message;
};

} // namespace tessaline
