#pragma once

#include "foundation/CTXMLObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class CTUndoManager;
class QZCueDocWindowAttributesOwner;
class QZLiveScene;

// The ordered scene buttons of a show's live window and the data of their
// two-column table ("label", "cuestring"). Adding, removing, editing and
// moving go through the show's undo manager.
// Owns the scenes. Touches: its owner (the window attributes' owner, the show
// document), never owned; the table reload handler the window installs.
// Main thread.
class QZLiveScenes
{
public:
    static constexpr const char *kElement = "live_scenes";
    static constexpr const char *kDragDataType = "liveSceneDragDataType";

    explicit QZLiveScenes(QZCueDocWindowAttributesOwner *owner);
    ~QZLiveScenes();
    QZLiveScenes(const QZLiveScenes &) = delete;
    QZLiveScenes &operator=(const QZLiveScenes &) = delete;

    CTXMLObject::Ptr xmlobject() const;
    // Appends one scene per "scene" child, after the scenes already here.
    void setupWithXMLObject(const CTXMLObject &element);

    const QList<std::shared_ptr<QZLiveScene>> &scenes() const { return m_scenes; }
    void setScenes(QList<std::shared_ptr<QZLiveScene>> scenes) { m_scenes = std::move(scenes); }
    std::shared_ptr<QZLiveScene> sceneAtIndex(qsizetype index) const;
    qsizetype count() const { return m_scenes.size(); }

    // The table to reload after each change (the window sets it).
    void setReloadHandler(std::function<void()> handler) { m_reload = std::move(handler); }

    void addNewScene();
    void addSceneAtIndex(const std::shared_ptr<QZLiveScene> &scene, qsizetype index);
    void removeSceneAtIndex(qsizetype index);
    void setSceneAtIndexLabel(qsizetype index, const QString &label);
    void setSceneAtIndexCueString(qsizetype index, const QString &cueString);
    // Indexes outside the list (a drop from another show, an empty list)
    // are ignored.
    void moveSceneAtIndexToIndex(qsizetype from, qsizetype to);

    // Table data: the "label" or "cuestring" of a row, a null text otherwise.
    QString objectValueForTableColumnRow(const QString &column, qsizetype row) const;
    void setObjectValueForTableColumnRow(const QString &value, const QString &column, qsizetype row);
    // Dragging rows: the dragged row indexes as drag data, and the drop of such data.
    static QByteArray dragDataForRows(const QList<qsizetype> &rows);
    bool acceptDropDataRow(const QByteArray &data, qsizetype row);

private:
    CTUndoManager *undoManager() const;
    void reload();

    QList<std::shared_ptr<QZLiveScene>> m_scenes;
    QZCueDocWindowAttributesOwner *m_owner;
    std::function<void()> m_reload;
};

} // namespace tessaline
