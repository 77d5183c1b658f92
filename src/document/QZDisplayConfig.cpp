/*
 * Holds the settings, colours, channel boxes and annotations of a channel display, and moves them
 * between preferences, XML and copies. A new configuration starts from the user's preferences, and
 * reading XML then overwrites what the XML supplies, so that order matters. Colours sit in an
 * array indexed by role, and one table ties each index to its XML element, preference key and
 * default. Boxes and annotations are optional lists of shared pointers that may hold nulls, so
 * loops over them check each item first.
 */
#include "document/QZDisplayConfig.h"

#include "cues/ChannelListRenumbering.h"
#include "patch/QZColorEntry.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

struct ColorRoleInfo
{
    const char *element;
    const char *preferenceKey;
    CTColor defaultColor;
};

CTColor rgb(double red, double green, double blue)
{
    return CTColor::colorWithCalibratedRed(red, green, blue);
}

// Per role, in the order the XML writes them: element, preference key, default.
const std::array<ColorRoleInfo, QZDisplayConfig::kColorRoleCount> &roleTable()
{
    // The position in this table is the role's number, so entries must keep the order of
    // ColorRole; a swap would attach colours to the wrong element and preference key.
    static const std::array<ColorRoleInfo, QZDisplayConfig::kColorRoleCount> table{{
        {"dcl", "color4background", rgb(0, 0, 0)},
        {"ldcl", "color4livebkgnd", rgb(0, 0, 0)},
        {"cdcl", "color4chan_disp", rgb(0, 1, 0)},
        {"ucdcl", "color4unchan_disp", rgb(1.0 / 3, 1.0 / 3, 1.0 / 3)},
        {"hccl", "color4chan_hilite", rgb(1, 1, 1)},
        {"uhccl", "color4unchan_hilite", rgb(2.0 / 3, 2.0 / 3, 2.0 / 3)},
        {"sccl", "color4static_disp", rgb(0, 1, 0)},
        {"usccl", "color4unstatic_disp", rgb(0, 1, 0)},
        {"iccl", "color4up_disp", rgb(0, 0, 1)},
        {"uiccl", "color4unup_disp", rgb(0, 0, 1)},
        {"dccl", "color4down_disp", rgb(0.5, 0, 0.5)},
        {"udccl", "color4undown_disp", rgb(0.5, 0, 0.5)},
        {"gphcl", "color4graphic_disp", rgb(1.0 / 3, 1.0 / 3, 1.0 / 3)},
        {"lblcl", "color4label_disp", rgb(1.0 / 3, 1.0 / 3, 1.0 / 3)},
    }};
    return table;
}

const ColorRoleInfo &info(QZDisplayConfig::ColorRole role)
{
    return roleTable()[std::size_t(role)];
}

const QString kName = QStringLiteral("name");
const QString kUntitled = QStringLiteral("untitled");
const QString kChannelBoxes = QStringLiteral("chan_boxes");
const QString kChannelBox = QStringLiteral("cb");
const QString kChannelBoxesHeight = QStringLiteral("chan_box_ht");

bool wideChannelsPreference()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(WideChannelDisplayKey));
}

// A copy of each item (a missing one stays missing), so that the copies share nothing.
template <typename Items>
Items copiesOf(const Items &items)
{
    Items copies;
    copies.reserve(items.size());
    for (const auto &item : items)
        copies.append(item ? item->copy() : nullptr);
    return copies;
}

} // namespace

QZDisplayConfig::QZDisplayConfig() : m_name(kUntitled), m_wideChannels(wideChannelsPreference())
{
    loadColorsFromDefaults();
}

// The default constructor runs first, so elements absent from the XML keep the values it set,
// apart from the two colour fallbacks in readXML.
QZDisplayConfig::QZDisplayConfig(const CTXMLObject &xml) : QZDisplayConfig()
{
    readXML(xml);
}

QZDisplayConfig::Ptr QZDisplayConfig::copy() const
{
    auto config = displayConfig();
    copySettingsTo(*config);
    // The height and the annotations are copied only together with boxes; without boxes the copy
    // keeps what displayConfig gave it.
    if (m_channelBoxes) {
        config->m_channelBoxes = copiesOf(*m_channelBoxes);
        config->m_channelBoxesHeight = m_channelBoxesHeight;
        if (m_annotations)
            config->m_annotations = copiesOf(*m_annotations);
    }
    return config;
}

