#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace tessaline {

// What the inspector's thin table models share: fixed column titles, a row
// count read from the show on demand, and a reload after the show changed.
// Main thread.
class QZInspectorTableModel : public QAbstractTableModel
{
public:
    explicit QZInspectorTableModel(QStringList columnTitles, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    virtual qint64 rows() const = 0;

private:
    QStringList m_titles;
};

} // namespace tessaline
