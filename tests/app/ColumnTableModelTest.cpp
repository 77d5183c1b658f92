/*
 * Checks a Qt table model that holds no data itself and asks callbacks for the row count, cell
 * values, editability and edits. Each test builds its own small list, lets the model work on it by
 * reference, and then looks at three things: what the model answers, what reached the list, and
 * which signals went out. Tests often change the list behind the model's back, so the model has to
 * ask again on each call. The last test adds a move callback and drives drag and drop through mime
 * data.
 */
#include "app/tables/ColumnTableModel.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace tessaline::test {
namespace {

// A list the model reads and edits without copying: a name (edited unless
// the row is locked, started from its upper case) and its length (read-only).
struct Rows {
    // Both vectors are indexed by the same row, so locked needs at least as many entries as names;
    // it may be longer after a name is removed.
    std::vector<QString> names;
    std::vector<bool> locked;
    // Counts every call of the setter, refused ones included, so 0 proves that an edit was stopped
    // before it reached the list.
    int edits = 0;
    bool refuse = false;
    // Takes away the last row, whichever row was edited, so only an edit of the last row loses its
    // own row.
    bool removeOnEdit = false;
};

// The cells a model said changed, and its resets.
struct Changes {
    // The lambdas hold this object's address and the connections last as long as the model: a
    // Changes must not be copied or moved, and the model must not signal after it is gone.
    explicit Changes(QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to) { ranges.push_back({from, to}); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    std::vector<std::pair<QModelIndex, QModelIndex>> ranges;
    int resets = 0;
};

// The callbacks keep a reference to the caller's rows, so the list must be declared before the
// model and outlive it.
std::unique_ptr<ColumnTableModel> modelOver(Rows &rows)
{
    return std::make_unique<ColumnTableModel>(
        [&rows] { return qint64(rows.names.size()); },
        std::vector<TableColumn>{
            {.title = QStringLiteral("Name"),
             .value = [&rows](int row) -> QVariant { return rows.names[size_t(row)]; },
             .setValue =
                 [&rows](int row, const QVariant &value) {
                     ++rows.edits;
                     if (rows.refuse)
                         return false;
                     rows.names[size_t(row)] = value.toString();
                     if (rows.removeOnEdit)
                         rows.names.pop_back();
                     return true;
                 },
             .editable = [&rows](int row) { return !rows.locked[size_t(row)]; },
             .editValue = [&rows](int row) -> QVariant { return rows.names[size_t(row)].toUpper(); }},
            {.title = QStringLiteral("Length"),
             .value = [&rows](int row) -> QVariant { return int(rows.names[size_t(row)].size()); }},
        });
}

TEST(ColumnTableModel, CellsAndTitlesComeFromTheColumnsAndRowsOutsideTheListAreEmpty)
{
    Rows rows{{QStringLiteral("wash"), QStringLiteral("spot")}, {false, true}};
    const auto model = modelOver(rows);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0) << "a table has no children";
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole), QStringLiteral("Length"));
    EXPECT_EQ(model->index(1, 0).data(Qt::DisplayRole), QStringLiteral("spot"));
    // The row is locked, yet its edit value is still answered: reading under EditRole does not
    // depend on the cell being editable.
    EXPECT_EQ(model->index(1, 0).data(Qt::EditRole), QStringLiteral("SPOT")) << "the editor's own start";
    EXPECT_EQ(model->index(1, 1).data(Qt::EditRole), 4) << "without editValue, what is shown";
    EXPECT_FALSE(model->index(0, 0).data(Qt::ToolTipRole).isValid());

    // The list shrank before the view asked again.
    const QModelIndex stale = model->index(1, 0);
    // Nothing tells the model about this, so it still hands out row 1 while the count is now 1.
    // Without a check against the current count, names[1] would be read past the end.
    rows.names.pop_back();
    EXPECT_FALSE(model->data(stale, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->setData(stale, QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(rows.edits, 0);
}

TEST(ColumnTableModel, OnlyEditableCellsTakeEditsAndTheRowIsShownAgainAfterEach)
{
    Rows rows{{QStringLiteral("wash"), QStringLiteral("spot")}, {false, true}};
    const auto model = modelOver(rows);
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable) << "a locked row";
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable) << "a column without a setter";
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsSelectable);

    struct Refused {
        int row, column, role;
    };
    // Each case has one reason to fail: a locked row, a column without a setter, and an editable
    // cell addressed under a role other than EditRole.
    for (const Refused &r : {Refused{1, 0, Qt::EditRole}, Refused{0, 1, Qt::EditRole}, Refused{0, 0, Qt::DisplayRole}})
        EXPECT_FALSE(model->setData(model->index(r.row, r.column), QStringLiteral("x"), r.role))
            << r.row << "," << r.column << " role " << r.role;
    EXPECT_EQ(rows.edits, 0);

    // Attached only now, so the counts of ranges below start from the first accepted edit.
    Changes changes(*model);
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("beam"), Qt::EditRole));
    EXPECT_EQ(rows.names[0], QStringLiteral("beam"));
    ASSERT_EQ(changes.ranges.size(), 1u);
    EXPECT_EQ(changes.ranges[0].first, model->index(0, 0));
    // The length is computed from the name, so an edit in column 0 also makes column 1 out of
    // date.
    EXPECT_EQ(changes.ranges[0].second, model->index(0, 1)) << "the whole row, its length too";

    // A refused edit answers false, and the row still shows what the list holds.
    rows.refuse = true;
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("zoom"), Qt::EditRole));
    EXPECT_EQ(changes.ranges.size(), 2u);

    // An edit that took the row away signals no change for a row that is gone.
    rows.refuse = false;
    // Row 1 was locked until here; it has to be editable for the next edit to reach the setter.
    rows.locked = {false, false};
    rows.removeOnEdit = true;
    // Row 1 is the last of two: the setter writes it, removes it and answers true. The count is
    // then 1, so the model must check it again after the setter and before signalling.
    EXPECT_TRUE(model->setData(model->index(1, 0), QStringLiteral("gone"), Qt::EditRole));
    EXPECT_EQ(changes.ranges.size(), 2u);
}

