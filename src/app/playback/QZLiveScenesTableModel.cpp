/*
 * Presents the live scenes as table rows that are read, edited and dragged directly in the scenes
 * object. Both columns come from one builder, which passes the column's identifier to the scenes
 * for reading and for writing. Changes come back through the reload handler, which resets the
 * table. A drag packs row numbers under a private MIME type, and the drop hands those bytes to the
 * scenes, which do the move themselves.
 */
#include "app/playback/QZLiveScenesTableModel.h"

#include "document/QZLiveScenes.h"

#include <QMimeData>

#include <algorithm>

namespace tessaline {

namespace {

// The scenes' own names for the table's columns.
TableColumn sceneColumn(QZLiveScenes &scenes, const QString &title, const QString &identifier)
{
    // The lambdas outlive this call, so they hold their own copy of the identifier; the scenes are
    // held by reference.
    return {.title = title,
            .value = [&scenes, identifier](int row) -> QVariant {
                return scenes.objectValueForTableColumnRow(identifier, row);
            },
            .setValue = TableColumn::takingText([&scenes, identifier](int row, const QString &text) {
                scenes.setObjectValueForTableColumnRow(text, identifier, row);
            })};
}

} // namespace

QZLiveScenesTableModel::QZLiveScenesTableModel(QZLiveScenes &scenes, QObject *parent)
    : ColumnTableModel([&scenes] { return qint64(scenes.count()); },
                       {sceneColumn(scenes, QStringLiteral("Label"), QStringLiteral("label")),
                        sceneColumn(scenes, QStringLiteral("Cue"), QStringLiteral("cuestring"))},
                       parent)
    , m_scenes(scenes)
{
    m_scenes.setReloadHandler([this] { reload(); });
}

QZLiveScenesTableModel::~QZLiveScenesTableModel()
{
    // The handler captures this model, and the scenes live longer, so it must be cleared before
    // the model goes.
    m_scenes.setReloadHandler(nullptr);
}

Qt::ItemFlags QZLiveScenesTableModel::flags(const QModelIndex &index) const
{
    // The invalid index is the area outside the rows; it accepts drops only.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList QZLiveScenesTableModel::mimeTypes() const
{
    return {QLatin1String(kMimeType)};
}

QMimeData *QZLiveScenesTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<qsizetype> rows;
    // A selection holds one index per cell, so a row can occur twice: cells of rows 2, 2 and 0
    // give the sorted rows 0 and 2.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    auto *data = new QMimeData;
    data->setData(QLatin1String(kMimeType), QZLiveScenes::dragDataForRows(rows));
    return data;
}

bool QZLiveScenesTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                          const QModelIndex &parent)
{
    if (!data || action != Qt::MoveAction || !data->hasFormat(QLatin1String(kMimeType)))
        return false;
    // A drop on a row lands before it; past the last row, at the end.
    const qsizetype to = row >= 0 ? row : parent.isValid() ? parent.row() : m_scenes.count();
    m_scenes.acceptDropDataRow(data->data(QLatin1String(kMimeType)), to);
    // The scenes moved themselves: the view must not remove the dragged row.
    return false;
}

void QZLiveScenesTableModel::addScene()
{
    m_scenes.addNewScene();
}

void QZLiveScenesTableModel::deleteSceneAtRow(int row)
{
    // Ignores a row of -1 or one past the end.
    if (row >= 0 && row < m_scenes.count())
        m_scenes.removeSceneAtIndex(row);
}

} // namespace tessaline
