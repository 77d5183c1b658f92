#include "app/tables/ShowTableModel.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// A table of two rows whose column titles the test sets, refreshed as a
// controller's reload would refresh it.
class TitledTable : public ShowTableModel
{
public:
    TitledTable(QStringList &titles, ReloadListeners &listeners)
        : ShowTableModel({.rows = [] { return qsizetype(2); },
                          .columns = [&titles] { return int(titles.size()); },
                          .title = [&titles](int column) { return titles[column]; },
                          .text = [](int row, int column) { return QString::number(row * 10 + column); },
                          .setText = [](int, int, const QString &) { return false; }},
                         listeners, nullptr)
    {
    }
};

} // namespace

// The header lays its sections out again only when told: a reload that
// changes no title repaints the cells alone.
TEST(ShowTableModel, TheHeaderIsToldOnlyWhenAColumnTitleChanges)
{
    QStringList titles{QStringLiteral("Cue"), QStringLiteral("Up")};
    ReloadListeners listeners;
    TitledTable table(titles, listeners);
    int header = 0, cells = 0, reset = 0;
    QObject::connect(&table, &QAbstractItemModel::headerDataChanged, [&] { ++header; });
    QObject::connect(&table, &QAbstractItemModel::dataChanged, [&] { ++cells; });
    QObject::connect(&table, &QAbstractItemModel::modelReset, [&] { ++reset; });

    listeners.notify();
    EXPECT_EQ(cells, 1);
    EXPECT_EQ(header, 0) << "the same titles";

    titles[1] = QStringLiteral("Down");
    listeners.notify();
    EXPECT_EQ(header, 1);
    EXPECT_EQ(table.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Down"));
    listeners.notify();
    EXPECT_EQ(header, 1);

    // A new column lays the table out again; its titles are then the ones known.
    titles.append(QStringLiteral("Follow"));
    listeners.notify();
    EXPECT_EQ(reset, 1);
    listeners.notify();
    EXPECT_EQ(header, 1);
    EXPECT_EQ(reset, 1);
}
