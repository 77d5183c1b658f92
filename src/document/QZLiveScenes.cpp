/*
 * Keeps an ordered list of scene buttons that table edits, drops and undo steps change by index.
 * An editing method checks its index, registers its inverse with the owner's undo manager, changes
 * the list and asks for a table reload; the move leaves the reload to its caller. The inverses
 * call these same methods, so undoing a step registers an inverse in turn. Loading scenes from an
 * element registers nothing. New cue texts are looked up through the owner to label the button.
 */
#include "document/QZLiveScenes.h"

#include "document/QZCueDocWindowAttributesOwner.h"
#include "document/QZLiveScene.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"

#include <QCborArray>
#include <QCborValue>

namespace tessaline {

namespace {
const QString kLabelColumn = QStringLiteral("label");
const QString kCueStringColumn = QStringLiteral("cuestring");
const QString kUnknownLabel = QStringLiteral("??");
const QString kSubPrefix = QStringLiteral("SUB-");
} // namespace

QZLiveScenes::QZLiveScenes(QZCueDocWindowAttributesOwner *owner) : m_owner(owner) {}

QZLiveScenes::~QZLiveScenes()
{
    // The registered actions capture this object, so they must be gone before it is.
    if (auto *undo = undoManager())
        undo->removeAllActionsWithTarget(this);
}

CTUndoManager *QZLiveScenes::undoManager() const
{
    return m_owner ? &m_owner->undoManager() : nullptr;
}

void QZLiveScenes::reload()
{
    if (m_reload)
        m_reload();
}

CTXMLObject::Ptr QZLiveScenes::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    for (const auto &scene : m_scenes)
        element->adoptChild(scene->xmlobject());
    return element;
}

void QZLiveScenes::setupWithXMLObject(const CTXMLObject &element)
{
    for (const auto &child : element.allChildrenWithIdent(QString::fromLatin1(QZLiveScene::kElement)))
        m_scenes.append(QZLiveScene::liveSceneWithXMLObject(*child));
}

std::shared_ptr<QZLiveScene> QZLiveScenes::sceneAtIndex(qsizetype index) const
{
    return index >= 0 && index < m_scenes.size() ? m_scenes.at(index) : nullptr;
}

void QZLiveScenes::addNewScene()
{
    auto scene = QZLiveScene::liveScene();
    // An empty list starts at "1"; after that one is added to the last scene's number and written
    // with one decimal, so "1" is followed by "2.0".
    const QString cueString = m_scenes.isEmpty()
                                  ? QStringLiteral("1")
                                  : stringWithFormat("%3.1f", double(floatValue(m_scenes.last()->cueString()) + 1.0f));
    scene->setCueString(cueString);
    // Without an owner or a text for the cue, the number itself becomes the label.
    const auto what = m_owner ? m_owner->whatTextForCueString(cueString) : std::nullopt;
    scene->setLabel(what ? *what : cueString);
    addSceneAtIndex(scene, m_scenes.size());
}

void QZLiveScenes::addSceneAtIndex(const std::shared_ptr<QZLiveScene> &scene, qsizetype index)
{
    if (!scene || index < 0 || index > m_scenes.size())
        return;
    // The inverse names the place, not the scene, so it relies on later changes being undone
    // first.
    if (auto *undo = undoManager())
        undo->registerUndoWithTarget(this, [this, index] { removeSceneAtIndex(index); });
    m_scenes.insert(index, scene);
    reload();
}

void QZLiveScenes::removeSceneAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_scenes.size())
        return;
    const auto scene = m_scenes.at(index);
    // The action shares the scene, so undo puts back the same object with its label and cue.
    if (auto *undo = undoManager())
        undo->registerUndoWithTarget(this, [this, scene, index] { addSceneAtIndex(scene, index); });
    m_scenes.removeAt(index);
    reload();
}