// Overwrites everything but the boxes, their height and the annotations. A new setting has to be
// added here or copies will lose it.
void QZDisplayConfig::copySettingsTo(QZDisplayConfig &other) const
{
    other.m_liveModePreview = m_liveModePreview;
    other.m_wideChannels = m_wideChannels;
    other.m_channelDisplayMode = m_channelDisplayMode;
    other.m_levelDisplayMode = m_levelDisplayMode;
    other.m_displayChannelColors = m_displayChannelColors;
    other.m_disableCueListProgress = m_disableCueListProgress;
    other.m_dimStaticOutChannels = m_dimStaticOutChannels;
    other.m_zoom = m_zoom;
    other.m_name = m_name;
    other.m_colors = m_colors;
}

// Builds a new list from copies and leaves this configuration's own boxes alone, so the caller
// decides what to do with the result. Gives nullopt when there is no list, but an empty list when
// every box was dropped.
std::optional<QZDisplayConfig::ChannelBoxes> QZDisplayConfig::channelBoxesRenumbered(qint64 number,
                                                                                  bool inserted) const
{
    if (!m_channelBoxes)
        return std::nullopt;
    ChannelBoxes boxes;
    for (const auto &box : *m_channelBoxes) {
        // An empty slot, or a box of no channel, stays where it is.
        if (!box || box->channel() < 1) {
            boxes.append(box ? box->copy() : box);
            continue;
        }
        const qint64 channel = channelNumberRenumbered(box->channel(), number, inserted);
        // A new number of 0 drops the box, and the ones after it move up a place in the list.
        if (channel == 0)
            continue;
        auto moved = box->copy();
        moved->setChannel(channel);
        boxes.append(moved);
    }
    return boxes;
}

CTXMLObject::Ptr QZDisplayConfig::xmlobject() const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(DisplayConfigElement));
    xml->addChildWithIdentIntData(QStringLiteral("lvm"), int(m_levelDisplayMode));
    xml->addChildWithIdentIntData(QStringLiteral("chm"), int(m_channelDisplayMode));
    xml->addChildWithIdentFloatData(QStringLiteral("z"), float(m_zoom));
    xml->addChildWithIdentBoolData(QStringLiteral("lpv"), m_liveModePreview);
    xml->addChildWithIdentBoolData(QStringLiteral("dcclrs"), m_displayChannelColors);
    xml->addChildWithIdentBoolData(QStringLiteral("dqlprog"), m_disableCueListProgress);
    xml->addChildWithIdentIfTrueBOOLData(QStringLiteral("dmScOt"), m_dimStaticOutChannels);
    xml->addChildWithIdentBoolData(QStringLiteral("wch"), m_wideChannels);
    xml->addChildWithIdentData(kName, m_name.isNull() ? QStringLiteral("") : m_name);
    for (int role = 0; role < kColorRoleCount; ++role)
        xml->addChildWithIdentData(QString::fromLatin1(roleTable()[role].element),
                                   QZColorEntry::stringWithColor(m_colors[role]));
    if (m_channelBoxes) {
        auto boxes = xml->addChildWithIdent(kChannelBoxes);
        // Empty slots get a placeholder element, since skipping one would shift the boxes after
        // it. Missing annotations below are simply left out.
        for (const auto &box : *m_channelBoxes)
            boxes->adoptChild(box ? box->xmlobject() : QZChannelBox::emptyXMLObject());
        xml->addChildWithIdentFloatData(kChannelBoxesHeight, float(m_channelBoxesHeight));
        if (m_annotations) {
            auto graphics = xml->addChildWithIdent(QString::fromLatin1(DisplayGraphicsElement));
            for (const auto &annotation : *m_annotations)
                if (annotation)
                    graphics->adoptChild(annotation->xmlobject());
        }
    }
    return xml;
}

