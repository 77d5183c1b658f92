/*
 * Turns the stored window layout into one XML element and back. A write first pulls the open
 * window's state over the members and then emits them; with no window the members go out as they
 * stand. A read overwrites only the members whose children are present, so defaults survive a show
 * that lacks them. The split position has a second home in the user defaults, which answers when
 * the show stores none and is what scene mode writes. The live scenes are a child object that
 * writes and reads its own element inside this one.
 */
#include "document/QZCueDocWindowAttributes.h"

#include "document/QZCueDocWindowAttributesOwner.h"
#include "document/QZLiveScenes.h"
#include "foundation/CTBase64Codec.h"
#include "foundation/QZBesideAnotherConsole.h"
#include "platform/CTUserDefaults.h"

#include <QCborMap>
#include <QCborValue>

namespace tessaline {

namespace {

const QString kSplitPositionKey = QStringLiteral("wsplit_position");

// A missing child reads as 0.0, the same as a stored zero, so callers that must keep a default
// test has() first.
double floatOf(const CTXMLObject &element, const QString &name)
{
    const auto child = element.oneChildWithIdent(name);
    return child ? double(child->floatData()) : 0.0;
}

bool has(const CTXMLObject &element, const QString &name)
{
    return element.oneChildWithIdent(name) != nullptr;
}

void addFloat(CTXMLObject &element, const QString &name, double value)
{
    element.addChildWithIdentFloatData(name, float(value));
}

// A window's place is stored as "<prefix>_x" and "<prefix>_y", its size as
// "<prefix>_w" and "<prefix>_h".
QString key(const char *prefix, const char *axis)
{
    return QString::fromLatin1(prefix) + QLatin1Char('_') + QLatin1String(axis);
}

void addPoint(CTXMLObject &element, const char *prefix, const QPointF &point)
{
    addFloat(element, key(prefix, "x"), point.x());
    addFloat(element, key(prefix, "y"), point.y());
}

void addSize(CTXMLObject &element, const char *prefix, const QSizeF &size)
{
    addFloat(element, key(prefix, "w"), size.width());
    addFloat(element, key(prefix, "h"), size.height());
}

void addFrame(CTXMLObject &element, const char *prefix, const QRectF &frame)
{
    addPoint(element, prefix, frame.topLeft());
    addSize(element, prefix, frame.size());
}

QPointF pointOf(const CTXMLObject &element, const char *prefix)
{
    return QPointF(floatOf(element, key(prefix, "x")), floatOf(element, key(prefix, "y")));
}

QSizeF sizeOf(const CTXMLObject &element, const char *prefix)
{
    return QSizeF(floatOf(element, key(prefix, "w")), floatOf(element, key(prefix, "h")));
}

QRectF frameOf(const CTXMLObject &element, const char *prefix)
{
    return QRectF(pointOf(element, prefix), sizeOf(element, prefix));
}

// The main window's frame, only when all four values are there.
std::optional<QRectF> mainFrameOf(const CTXMLObject &element)
{
    // One missing value, say wframe_h, rejects the whole frame: floatOf would read it as 0 and
    // give the window no height.
    for (const char *axis : {"x", "y", "w", "h"})
        if (!has(element, key("wframe", axis)))
            return std::nullopt;
    return frameOf(element, "wframe");
}

// No dictionary is archived as an empty CBOR map, not as empty text, so the next read still finds
// a map and does not warn.
QString archivedToolbarText(const std::optional<QVariantMap> &dict)
{
    const QCborMap map = QCborMap::fromVariantMap(dict.value_or(QVariantMap()));
    return CTBase64Codec::encodeDataAsBase64(QCborValue(map).toCbor());
}

} // namespace

// The scenes take the owner from the parameter: m_scenes is declared before m_owner and so is
// initialised first.
QZCueDocWindowAttributes::QZCueDocWindowAttributes(QZCueDocWindowAttributesOwner *owner)
    : m_scenes(std::make_unique<QZLiveScenes>(owner)), m_owner(owner)
{
}

// Defined here because the header only forward-declares QZLiveScenes, and unique_ptr needs the
// complete type to delete it.
QZCueDocWindowAttributes::~QZCueDocWindowAttributes() = default;

CTUndoManager *QZCueDocWindowAttributes::undoManager() const
{
    return m_owner ? &m_owner->undoManager() : nullptr;
}

double QZCueDocWindowAttributes::mainWindowSplitPosition() const
{
    // Zero counts as a stored position; the initial -1 means none, and the preference answers
    // instead.
    if (m_splitpos >= 0)
        return m_splitpos;
    return CTUserDefaults::standardUserDefaults().floatForKey(kSplitPositionKey);
}

void QZCueDocWindowAttributes::setToolbarConfigurationDictionary(std::optional<QVariantMap> dict)
{
    m_toolbarDict = std::move(dict);
    // A null text makes the next write archive the new dictionary; left in place, the old text
    // would be written instead.
    m_toolbarDictText = QString();
}

void QZCueDocWindowAttributes::takeValuesFrom(QZCueDocWindowAttributes &other)
{
    // With the same object on both sides, m_scenes would already be empty when it is dereferenced
    // below.
    if (&other == this)
        return;
    QZCueDocWindowAttributesOwner *owner = m_owner;
    // Set aside before the move assignment, which replaces m_scenes and would destroy the object
    // that scenes() has handed out.
    auto scenes = std::move(m_scenes);
    *this = std::move(other);
    // Only the list's contents are taken over; the other object then gets its own scenes object
    // back, so m_scenes is null in neither.
    scenes->setScenes(m_scenes->scenes());
    other.m_scenes = std::move(m_scenes);
    m_scenes = std::move(scenes);
    // The move assignment also copied the other's owner pointer; without this, undoManager() would
    // answer for the other show.
    m_owner = owner;
}

void QZCueDocWindowAttributes::setLiveScenes(std::unique_ptr<QZLiveScenes> scenes)
{
    // Null is ignored, since scenes() dereferences m_scenes without a check.
    if (scenes)
        m_scenes = std::move(scenes);
}

void QZCueDocWindowAttributes::storePreferredSplitPosition(double position)
{
    if (!QZBesideAnotherConsole::isBeside())
        CTUserDefaults::standardUserDefaults().setFloatForKey(float(position), kSplitPositionKey);
}

CTXMLObject::Ptr QZCueDocWindowAttributes::xmlobjectWithCueDocument()
{
    const bool keepInPreferences = !QZBesideAnotherConsole::isBeside();
    auto &defaults = CTUserDefaults::standardUserDefaults();
    const QZDocumentWindowState *window = m_owner ? m_owner->windowState() : nullptr;
    // With no window the values stored (read from the file) are written back.
    if (window) {
        // What the window reports stays in the members for a later write with no window. The
        // window flags and toolbar visibility are not kept this way: they go straight into the
        // element further down.
        m_wframe = window->mainWindowFrame();
        m_splitpos = window->positionForMainSplitViewDivider();
        m_liveControlsHidden = window->hidingLiveControls();
        m_dzoom = window->displayZoom();
        setToolbarConfigurationDictionary(window->toolbarConfigurationDictionary());
    }
    // The window check keeps a show that is merely read and saved from putting its stored frame
    // into the preferences.
    if (window && keepInPreferences) {
        defaults.setDoubleForKey(m_wframe.x(), QStringLiteral("wframe_x"));
        defaults.setDoubleForKey(m_wframe.y(), QStringLiteral("wframe_y"));
        defaults.setDoubleForKey(m_wframe.width(), QStringLiteral("wframe_w"));
        defaults.setDoubleForKey(m_wframe.height(), QStringLiteral("wframe_h"));
    }

    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    if (m_liveWindowSceneMode) {
        // In scene mode the file gets the preference's position, and m_splitpos reaches neither
        // the file nor the preference.
        addFloat(*element, "wsplit_position", defaults.floatForKey(kSplitPositionKey));
    } else {
        addFloat(*element, "wsplit_position", m_splitpos);
        if (window)
            storePreferredSplitPosition(m_splitpos);
    }
    // Written only when true; a fresh object that finds no such child keeps its default, false.
    if (m_liveControlsHidden)
        element->addChildWithIdentBoolData(QStringLiteral("hide_live_controls"), true);
    addFrame(*element, "wframe", m_wframe);
    addFloat(*element, "dzoom", m_dzoom);
    // The test is for null, not empty: text that was read as empty is held as a non-null empty
    // string and goes back empty, while null means the dictionary has to be archived.
    element->addChildWithIdentData(QStringLiteral("toolbar_dict"),
                                   m_toolbarDictText.isNull() ? archivedToolbarText(m_toolbarDict) : m_toolbarDictText);
    // One coordinate stands for the whole: an x still at -111 leaves the point out, and a later
    // read keeps the default. Place and size of this window are tested apart, so either can be
    // stored alone.
    if (m_effectswindowpt.x() != kUnset)
        addPoint(*element, "effectswindow", m_effectswindowpt);
    if (m_effectswindowsz.width() != kUnset)
        addSize(*element, "effectswindow", m_effectswindowsz);
    if (m_sequenceswindowpt.x() != kUnset)
        addPoint(*element, "sequenceswindow", m_sequenceswindowpt);
    if (m_cuesheetframe.x() != kUnset)
        addFrame(*element, "qsheetwindow", m_cuesheetframe);
    // A width of 0 or less is left out, so a fresh object reading the file keeps its default, 227
    // for this column and 268 for the next.
    if (m_cuesheetWhenColumnWidth > 0)
        addFloat(*element, "qsheetcolwidth_when", m_cuesheetWhenColumnWidth);
    if (m_cuesheetWhatColumnWidth > 0)
        addFloat(*element, "qsheetcolwidth_what", m_cuesheetWhatColumnWidth);
    if (m_tracksheetframe.x() != kUnset)
        addFrame(*element, "tksheetwindow", m_tracksheetframe);
    element->addChildWithIdentIntegerData(QStringLiteral("tksheetwindow_lc"), m_tracksheetleft);
    // With the track sheet and cue sheet windows open, for example, bits 3 and 9 give 8 + 512 =
    // 520.
    element->addChildWithIdentIntegerData(QStringLiteral("window_flags"),
                                          window ? window->windowFlags() : m_restoreWindowFlags);
    if (m_liveWindowSceneMode)
        element->addChildWithIdentBoolData(QStringLiteral("live_scenes_mode"), true);
    bool toolbarShown;
    // The member has three states: 1 shown, -1 hidden, and 0 not yet set, which counts as shown.
    // Scene mode goes by it even when a window could report.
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
    // In the older form only the frame and the zoom are looked for; the other members stay as they
    // were.
    if (const auto frame = mainFrameOf(root))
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
    if (const auto frame = mainFrameOf(e))
        m_wframe = *frame;
    // Without a child the member keeps what it had, here -1 in a fresh object, which sends
    // mainWindowSplitPosition() to the preference.
    if (has(e, "wsplit_position"))
        m_splitpos = floatOf(e, "wsplit_position");
    if (const auto hide = e.oneChildWithIdent(QStringLiteral("hide_live_controls")))
        setLiveControlsHidden(hide->boolData());
    if (has(e, "dzoom"))
        m_dzoom = floatOf(e, "dzoom");
    // The x child decides for the pair; a missing y would then read as 0.
    if (has(e, key("effectswindow", "x")))
        m_effectswindowpt = pointOf(e, "effectswindow");
    if (has(e, key("effectswindow", "w")))
        m_effectswindowsz = sizeOf(e, "effectswindow");
    if (has(e, key("sequenceswindow", "x")))
        m_sequenceswindowpt = pointOf(e, "sequenceswindow");
    if (has(e, key("qsheetwindow", "x")))
        m_cuesheetframe = frameOf(e, "qsheetwindow");
    if (has(e, "qsheetcolwidth_when"))
        m_cuesheetWhenColumnWidth = floatOf(e, "qsheetcolwidth_when");
    if (has(e, "qsheetcolwidth_what"))
        m_cuesheetWhatColumnWidth = floatOf(e, "qsheetcolwidth_what");
    if (has(e, key("tksheetwindow", "x")))
        m_tracksheetframe = frameOf(e, "tksheetwindow");
    if (const auto left = e.oneChildWithIdent(QStringLiteral("tksheetwindow_lc")))
        m_tracksheetleft = left->integerData();
    if (const auto dict = e.oneChildWithIdent(QStringLiteral("toolbar_dict"))) {
        // Cleared first, so an archive that cannot be decoded leaves no dictionary instead of an
        // earlier one.
        m_toolbarDict.reset();
        const auto bytes = CTBase64Codec::decodeBase64String(dict->data());
        // Text that is not valid Base64 becomes an undefined value, which is not a map, so it ends
        // in the same warning as bad CBOR.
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
    // This can only switch the mode on: a child that is absent or false leaves it as it was.
    if (const auto sceneMode = e.oneChildWithIdent(QStringLiteral("live_scenes_mode")); sceneMode && sceneMode->boolData())
        m_liveWindowSceneMode = true;
    // Fills the existing scenes object instead of replacing it, so references taken from scenes()
    // stay valid.
    if (const auto scenes = e.oneChildWithIdent(QString::fromLatin1(QZLiveScenes::kElement)))
        m_scenes->setupWithXMLObject(*scenes);
}

} // namespace tessaline
