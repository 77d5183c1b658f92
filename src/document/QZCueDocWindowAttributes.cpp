#include "document/QZCueDocWindowAttributes.h"

#include "document/QZCueDocWindowAttributesOwner.h"
#include "document/QZLiveScenes.h"
#include "foundation/CTBase64Codec.h"
#include "platform/CTUserDefaults.h"

#include <QCborMap>
#include <QCborValue>

namespace tessaline {

namespace {

const QString kSplitPositionKey = QStringLiteral("wsplit_position");

double floatOf(const CTXMLObject &element, const char *name)
{
    const auto child = element.oneChildWithIdent(QString::fromLatin1(name));
    return child ? double(child->floatData()) : 0.0;
}

bool has(const CTXMLObject &element, const char *name)
{
    return element.oneChildWithIdent(QString::fromLatin1(name)) != nullptr;
}

void addFloat(CTXMLObject &element, const char *name, double value)
{
    element.addChildWithIdentFloatData(QString::fromLatin1(name), float(value));
}

// Reads the four frame values only when all four are there.
std::optional<QRectF> frameOf(const CTXMLObject &element)
{
    if (!has(element, "wframe_x") || !has(element, "wframe_y") || !has(element, "wframe_w") ||
        !has(element, "wframe_h"))
        return std::nullopt;
    return QRectF(floatOf(element, "wframe_x"), floatOf(element, "wframe_y"), floatOf(element, "wframe_w"),
                  floatOf(element, "wframe_h"));
}

QString archivedToolbarText(const std::optional<QVariantMap> &dict)
{
    const QCborMap map = QCborMap::fromVariantMap(dict.value_or(QVariantMap()));
    return CTBase64Codec::encodeDataAsBase64(QCborValue(map).toCbor());
}

} // namespace

QZCueDocWindowAttributes::QZCueDocWindowAttributes(QZCueDocWindowAttributesOwner *owner)
    : m_scenes(std::make_unique<QZLiveScenes>(owner)), m_owner(owner)
{
}

QZCueDocWindowAttributes::~QZCueDocWindowAttributes() = default;

CTUndoManager *QZCueDocWindowAttributes::undoManager() const
{
    return m_owner ? &m_owner->undoManager() : nullptr;
}

double QZCueDocWindowAttributes::mainWindowSplitPosition() const
{
    if (m_splitpos >= 0)
        return m_splitpos;
    return CTUserDefaults::standardUserDefaults().floatForKey(kSplitPositionKey);
}

void QZCueDocWindowAttributes::setToolbarConfigurationDictionary(std::optional<QVariantMap> dict)
{
    m_toolbarDict = std::move(dict);
    m_toolbarDictText = QString();
}

void QZCueDocWindowAttributes::takeValuesFrom(QZCueDocWindowAttributes &other)
{
    if (&other == this)
        return;
    QZCueDocWindowAttributesOwner *owner = m_owner;
    auto scenes = std::move(m_scenes);
    *this = std::move(other);
    scenes->setScenes(m_scenes->scenes());
    other.m_scenes = std::move(m_scenes);
    m_scenes = std::move(scenes);
    m_owner = owner;
}

void QZCueDocWindowAttributes::setLiveScenes(std::unique_ptr<QZLiveScenes> scenes)
{
    if (scenes)
        m_scenes = std::move(scenes);
}

CTXMLObject::Ptr QZCueDocWindowAttributes::xmlobjectWithCueDocument()
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const QZDocumentWindowState *window = m_owner ? m_owner->windowState() : nullptr;
    // With no window the values stored (read from the file) are written back.
    if (window) {
        m_wframe = window->mainWindowFrame();
        m_splitpos = window->positionForMainSplitViewDivider();
        m_liveControlsHidden = window->hidingLiveControls();
        m_dzoom = window->displayZoom();
        setToolbarConfigurationDictionary(window->toolbarConfigurationDictionary());
        defaults.setDoubleForKey(m_wframe.x(), QStringLiteral("wframe_x"));
        defaults.setDoubleForKey(m_wframe.y(), QStringLiteral("wframe_y"));
        defaults.setDoubleForKey(m_wframe.width(), QStringLiteral("wframe_w"));
        defaults.setDoubleForKey(m_wframe.height(), QStringLiteral("wframe_h"));
    }

    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    if (m_liveWindowSceneMode) {
        addFloat(*element, "wsplit_position", defaults.floatForKey(kSplitPositionKey));
    } else {
        addFloat(*element, "wsplit_position", m_splitpos);
        if (window)
            defaults.setFloatForKey(float(m_splitpos), kSplitPositionKey);
    }
    if (m_liveControlsHidden)
        element->addChildWithIdentBoolData(QStringLiteral("hide_live_controls"), true);
    addFloat(*element, "wframe_x", m_wframe.x());
    addFloat(*element, "wframe_y", m_wframe.y());
    addFloat(*element, "wframe_w", m_wframe.width());
    addFloat(*element, "wframe_h", m_wframe.height());
    addFloat(*element, "dzoom", m_dzoom);
    element->addChildWithIdentData(QStringLiteral("toolbar_dict"),
                                   m_toolbarDictText.isNull() ? archivedToolbarText(m_toolbarDict) : m_toolbarDictText);
    if (m_effectswindowpt.x() != kUnset) {
        addFloat(*element, "effectswindow_x", m_effectswindowpt.x());
        addFloat(*element, "effectswindow_y", m_effectswindowpt.y());
    }
    if (m_effectswindowsz.width() != kUnset) {
        addFloat(*element, "effectswindow_w", m_effectswindowsz.width());
        addFloat(*element, "effectswindow_h", m_effectswindowsz.height());
    }
    if (m_sequenceswindowpt.x() != kUnset) {
        addFloat(*element, "sequenceswindow_x", m_sequenceswindowpt.x());
        addFloat(*element, "sequenceswindow_y", m_sequenceswindowpt.y());
    }
    if (m_cuesheetframe.x() != kUnset) {
        addFloat(*element, "qsheetwindow_x", m_cuesheetframe.x());
        addFloat(*element, "qsheetwindow_y", m_cuesheetframe.y());
        addFloat(*element, "qsheetwindow_w", m_cuesheetframe.width());
        addFloat(*element, "qsheetwindow_h", m_cuesheetframe.height());
    }
    if (m_cuesheetWhenColumnWidth > 0)
        addFloat(*element, "qsheetcolwidth_when", m_cuesheetWhenColumnWidth);
    if (m_cuesheetWhatColumnWidth > 0)
        addFloat(*element, "qsheetcolwidth_what", m_cuesheetWhatColumnWidth);
    if (m_tracksheetframe.x() != kUnset) {
        addFloat(*element, "tksheetwindow_x", m_tracksheetframe.x());
        addFloat(*element, "tksheetwindow_y", m_tracksheetframe.y());
        addFloat(*element, "tksheetwindow_w", m_tracksheetframe.width());
        addFloat(*element, "tksheetwindow_h", m_tracksheetframe.height());
    }
    element->addChildWithIdentIntegerData(QStringLiteral("tksheetwindow_lc"), m_tracksheetleft);
    element->addChildWithIdentIntegerData(QStringLiteral("window_flags"),
                                          window ? window->windowFlags() : m_restoreWindowFlags);
    if (m_liveWindowSceneMode)
        element->addChildWithIdentBoolData(QStringLiteral("live_scenes_mode"), true);
    bool toolbarShown;
    if (m_liveWindowSceneMode)
        toolbarShown = m_toolbar_visible == 1 || m_toolbar_visible == 0;
    else
        toolbarShown = window ? window->toolbarIsVisible() : m_toolbar_visible != -1;
    element->addChildWithIdentBoolData(QStringLiteral("toolbar_visible"), toolbarShown);
    element->adoptChild(m_scenes->xmlobject());
    return element;
}