void QZDisplayConfig::readXML(const CTXMLObject &xml)
{
    const auto child = [&xml](const QString &name) { return xml.oneChildWithIdent(name); };
    // An absent element leaves the field as it was; a present one sets it true for exactly "y" and
    // false for anything else.
    const auto flag = [&](const char *name, bool &field) {
        if (const auto element = child(QString::fromLatin1(name)))
            field = element->data() == QLatin1String("y");
    };
    if (const auto element = child(QStringLiteral("lvm")))
        m_levelDisplayMode = element->intData();
    if (const auto element = child(QStringLiteral("chm")))
        m_channelDisplayMode = element->intData();
    if (const auto element = child(QStringLiteral("z")))
        m_zoom = element->floatData();
    flag("lpv", m_liveModePreview);
    flag("dcclrs", m_displayChannelColors);
    flag("dqlprog", m_disableCueListProgress);
    flag("dmScOt", m_dimStaticOutChannels);
    flag("wch", m_wideChannels);
    if (const auto element = child(kName))
        m_name = element->data().isNull() ? QStringLiteral("") : element->data();

    // A colour that is absent or does not parse keeps the one already loaded, except for graphics
    // and labels, which take over another role's colour. That role has to come earlier in the
    // loop, or its value from before this read would be used.
    for (int role = 0; role < kColorRoleCount; ++role) {
        std::optional<CTColor> read;
        if (const auto element = child(QString::fromLatin1(roleTable()[role].element)))
            read = QZColorEntry::colorWithString(element->data());
        if (read)
            m_colors[role] = read;
        else if (ColorRole(role) == ColorRole::GraphicDisplay)
            m_colors[role] = color(ColorRole::UnpatchedChannelDisplay);
        else if (ColorRole(role) == ColorRole::LabelDisplay)
            m_colors[role] = color(ColorRole::StaticLevelDisplay);
    }

    if (const auto boxes = child(kChannelBoxes)) {
        ChannelBoxes read;
        for (const auto &box : boxes->allChildrenWithIdent(kChannelBox))
            read.append(std::make_shared<QZChannelBox>(*box));
        if (!read.isEmpty())
            m_channelBoxes = std::move(read);
        if (const auto height = child(kChannelBoxesHeight))
            m_channelBoxesHeight = height->floatData();
    }
    if (const auto graphics = child(QString::fromLatin1(DisplayGraphicsElement))) {
        Annotations read;
        for (const auto &element : graphics->allChildrenWithIdent(QString::fromLatin1(DisplayAnnotationElement)))
            if (auto annotation = QZDisplayAnnotation::displayAnnotationWithXMLObject(*element))
                read.append(std::move(annotation));
        if (!read.isEmpty())
            m_annotations = std::move(read);
    }
    // Done last because it needs the annotations just read. The height never falls below the
    // highest annotation plus the margin: with annotations up to y 300, a stored 200 becomes 300
    // plus kAnnotationsMargin. NaN is tested apart because std::max returns its first argument
    // when that is NaN.
    const double least = maxAnnotationsHeight();
    m_channelBoxesHeight = std::isnan(m_channelBoxesHeight) ? least : std::max(m_channelBoxesHeight, least);
}

// The flag is a bit mask, and other bits are untouched: with mode 5 and flag 4, off gives 1, and
// on then gives 5 again.
void QZDisplayConfig::setChannelDisplayFlagTo(qint64 flag, bool on)
{
    if (on)
        m_channelDisplayMode |= flag;
    else
        m_channelDisplayMode &= ~flag;
}

bool QZDisplayConfig::isShadowedWhenDrawn(ColorRole role)
{
    return role == ColorRole::UnpatchedStaticLevelDisplay || role == ColorRole::UnpatchedIncreasedLevelDisplay ||
           role == ColorRole::UnpatchedDecreasedLevelDisplay;
}

// The stored colour stays undimmed and the shadow is applied on each call, so saving and reloading
// does not darken it. An unset colour stays unset.
std::optional<CTColor> QZDisplayConfig::drawingColor(ColorRole role) const
{
    const std::optional<CTColor> &stored = color(role);
    if (!stored || !isShadowedWhenDrawn(role))
        return stored;
    return shadowWithLevel(*stored, kUnpatchedShadowLevel);
}

CTColor QZDisplayConfig::shadowWithLevel(const CTColor &color, double level)
{
    const CTColor rgbColor = color.isRGB() ? color : color.colorUsingColorSpace(CTColor::Space::CalibratedRGB);
    const double keep = 1.0 - level;
    return CTColor::colorWithRGB(rgbColor.colorSpace(), rgbColor.redComponent() * keep,
                                 rgbColor.greenComponent() * keep, rgbColor.blueComponent() * keep,
                                 rgbColor.alphaComponent());
}

void QZDisplayConfig::loadColorsFromDefaults()
{
    for (int role = 0; role < kColorRoleCount; ++role)
        m_colors[role] = preferedColor(ColorRole(role));
}

