#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZLiveScenes;

// The live scenes as a two-column table ("label", "cuestring") that edits in
// place and reorders by dragging rows; every edit goes through the scenes'
// undoable operations. Holds no copy: cells are read from the scenes, and the
// table resets whenever the scenes reload it (also after an undo).
// The scenes are not owned and outlive the model. Main thread.
class QZLiveScenesTableModel : public ColumnTableModel
{
public:
    static constexpr const char *kMimeType = "application/x-liveSceneDragDataType";

    explicit QZLiveScenesTableModel(QZLiveScenes &scenes, QObject *parent = nullptr);
    ~QZLiveScenesTableModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The add and delete buttons of the table.
    void addScene();
    void deleteSceneAtRow(int row);

private:
    QZLiveScenes &m_scenes;
};

} // namespace tessaline
