#pragma once

#include <QString>

#include <functional>

namespace tessaline {

class CTUndoManager;
class CTXMLObject;

// The show's own settings kept in the show file: show information, the file
// version last read or written, level bump, cue sheet and track sheet layout,
// tracking mode, the DMX-import sub, the
// patch lock and the display mode and inspector tab to apply on load.
// The undoable setters register their inverse with the show's undo manager
// (target: this object), then change the value and report the change.
// Touches: the undo manager it is given (not owned). Main thread.
class QZShowSettings
{
public:
    // The current show file version.
    static constexpr double kFileVersion = 3.2;
    // Files below this version mark their cue differences after reading.
    static constexpr double kFirstCurrentFileVersion = 1.35;
    static constexpr int kNoDisplayMode = -1;

    explicit QZShowSettings(CTUndoManager *undoManager = nullptr);
    ~QZShowSettings();
    QZShowSettings(const QZShowSettings &) = delete;
    QZShowSettings &operator=(const QZShowSettings &) = delete;

    // Takes every value of another show's settings (a revert), keeping this
    // object's undo manager and change handler.
    void takeValuesFrom(QZShowSettings &other);

    // Told after an undoable setter changed a value (the console setup window refreshes).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    const QString &show() const { return m_show; }
    void setShow(const QString &text) { m_show = text; }
    const QString &venue() const { return m_venue; }
    void setVenue(const QString &text) { m_venue = text; }
    const QString &designer() const { return m_designer; }
    void setDesigner(const QString &text) { m_designer = text; }
    // The show, venue and designer texts another show's root carries ("show",
    // "venue", "ld"); missing ones stay as they are.
    void takeShowInfoFromXMLObject(const CTXMLObject &root);
    void setUndoableShow(const QString &text);
    void setUndoableVenue(const QString &text);
    void setUndoableDesigner(const QString &text);

    double fileVersion() const { return m_fileversion; }
    void setFileVersion(double version) { m_fileversion = version; }

    float levelBump() const { return m_level_bump; }
    void setLevelBump(float percent) { m_level_bump = percent; }
    float cueListRowHeight() const { return m_cuelist_rowheight; }
    void setCueListRowHeight(float height) { m_cuelist_rowheight = height; }
    void setUndoableCueListRowHeight(float height);
    float cueListLeftMargin() const { return m_cuelist_leftmargin; }
    void setCueListLeftMargin(float margin) { m_cuelist_leftmargin = margin; }
    void setUndoableCueListLeftMargin(float margin);
    float trackSheetCueColumnAfterColumns() const { return float(m_tracksheet_cuecolumnevery); }
    void setTrackSheetCueColumnAfterColumns(int columns) { m_tracksheet_cuecolumnevery = columns; }
    void setUndoableTrackSheetCueColumnAfterColumns(float columns);

    bool trackingMode() const { return m_trackingmode; }
    void setTrackingMode(bool on) { m_trackingmode = on; }
    // Set by a read whose cues carry no marks (cue text opened as a show):
    // the window's load keeps the tracking mode the read chose instead of
    // taking the preference, since tracking would overwrite unmarked levels.
    bool keepsTrackingModeOnLoad() const { return m_keepTrackingModeOnLoad; }
    void setKeepsTrackingModeOnLoad(bool keep) { m_keepTrackingModeOnLoad = keep; }

    float subForDMXImport() const { return m_sub4import; }
    void setSubForDMXImport(float sub) { m_sub4import = sub; }

    bool patchIsLocked() const { return m_locked_patch; }
    void setPatchIsLocked(bool locked) { m_locked_patch = locked; }

    // The display mode to set once the window has loaded (-1 none: a new show).
    int displayModeOnLoad() const { return m_setmdmode; }
    void setDisplayModeOnLoad(int mode) { m_setmdmode = mode; }
    qint64 selectedTab() const { return m_selectedTab; }
    void setSelectedTab(qint64 tab) { m_selectedTab = tab; }

private:
    QZShowSettings &operator=(QZShowSettings &&) = default;
    void changed();
    // Sets the field, registers its old value as the undo and tells the handler.
    template <typename T>
    void setUndoableField(T QZShowSettings::*field, T value);

    CTUndoManager *m_undoManager;
    std::function<void()> m_changed;
    QString m_show;
    QString m_venue;
    QString m_designer;
    double m_fileversion = 0;
    float m_level_bump = 10;
    float m_cuelist_rowheight = 80;
    float m_cuelist_leftmargin = 36;
    qint32 m_tracksheet_cuecolumnevery = 24;
    bool m_trackingmode = true;
    bool m_keepTrackingModeOnLoad = false;
    float m_sub4import = 0;
    bool m_locked_patch = false;
    int m_setmdmode = kNoDisplayMode;
    qint64 m_selectedTab = 0;
};

} // namespace tessaline