// Writes under the same keys loadColorsFromDefaults reads, so configurations created afterwards
// start with these colours; existing ones do not change.
void QZDisplayConfig::saveColorsToDefaults() const
{
    for (int role = 0; role < kColorRoleCount; ++role)
        setPreferedColorForKey(m_colors[role], preferenceKeyForRole(ColorRole(role)));
}

void QZDisplayConfig::setPreferedColorForKey(const std::optional<CTColor> &color, const QString &key)
{
    CTUserDefaults::standardUserDefaults().setObjectForKey(QZColorEntry::stringWithColor(color), key);
}

std::optional<CTColor> QZDisplayConfig::preferedColorForDefaultColor(const QString &key, const CTColor &defaultColor)
{
    const QVariant stored = CTUserDefaults::standardUserDefaults().objectForKey(key);
    // Colours archived by older versions are binary data: treated as absent.
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return defaultColor;
    return QZColorEntry::colorWithString(stored.toString());
}

std::optional<CTColor> QZDisplayConfig::preferedColor(ColorRole role)
{
    return preferedColorForDefaultColor(preferenceKeyForRole(role), defaultColorForRole(role));
}

QString QZDisplayConfig::preferenceKeyForRole(ColorRole role)
{
    return QString::fromLatin1(info(role).preferenceKey);
}

CTColor QZDisplayConfig::defaultColorForRole(ColorRole role)
{
    return info(role).defaultColor;
}

// Reaches only the boxes in the list at the time of the call, so it must run after readXML has
// built them.
void QZDisplayConfig::initChannelBoxesView(QZCueView *view)
{
    if (!m_channelBoxes)
        return;
    for (const auto &box : *m_channelBoxes)
        if (box)
            box->setView(view);
}

// Picks the largest zoom at which the content fits both ways, with 10 units of the view held back
// in each direction. For a view of 810 by 310, content reaching x 400 and a height of 200, across
// is 800 / 400 = 2 and down is 300 / 200 = 1.5, so the zoom becomes 1.5. With nothing to the right
// of 0 the zoom is left alone.
void QZDisplayConfig::autoZoomInView(const std::optional<QSizeF> &viewSize)
{
    float right = 0;
    if (m_channelBoxes)
        for (const auto &box : *m_channelBoxes)
            if (box)
                right = std::max(right, float(box->frame().x() + box->frame().width()));
    if (m_annotations)
        for (const auto &annotation : *m_annotations)
            if (annotation)
                right = std::max(right, float(annotation->maxX()));
    if (!(right > 0))
        return;
    const QSizeF size = viewSize.value_or(QSizeF(0, 0));
    const float across = float(size.width() - 10) / right;
    const float down = float(size.height() - 10) / float(m_channelBoxesHeight);
    // std::min returns its first argument when either one is NaN, so a NaN across has to be
    // replaced by hand, while a NaN down is already ignored.
    const float zoom = std::isnan(across) ? down : std::min(across, down);
    // A view smaller than the margin (or none) would turn the layout over.
    if (zoom > 0 && std::isfinite(zoom))
        m_zoom = zoom;
}

// Only the location's y counts, not the extent of a label's text. The search starts at 0, so
// annotations below that cannot bring the result under the margin.
double QZDisplayConfig::maxAnnotationsHeight() const
{
    if (!m_annotations || m_annotations->isEmpty())
        return kAnnotationsMargin;
    double highest = 0;
    for (const auto &annotation : *m_annotations)
        if (annotation)
            highest = std::max(highest, annotation->location().y());
    return highest + kAnnotationsMargin;
}

// The first annotation in list order with non-empty text wins, so where two overlap the earlier
// one answers. Without a list, isCommand is not touched.
std::optional<QString> QZDisplayConfig::annotationTextAtPoint(const QPointF &point,
                                                              const QZLabelTextAttributes &attributes,
                                                              bool &isCommand) const
{
    if (!m_annotations)
        return std::nullopt;
    for (const auto &annotation : *m_annotations) {
        if (!annotation)
            continue;
        auto text = annotation->annotationTextAtPoint(point, attributes, isCommand);
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

// Changes the annotations in place; the role colours in m_colors stay, and copies made earlier
// hold their own annotations.
void QZDisplayConfig::clearCustomColors()
{
    if (!m_annotations)
        return;
    for (const auto &annotation : *m_annotations)
        if (annotation)
            annotation->clearCustomColors();
}

} // namespace tessaline