void QZLiveScenes::setSceneAtIndexLabel(qsizetype index, const QString &label)
{
    if (index < 0 || index >= m_scenes.size())
        return;
    const auto scene = m_scenes.at(index);
    const QString old = scene->label();
    if (auto *undo = undoManager())
        undo->registerUndoWithTarget(this, [this, index, old] { setSceneAtIndexLabel(index, old); });
    scene->setLabel(label);
    reload();
}

void QZLiveScenes::setSceneAtIndexCueString(qsizetype index, const QString &cueString)
{
    if (index < 0 || index >= m_scenes.size())
        return;
    const auto scene = m_scenes.at(index);
    auto *undo = undoManager();
    const QString oldCueString = scene->cueString();
    if (undo)
        undo->registerUndoWithTarget(this, [this, index, oldCueString] { setSceneAtIndexCueString(index, oldCueString); });
    scene->setCueString(cueString);

    std::optional<QString> what;
    if (m_owner) {
        // "SUB-12" is looked up as sub "12", a text without the prefix as a cue.
        what = cueString.startsWith(kSubPrefix) ? m_owner->whatTextForSubString(cueString.mid(kSubPrefix.size()))
                                                : m_owner->whatTextForCueString(cueString);
    }
    if (what && !what->isEmpty() && *what != QLatin1String(" ")) {
        const QString oldLabel = scene->label();
        if (undo)
            undo->registerUndoWithTarget(this, [this, index, oldLabel] { setSceneAtIndexLabel(index, oldLabel); });
        scene->setLabel(*what);
    } else if (what) {
        if (scene->label() == kUnknownLabel)
            scene->setLabel(QStringLiteral("Untitled"));
    } else {
        scene->setLabel(kUnknownLabel);
    }
    reload();
}

void QZLiveScenes::moveSceneAtIndexToIndex(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= m_scenes.size() || to < 0 || to > m_scenes.size())
        return;
    // The target is a gap in the list as it stands, and taking out the scene shifts later gaps
    // down by one: with four scenes, 0 to 3 lands at 2, while 3 to 3 or 4 changes nothing.
    const qsizetype placed = to > from ? to - 1 : to;
    if (placed == from)
        return;
    // Undoable, so that the undo of an earlier add or remove (which names an
    // index) still finds its scene after a reorder.
    if (auto *undo = undoManager()) {
        // The way back is a gap too. Moving 3 to 1 needs 1 to 4 as its inverse, which lands at 3;
        // moving 0 to 3 needs 2 to 0.
        const qsizetype back = from > placed ? from + 1 : from;
        undo->registerUndoWithTarget(this, [this, placed, back] {
            moveSceneAtIndexToIndex(placed, back);
            reload();
        });
    }
    const auto scene = m_scenes.takeAt(from);
    m_scenes.insert(placed, scene);
}

QString QZLiveScenes::objectValueForTableColumnRow(const QString &column, qsizetype row) const
{
    const auto scene = sceneAtIndex(row);
    if (!scene)
        return QString();
    if (column == kLabelColumn)
        return scene->label();
    if (column == kCueStringColumn)
        return scene->cueString();
    return QString();
}

void QZLiveScenes::setObjectValueForTableColumnRow(const QString &value, const QString &column, qsizetype row)
{
    if (column == kLabelColumn)
        setSceneAtIndexLabel(row, value);
    else if (column == kCueStringColumn)
        setSceneAtIndexCueString(row, value);
}

QByteArray QZLiveScenes::dragDataForRows(const QList<qsizetype> &rows)
{
    QCborArray array;
    for (const qsizetype row : rows)
        array.append(qint64(row));
    return QCborValue(array).toCbor();
}

bool QZLiveScenes::acceptDropDataRow(const QByteArray &data, qsizetype row)
{
    const QCborValue value = QCborValue::fromCbor(data);
    // Unreadable data decodes to a value that is no array, so it is refused before the list is
    // touched.
    if (!value.isArray() || value.toArray().isEmpty() || !value.toArray().at(0).isInteger())
        return false;
    // Several dragged rows move only the first.
    moveSceneAtIndexToIndex(value.toArray().at(0).toInteger(), row);
    reload();
    return true;
}

} // namespace tessaline
