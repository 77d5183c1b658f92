#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZInspectorController;

// The current cue's preset groups: the group number (editable) and the
// group's "what". Rows are reordered by dragging one onto another place.
// Cells come from the cue on demand; edits go through the inspector. Main thread.
class QZPresetGroupTableModel : public ColumnTableModel
{
public:
    enum Column { NameColumn = 0, WhatColumn = 1 };
    static constexpr const char *kDragType = "application/x-tessaline-preset-group-rows";

    explicit QZPresetGroupTableModel(QZInspectorController &controller, QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    QZInspectorController &m_controller;
};

} // namespace tessaline
