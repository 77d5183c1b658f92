#pragma once

#include "document/QZChannelBox.h"
#include "document/QZDisplayAnnotation.h"
#include "document/QZLabelTextAttributes.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTColor.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

namespace tessaline {

class QZCueView;

// XML names of a display configuration.
inline constexpr char DisplayConfigElement[] = "dc";
inline constexpr char DisplayConfigFileExtension[] = "qzdconfig";
inline constexpr char WideChannelDisplayKey[] = "wide_channel_display";

// One named way of showing a show's channels: layout flags, how levels are
// written (percent, hexadecimal, DMX), the zoom, fourteen colours by role, a
// few switches and, for a custom layout, the stored channel boxes with the
// labels and lines drawn over them. Reads and writes the "dc" element.
//
// Colours are kept as chosen. The unpatched level colours are drawn darker
// than stored: drawingColor() darkens them at drawing time only, so reading
// and saving a configuration never changes a colour.
// Owns: its boxes and annotations (copied with it). The name is shared.
// Main thread (the windows and the options sheet use it; playback does not).
class QZDisplayConfig
{
public:
    using Ptr = std::shared_ptr<QZDisplayConfig>;
    using ChannelBoxes = QList<QZChannelBox::Ptr>;
    using Annotations = QList<QZDisplayAnnotation::Ptr>;

    // Channel layout flags of channelDisplayMode.
    static constexpr qint64 kHideUnpatchedFlag = 1;
    static constexpr qint64 kSpaceForUnpatchedFlag = 2;
    static constexpr qint64 kBreakAtUnpatchedFlag = 4;
    static constexpr qint64 kBreakAtGroupUnpatchedFlag = 8;
    static constexpr qint64 kBreakAtGroupFlag = 16;
    static constexpr qint64 kColumnsFlag = 32;
    static constexpr qint64 kCustomLayoutFlag = 256;

    // Level display modes; any other value shows percent.
    static constexpr qint64 kPercentLevels = 0;
    static constexpr qint64 kHexLevels = 1;
    static constexpr qint64 kDMXLevels = 2;

    static constexpr double kAnnotationsMargin = 16.0;
    // How much darker the unpatched level colours are drawn.
    static constexpr double kUnpatchedShadowLevel = 0.5;

    // The roles of the fourteen colours, in the order the XML writes them.
    enum class ColorRole {
        DisplayBackground,
        LiveDisplayBackground,
        ChannelDisplay,
        UnpatchedChannelDisplay,
        ChannelHilite,
        UnpatchedChannelHilite,
        StaticLevelDisplay,
        UnpatchedStaticLevelDisplay,
        IncreasedLevelDisplay,
        UnpatchedIncreasedLevelDisplay,
        DecreasedLevelDisplay,
        UnpatchedDecreasedLevelDisplay,
        GraphicDisplay,
        LabelDisplay,
    };
    static constexpr int kColorRoleCount = 14;
    using Colors = std::array<std::optional<CTColor>, kColorRoleCount>;

    // Name "untitled", zoom 1, percent levels, no flags, wide channels and
    // the colours from the preferences.
    QZDisplayConfig();
    // The defaults, then whatever the "dc" element holds (its name is not checked).
    explicit QZDisplayConfig(const CTXMLObject &xml);
    static Ptr displayConfig() { return std::make_shared<QZDisplayConfig>(); }
    static Ptr displayConfigWithXMLObject(const CTXMLObject &xml) { return std::make_shared<QZDisplayConfig>(xml); }

    // Copies every setting and colour; the boxes (with their height and the
    // annotations) only when there are boxes.
    Ptr copy() const;
    // Settings, name and colours onto another; its layout stays.
    void copySettingsTo(QZDisplayConfig &other) const;
    CTXMLObject::Ptr xmlobject() const;

