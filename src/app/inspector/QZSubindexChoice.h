#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace tessaline {

// The parameters offered for a choice (before marking, homing, copying
// levels, parking ...), one checkable row each, intensity always among them
// and first. Every row starts checked; the quick choices of position, colour
// and beam parameters start a fresh choice when everything is checked and
// otherwise add to it. The offered list is never changed.
// A thin table model (column 0: the check and the parameter's name). Main thread.
class QZSubindexChoice : public QAbstractTableModel
{
public:
    explicit QZSubindexChoice(const QList<qint64> &offered, QObject *parent = nullptr);

    qint64 count() const { return m_rows.size(); }
    qint64 subindexAtRow(qint64 row) const { return m_rows.value(row).subindex; }
    bool isChecked(qint64 row) const { return m_rows.value(row).checked; }
    void setChecked(qint64 row, bool checked);
    bool allBoxesAreChecked() const;

    void selectAll();
    void selectNone();
    void selectPosition();
    void selectColor();
    void selectBeam();
    // The checked parameters in row order.
    QList<qint64> chosen() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    struct Row
    {
        qint64 subindex = 0;
        QString name;
        bool checked = true;
    };
    void selectNoneIfAllSelected();
    void checkGroup(std::initializer_list<qint64> subindices, bool colourRange);
    void rowsChanged();

    QList<Row> m_rows;
};

} // namespace tessaline
