#include "app/playback/QZLiveScenesTableModel.h"

#include "document/QZLiveScenes.h"

#include <QMimeData>

#include <algorithm>

namespace tessaline {

namespace {
const char *const kColumns[] = {"label", "cuestring"};
const char *const kTitles[] = {"Label", "Cue"};
} // namespace

QZLiveScenesTableModel::QZLiveScenesTableModel(QZLiveScenes &scenes, QObject *parent)
    : QAbstractTableModel(parent), m_scenes(scenes)
{
    m_scenes.setReloadHandler([this] {
        beginResetModel();
        endResetModel();
    });
}

QZLiveScenesTableModel::~QZLiveScenesTableModel()
{
    m_scenes.setReloadHandler(nullptr);
}

int QZLiveScenesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_scenes.count());
}

int QZLiveScenesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QZLiveScenesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_scenes.objectValueForTableColumnRow(QLatin1String(kColumns[index.column()]), index.row());
}

bool QZLiveScenesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_scenes.setObjectValueForTableColumnRow(value.toString(), QLatin1String(kColumns[index.column()]), index.row());
    return true;
}

QVariant QZLiveScenesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return QLatin1String(kTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QZLiveScenesTableModel::flags(const QModelIndex &index) const
{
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
    if (row >= 0 && row < m_scenes.count())
        m_scenes.removeSceneAtIndex(row);
}

} // namespace tessaline