void QZCueDocWindowAttributes::setupWithOlderXMLObject(const CTXMLObject &root)
{
    if (const auto frame = frameOf(root))
        m_wframe = *frame;
    if (has(root, "dzoom"))
        m_dzoom = floatOf(root, "dzoom");
}

void QZCueDocWindowAttributes::setupWithXMLObject(const CTXMLObject &root)
{
    const auto attributes = root.oneChildWithIdent(QString::fromLatin1(kElement));
    if (!attributes) {
        setupWithOlderXMLObject(root);
        return;
    }
    const CTXMLObject &e = *attributes;
    if (const auto frame = frameOf(e))
        m_wframe = *frame;
    if (has(e, "wsplit_position"))
        m_splitpos = floatOf(e, "wsplit_position");
    if (const auto hide = e.oneChildWithIdent(QStringLiteral("hide_live_controls")))
        setLiveControlsHidden(hide->boolData());
    if (has(e, "dzoom"))
        m_dzoom = floatOf(e, "dzoom");
    if (has(e, "effectswindow_x"))
        m_effectswindowpt = QPointF(floatOf(e, "effectswindow_x"), floatOf(e, "effectswindow_y"));
    if (has(e, "effectswindow_w"))
        m_effectswindowsz = QSizeF(floatOf(e, "effectswindow_w"), floatOf(e, "effectswindow_h"));
    if (has(e, "sequenceswindow_x"))
        m_sequenceswindowpt = QPointF(floatOf(e, "sequenceswindow_x"), floatOf(e, "sequenceswindow_y"));
    if (has(e, "qsheetwindow_x"))
        m_cuesheetframe = QRectF(floatOf(e, "qsheetwindow_x"), floatOf(e, "qsheetwindow_y"),
                                 floatOf(e, "qsheetwindow_w"), floatOf(e, "qsheetwindow_h"));
    if (has(e, "qsheetcolwidth_when"))
        m_cuesheetWhenColumnWidth = floatOf(e, "qsheetcolwidth_when");
    if (has(e, "qsheetcolwidth_what"))
        m_cuesheetWhatColumnWidth = floatOf(e, "qsheetcolwidth_what");
    if (has(e, "tksheetwindow_x"))
        m_tracksheetframe = QRectF(floatOf(e, "tksheetwindow_x"), floatOf(e, "tksheetwindow_y"),
                                   floatOf(e, "tksheetwindow_w"), floatOf(e, "tksheetwindow_h"));
    if (const auto left = e.oneChildWithIdent(QStringLiteral("tksheetwindow_lc")))
        m_tracksheetleft = left->integerData();
    if (const auto dict = e.oneChildWithIdent(QStringLiteral("toolbar_dict"))) {
        m_toolbarDict.reset();
        const auto bytes = CTBase64Codec::decodeBase64String(dict->data());
        const QCborValue value = bytes ? QCborValue::fromCbor(*bytes) : QCborValue();
        if (value.isMap())
            m_toolbarDict = value.toMap().toVariantMap();
        else
            qWarning("doc window attrs scerr %s", "the toolbar configuration is not a dictionary archive");
        // Kept as read, so a show saved without windows writes it back unchanged.
        m_toolbarDictText = dict->data().isNull() ? QStringLiteral("") : dict->data();
    }
    if (const auto visible = e.oneChildWithIdent(QStringLiteral("toolbar_visible")))
        setToolbarVisible(visible->boolData());
    if (const auto flags = e.oneChildWithIdent(QStringLiteral("window_flags")))
        m_restoreWindowFlags = flags->integerData();
    if (const auto sceneMode = e.oneChildWithIdent(QStringLiteral("live_scenes_mode")); sceneMode && sceneMode->boolData())
        m_liveWindowSceneMode = true;
    if (const auto scenes = e.oneChildWithIdent(QString::fromLatin1(QZLiveScenes::kElement)))
        m_scenes->setupWithXMLObject(*scenes);
}

} // namespace tessaline
