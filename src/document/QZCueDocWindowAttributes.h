#pragma once

#include "foundation/CTXMLObject.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tessaline {

class CTUndoManager;
class QZCueDocWindowAttributesOwner;
class QZLiveScenes;

// How a show's windows were laid out, written as "window_attributes" of the
// show file and read back (also from the older form under the root): main
// window frame, split position, zoom, toolbar, the secondary windows' frames,
// cue sheet column widths, the windows to reopen, live controls, scene mode
// and the live scenes. The coordinate -111 marks a position or size not stored.
// Owns the live scenes. Touches: its owner (the show document), never owned;
// the preferences "wframe_*" and "wsplit_position" when a window reports.
// Main thread.
class QZCueDocWindowAttributes
{
public:
    static constexpr const char *kElement = "window_attributes";
    static constexpr double kUnset = -111.0;

    explicit QZCueDocWindowAttributes(QZCueDocWindowAttributesOwner *owner);
    // Where the operator left an open inspector, kept for shows that store
    // none. Beside another console the preference stays the other's: the
    // frames and dividers this one lays out go into its own shows only.
    static void storePreferredSplitPosition(double position);
    ~QZCueDocWindowAttributes();
    QZCueDocWindowAttributes(const QZCueDocWindowAttributes &) = delete;
    QZCueDocWindowAttributes &operator=(const QZCueDocWindowAttributes &) = delete;

    QZCueDocWindowAttributesOwner *cueDocument() const { return m_owner; }
    CTUndoManager *undoManager() const;

    // Takes the windows' present state (when the owner has windows), then
    // builds the element.
    CTXMLObject::Ptr xmlobjectWithCueDocument();
    // Reads "window_attributes" of the show file's root, or the older form.
    void setupWithXMLObject(const CTXMLObject &root);
    void setupWithOlderXMLObject(const CTXMLObject &root);

    QRectF mainWindowFrame() const { return m_wframe; }
    // The stored position when 0 or more, else the preference "wsplit_position".
    double mainWindowSplitPosition() const;
    double storedSplitPosition() const { return m_splitpos; }
    // The main window keeps its divider here for the next write.
    void setMainWindowSplitPosition(double position) { m_splitpos = position; }
    double displayZoom() const { return m_dzoom; }

    const std::optional<QVariantMap> &toolbarConfigurationDictionary() const { return m_toolbarDict; }
    void setToolbarConfigurationDictionary(std::optional<QVariantMap> dict);
    qint64 toolbarVisible() const { return m_toolbar_visible; }
    void setToolbarVisible(bool visible) { m_toolbar_visible = visible ? 1 : -1; }

    QPointF effectsWindowLocation() const { return m_effectswindowpt; }
    void setEffectsWindowLocation(QPointF point) { m_effectswindowpt = point; }
    QSizeF effectsWindowSize() const { return m_effectswindowsz; }
    void setEffectsWindowSize(QSizeF size) { m_effectswindowsz = size; }
    QPointF sequencesWindowLocation() const { return m_sequenceswindowpt; }
    void setSequencesWindowLocation(QPointF point) { m_sequenceswindowpt = point; }
    QRectF cueSheetFrame() const { return m_cuesheetframe; }
    void setCueSheetFrame(QRectF frame) { m_cuesheetframe = frame; }
    QRectF trackSheetFrame() const { return m_tracksheetframe; }
    void setTrackSheetFrame(QRectF frame) { m_tracksheetframe = frame; }
    qint64 trackSheetLeftColumnIndex() const { return m_tracksheetleft; }
    void setTrackSheetLeftColumnIndex(qint64 index) { m_tracksheetleft = index; }
    double cuesheetWhenColumnWidth() const { return m_cuesheetWhenColumnWidth; }
    void setCuesheetWhenColumnWidth(double width) { m_cuesheetWhenColumnWidth = width; }
    double cuesheetWhatColumnWidth() const { return m_cuesheetWhatColumnWidth; }
    void setCuesheetWhatColumnWidth(double width) { m_cuesheetWhatColumnWidth = width; }

    qint64 windowFlags() const { return m_restoreWindowFlags; }
    void setWindowFlags(qint64 flags) { m_restoreWindowFlags = flags; }
    bool showTracksheetOnLoad() const { return m_restoreWindowFlags & (1 << 3); }
    bool showSequencesWindowOnLoad() const { return m_restoreWindowFlags & (1 << 4); }
    bool showEffectsWindowOnLoad() const { return m_restoreWindowFlags & (1 << 5); }
    bool showCuesheetOnLoad() const { return m_restoreWindowFlags & (1 << 9); }

    bool liveWindowSceneMode() const { return m_liveWindowSceneMode; }
    void setLiveWindowSceneMode(bool on) { m_liveWindowSceneMode = on; }
    bool liveControlsHidden() const { return m_liveControlsHidden; }
    void setLiveControlsHidden(bool hidden) { m_liveControlsHidden = hidden; }

    // Takes every value and the live scenes of another show's attributes (a
    // revert), keeping this object's owner and its live scenes list.
    void takeValuesFrom(QZCueDocWindowAttributes &other);

    QZLiveScenes &scenes() const { return *m_scenes; }
    void setLiveScenes(std::unique_ptr<QZLiveScenes> scenes);

private:
    QZCueDocWindowAttributes &operator=(QZCueDocWindowAttributes &&) = default;

    QRectF m_wframe;
    double m_splitpos = -1.0;
    double m_dzoom = 1.0;
    std::optional<QVariantMap> m_toolbarDict;
    QString m_toolbarDictText; // as read, written back while no window reports
    qint64 m_toolbar_visible = 0;
    QPointF m_effectswindowpt{kUnset, kUnset};
    QSizeF m_effectswindowsz{kUnset, kUnset};
    QPointF m_sequenceswindowpt{kUnset, kUnset};
    QRectF m_cuesheetframe{kUnset, kUnset, 100, 200};
    QRectF m_tracksheetframe{kUnset, kUnset, 100, 200};
    qint64 m_tracksheetleft = 0;
    bool m_liveWindowSceneMode = false;
    qint64 m_restoreWindowFlags = 0;
    std::unique_ptr<QZLiveScenes> m_scenes;
    QZCueDocWindowAttributesOwner *m_owner;
    bool m_liveControlsHidden = false;
    double m_cuesheetWhenColumnWidth = 227.0;
    double m_cuesheetWhatColumnWidth = 268.0;
};

} // namespace tessaline