    // Settings.
    qint64 channelDisplayMode() const { return m_channelDisplayMode; }
    void setChannelDisplayMode(qint64 mode) { m_channelDisplayMode = mode; }
    qint64 levelDisplayMode() const { return m_levelDisplayMode; }
    void setLevelDisplayMode(qint64 mode) { m_levelDisplayMode = mode; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool liveModePreview() const { return m_liveModePreview; }
    void setLiveModePreview(bool on) { m_liveModePreview = on; }
    bool wideChannels() const { return m_wideChannels; }
    void setWideChannels(bool on) { m_wideChannels = on; }
    bool displayChannelColors() const { return m_displayChannelColors; }
    void setDisplayChannelColors(bool on) { m_displayChannelColors = on; }
    bool disableCueListProgress() const { return m_disableCueListProgress; }
    void setDisableCueListProgress(bool on) { m_disableCueListProgress = on; }
    bool dimStaticOutChannels() const { return m_dimStaticOutChannels; }
    void setDimStaticOutChannels(bool on) { m_dimStaticOutChannels = on; }

    // Flags.
    bool channelDisplayFlag(qint64 flag) const { return (m_channelDisplayMode & flag) != 0; }
    void setChannelDisplayFlagTo(qint64 flag, bool on);
    void toggleChannelDisplayFlag(qint64 flag) { setChannelDisplayFlagTo(flag, !channelDisplayFlag(flag)); }
    bool hideUnpatchedChannels() const { return channelDisplayFlag(kHideUnpatchedFlag); }
    void setHideUnpatchedChannels(bool on) { setChannelDisplayFlagTo(kHideUnpatchedFlag, on); }
    // Wide channels, or any layout flag set.
    bool showWideChannels() const { return m_wideChannels || m_channelDisplayMode > 0; }

    // Colours; none when a stored preference was malformed.
    const std::optional<CTColor> &color(ColorRole role) const { return m_colors[int(role)]; }
    void setColor(ColorRole role, const std::optional<CTColor> &color) { m_colors[int(role)] = color; }
    const Colors &colors() const { return m_colors; }
    // The colour the channel display draws for the role: the unpatched level
    // colours darkened, every other one as stored.
    std::optional<CTColor> drawingColor(ColorRole role) const;
    // Mixed towards black by the level (0 unchanged, 1 black); alpha kept.
    static CTColor shadowWithLevel(const CTColor &color, double level);
    static bool isShadowedWhenDrawn(ColorRole role);

    // Named accessors of the colours.
    const std::optional<CTColor> &colorForDisplayBackground() const { return color(ColorRole::DisplayBackground); }
    void setColorForDisplayBackground(const std::optional<CTColor> &c) { setColor(ColorRole::DisplayBackground, c); }
    const std::optional<CTColor> &colorForLiveDisplayBackground() const { return color(ColorRole::LiveDisplayBackground); }
    void setColorForLiveDisplayBackground(const std::optional<CTColor> &c) { setColor(ColorRole::LiveDisplayBackground, c); }
    const std::optional<CTColor> &colorForChannelDisplay() const { return color(ColorRole::ChannelDisplay); }
    void setColorForChannelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::ChannelDisplay, c); }
    const std::optional<CTColor> &colorForUnpatchedChannelDisplay() const { return color(ColorRole::UnpatchedChannelDisplay); }
    void setColorForUnpatchedChannelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::UnpatchedChannelDisplay, c); }
    const std::optional<CTColor> &colorForChannelHilite() const { return color(ColorRole::ChannelHilite); }
    void setColorForChannelHilite(const std::optional<CTColor> &c) { setColor(ColorRole::ChannelHilite, c); }
    const std::optional<CTColor> &colorForUnpatchedChannelHilite() const { return color(ColorRole::UnpatchedChannelHilite); }
    void setColorForUnpatchedChannelHilite(const std::optional<CTColor> &c) { setColor(ColorRole::UnpatchedChannelHilite, c); }
    const std::optional<CTColor> &colorForStaticLevelDisplay() const { return color(ColorRole::StaticLevelDisplay); }
    void setColorForStaticLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::StaticLevelDisplay, c); }
    const std::optional<CTColor> &colorForIncreasedLevelDisplay() const { return color(ColorRole::IncreasedLevelDisplay); }
    void setColorForIncreasedLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::IncreasedLevelDisplay, c); }
    const std::optional<CTColor> &colorForDecreasedLevelDisplay() const { return color(ColorRole::DecreasedLevelDisplay); }
    void setColorForDecreasedLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::DecreasedLevelDisplay, c); }
    const std::optional<CTColor> &colorForUnpatchedStaticLevelDisplay() const { return color(ColorRole::UnpatchedStaticLevelDisplay); }
    void setColorForUnpatchedStaticLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::UnpatchedStaticLevelDisplay, c); }
    const std::optional<CTColor> &colorForUnpatchedIncreasedLevelDisplay() const { return color(ColorRole::UnpatchedIncreasedLevelDisplay); }
    void setColorForUnpatchedIncreasedLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::UnpatchedIncreasedLevelDisplay, c); }
    const std::optional<CTColor> &colorForUnpatchedDecreasedLevelDisplay() const { return color(ColorRole::UnpatchedDecreasedLevelDisplay); }
    void setColorForUnpatchedDecreasedLevelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::UnpatchedDecreasedLevelDisplay, c); }
    const std::optional<CTColor> &colorForGraphicDisplay() const { return color(ColorRole::GraphicDisplay); }
    void setColorForGraphicDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::GraphicDisplay, c); }
    const std::optional<CTColor> &colorForLabelDisplay() const { return color(ColorRole::LabelDisplay); }
    void setColorForLabelDisplay(const std::optional<CTColor> &c) { setColor(ColorRole::LabelDisplay, c); }

    // Colours and preferences.
    void loadColorsFromDefaults();
    void saveColorsToDefaults() const;
    static void setPreferedColorForKey(const std::optional<CTColor> &color, const QString &key);
    // The stored colour under the key: the default when none is stored (or
    // it is not text), none when the text is malformed.
    static std::optional<CTColor> preferedColorForDefaultColor(const QString &key, const CTColor &defaultColor);
    static std::optional<CTColor> preferedColor(ColorRole role);
    static QString preferenceKeyForRole(ColorRole role);
    static CTColor defaultColorForRole(ColorRole role);

    // The stored layout: present only for a custom box layout.
    const std::optional<ChannelBoxes> &channelBoxes() const { return m_channelBoxes; }
    void setChannelBoxes(const std::optional<ChannelBoxes> &boxes) { m_channelBoxes = boxes; }
    double channelBoxesHeight() const { return m_channelBoxesHeight; }
    void setChannelBoxesHeight(double height) { m_channelBoxesHeight = height; }
    // Copies of the stored boxes with their channels moved for a channel
    // inserted at or deleted from the number; the deleted channel's boxes
    // are left out. None without a stored layout.
    std::optional<ChannelBoxes> channelBoxesRenumbered(qint64 number, bool inserted) const;
    const std::optional<Annotations> &annotations() const { return m_annotations; }
    void setAnnotations(const std::optional<Annotations> &annotations) { m_annotations = annotations; }

    // Gives every stored box the view to draw in.
    void initChannelBoxesView(QZCueView *view);
    // Fits the stored layout into a view of that size; a view too small to
    // give a positive zoom (or none) leaves the zoom as it is.
    void autoZoomInView(const std::optional<QSizeF> &viewSize);
    // 16, or the highest annotation location (not below 0) plus 16.
    double maxAnnotationsHeight() const;
    // The first label in list order that answers for the point.
    std::optional<QString> annotationTextAtPoint(const QPointF &point, const QZLabelTextAttributes &attributes,
                                                 bool &isCommand) const;
    void clearCustomColors();

private:
    void readXML(const CTXMLObject &xml);

    qint64 m_channelDisplayMode = 0;
    qint64 m_levelDisplayMode = kPercentLevels;
    double m_zoom = 1.0;
    QString m_name;
    Colors m_colors;
    std::optional<ChannelBoxes> m_channelBoxes;
    std::optional<Annotations> m_annotations;
    double m_channelBoxesHeight = 0;
    bool m_liveModePreview = false;
    bool m_wideChannels = false;
    bool m_displayChannelColors = false;
    bool m_disableCueListProgress = false;
    bool m_dimStaticOutChannels = false;
};

} // namespace tessaline