TEST(ColumnTableModel, AColumnChangedRepaintsThatColumnAlone)
{
    Rows rows{{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("ccc")}, {false, false, false}};
    const auto model = modelOver(rows);
    Changes changes(*model);
    model->columnChanged(1);
    ASSERT_EQ(changes.ranges.size(), 1u);
    EXPECT_EQ(changes.ranges[0].first, model->index(0, 1));
    EXPECT_EQ(changes.ranges[0].second, model->index(2, 1));
    EXPECT_EQ(changes.resets, 0);

    // With no rows the last row would be -1, which makes no valid range to signal.
    rows.names.clear();
    model->columnChanged(1);
    model->columnChanged(5);
    EXPECT_EQ(changes.ranges.size(), 1u) << "no rows, or no such column: nothing to repaint";
    model->reload();
    EXPECT_EQ(changes.resets, 1);
}

// Rows dragged within the table travel under the owner's type as the top
// dragged row; a drop hands the move to the owner and answers its answer.
// Drops that name no row of the list, come under another type or while the
// owner does not allow moving reach the owner not at all.
TEST(ColumnTableModel, ADroppedRowIsMovedByTheOwnerWithinTheList)
{
    Rows rows{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {false, false, false}};
    const auto model = modelOver(rows);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled) << "without a move, no drags";

    std::vector<std::pair<int, int>> moves;
    bool allowed = true;
    const QString type = QStringLiteral("application/x-test-rows");
    // The callbacks refer to local variables, so changing allowed later takes effect without
    // setting the move again.
    model->setRowMove(
        type,
        [&](int from, int to) {
            // Noted before the answer, so a move the owner refuses is in the list too.
            moves.emplace_back(from, to);
            return from != 2;
        },
        [&] { return allowed; });
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model->flags({}) & Qt::ItemIsDropEnabled) << "below the last row";
    EXPECT_EQ(model->mimeTypes(), QStringList{type});

    // The cells lie in rows 1 and 2, so the smaller, 1, is what travels. The caller owns the
    // returned data.
    const std::unique_ptr<QMimeData> second(model->mimeData({model->index(1, 1), model->index(2, 0)}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->data(type), QByteArray("1")) << "the top dragged row";

    // Qt gives row -1 for a drop onto the parent index: parent row 0 means target 0, and no parent
    // means the row count, 3. A drop between rows names its target itself, here 2.
    EXPECT_TRUE(model->dropMimeData(second.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_TRUE(model->dropMimeData(second.get(), Qt::MoveAction, -1, -1, {}));
    EXPECT_TRUE(model->dropMimeData(second.get(), Qt::MoveAction, 2, 0, {}));
    const std::vector<std::pair<int, int>> expected{{1, 0}, {1, 3}, {1, 2}};
    EXPECT_EQ(moves, expected) << "onto a row, below the last, between rows";

    const std::unique_ptr<QMimeData> third(model->mimeData({model->index(2, 0)}));
    EXPECT_FALSE(model->dropMimeData(third.get(), Qt::MoveAction, 0, 0, {})) << "the owner refused";
    // The refused move from row 2 was noted as well; cleared so that the final check sees only
    // what follows.
    moves.clear();

    QMimeData otherType;
    otherType.setData(QStringLiteral("text/plain"), QByteArray("1"));
    const auto rowData = [&](const QByteArray &row) {
        auto data = std::make_unique<QMimeData>();
        data->setData(type, row);
        return data;
    };
    // With three rows the valid sources are 0 to 2, so 3 is the first one past the end.
    const auto pastTheEnd = rowData("3"), negative = rowData("-1"), notANumber = rowData("x");
    struct Refused {
        const char *why;
        const QMimeData *data;
        Qt::DropAction action;
        int row;
    };
    // Target 3 is still allowed, as it means below the last row, so 4 is the first target refused.
    // The other type carries a valid row number, which leaves the type as its only fault.
    for (const Refused &r : {Refused{"no data", nullptr, Qt::MoveAction, 0},
                             Refused{"another type", &otherType, Qt::MoveAction, 0},
                             Refused{"a copy", second.get(), Qt::CopyAction, 0},
                             Refused{"from past the end", pastTheEnd.get(), Qt::MoveAction, 0},
                             Refused{"from before the first", negative.get(), Qt::MoveAction, 0},
                             Refused{"from no number", notANumber.get(), Qt::MoveAction, 0},
                             Refused{"to past the end", second.get(), Qt::MoveAction, 4}})
        EXPECT_FALSE(model->dropMimeData(r.data, r.action, r.row, 0, {})) << r.why;
    allowed = false;
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model->dropMimeData(second.get(), Qt::MoveAction, 0, 0, {})) << "moving not allowed now";
    EXPECT_TRUE(moves.empty());
}

} // namespace
} // namespace tessaline::test
