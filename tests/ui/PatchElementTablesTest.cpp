/*
 * Drives the patch tables and the colour chooser through their widgets, with key presses and mouse
 * clicks, and judges the outcome in the objects behind them. The table tests each show a table
 * over a QZCueDocument, type into one cell, then read the document after the edit and again after
 * a single undo. The chooser test needs no document: the finder gets its results and search string
 * first, and the finder's delegate records what comes back.
 */
#include "document/QZCueDocument.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZColorEntry.h"
#include "patch/QZColorEntryFinder.h"
#include "patch/QZSubindexList.h"
#include "platform/CTUndoManager.h"
#include "ui/patch/CTItemChooser.h"
#include "ui/patch/PatchElementTables.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tessaline::test {
namespace {

// Opens the cell's editor, replaces its text and commits with Return. A failed ASSERT in here ends
// only this helper; the calling test carries on to its own checks.
void typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    QLineEdit *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit on Return through a queued call, so the model may hold the old
    // text until the events are drained.
    drainEvents();
}

TEST(PatchElementTables, TranslationsAreEditedInOneUndoStepEach)
{
    QZCueDocument show;
    show.channelTranslations()->setNumberOfItems(5);
    QWidget window;
    QTableView *table = makeTranslationsTable(show, &window);
    window.show();
    ASSERT_EQ(table->model()->rowCount(), 5);
    // Rows count from 0 and items from 1, so row 2 is item 3, the one read back below.
    EXPECT_EQ(table->model()->index(2, 0).data().toString(), QStringLiteral("3"));

    typeIntoCell(table, 2, 1, QStringLiteral("12"));
    EXPECT_EQ(show.channelTranslations()->patchableItemForNumber(3)->patchString(), QStringLiteral("12"));
    EXPECT_EQ(table->model()->index(2, 1).data().toString(), QStringLiteral("12"));
    show.undoManager().undo();
    EXPECT_EQ(show.channelTranslations()->patchableItemForNumber(3)->patchString(), QString());
}

TEST(PatchElementTables, TheShowsSubindicesAreRenamedUndoably)
{
    QZCueDocument show;
    show.userDefinedSubchannels()->addNewSubindexRefWithSubindexKey(200, QStringLiteral("Zoom"));
    QWidget window;
    QTableView *table = makeSubindexTable(show, &window);
    window.show();
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("Zoom"));
    typeIntoCell(table, 0, 1, QStringLiteral("Focus"));
    EXPECT_EQ(show.userDefinedSubchannels()->titleForSubindex(200), QStringLiteral("Focus"));
    show.undoManager().undo();
    EXPECT_EQ(show.userDefinedSubchannels()->titleForSubindex(200), QStringLiteral("Zoom"));
}

// The colour chooser lists the matches, then the search text; the choice
// reaches the finder's delegate, Cancel reaches nobody.
TEST(PatchElementTables, TheColourChooserAnswersTheFinder)
{
    struct Delegate : QZColorEntryFinderDelegate {
        QZColorLibrary::Ptr colorsForColorEntryFinder() override { return nullptr; }
        void resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder) override
        {
            ++answers;
            chosen = finder.selectedEntry();
        }
        // Counted because one delegate serves both choosers: OK takes it to 1, and Cancel must
        // leave it there.
        int answers = 0;
        QZColorEntry::Ptr chosen;
    } delegate;
    QZColorEntryFinder finder(&delegate, QVariant());
    QZColorEntryList results;
    for (const char *name : {"R80", "L080"}) {
        auto entry = QZColorEntry::colorEntry();
        entry->setName(QLatin1String(name));
        results.append(entry);
    }
    finder.setResults(results);
    finder.setSearchString(QStringLiteral("80"));

    QWidget window;
    window.show();
    CTItemChooser *chooser = openColorChooser(finder, &window);
    QComboBox *popup = chooser->popup();
    ASSERT_EQ(popup->count(), 4) << "two matches, a separator, the search text";
    EXPECT_EQ(popup->itemText(3), QStringLiteral("80"));
    // The matches come first, so popup index 1 is results.at(1), "L080"; index 2 is the separator
    // and 3 the search text.
    popup->setCurrentIndex(1);
    QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(delegate.answers, 1);
    EXPECT_EQ(delegate.chosen, results.at(1));

    chooser = openColorChooser(finder, &window);
    QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(delegate.answers, 1);
}

} // namespace
} // namespace tessaline::test
