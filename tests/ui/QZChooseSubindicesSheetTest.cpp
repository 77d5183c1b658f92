/*
 * Checks a choice of subindices twice, as a bare model and through the modal panel that offers it.
 * The first test calls the quick choices directly and reads the chosen list after each. The second
 * goes through runClicking, which queues its clicks before the blocking modal call and hands back
 * what the panel answers. Both start from the same offered list, so their results can be compared.
 */
#include "app/inspector/QZSubindexChoice.h"
#include "ui/inspector/QZChooseSubindicesSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tessaline::test {
namespace {

// 12 stands last on purpose for the checks: chosen() answers in this offered order, not in numeric
// order.
const QList<qint64> kOffered{2, 4, 7, 23, 24, 25, 12};

TEST(ChooseSubindices, QuickChoicesStartAFreshChoiceOrAddToIt)
{
    QZSubindexChoice choice(kOffered);
    // Seven are offered, and intensity comes before them as subindex 0 in row 0, which makes
    // eight.
    ASSERT_EQ(choice.count(), 8) << "intensity is offered too";
    EXPECT_EQ(choice.subindexAtRow(0), 0);
    EXPECT_TRUE(choice.allBoxesAreChecked());
    EXPECT_EQ(choice.chosen(), (QList<qint64>{0, 2, 4, 7, 23, 24, 25, 12}));
    choice.selectPosition();
    EXPECT_EQ(choice.chosen(), (QList<qint64>{2, 4}));
    choice.selectColor();
    EXPECT_EQ(choice.chosen(), (QList<qint64>{2, 4, 23, 24, 25}));
    choice.selectBeam();
    EXPECT_EQ(choice.chosen(), (QList<qint64>{2, 4, 7, 23, 24, 25, 12}));
    choice.selectNone();
    EXPECT_TRUE(choice.chosen().isEmpty());
    // With every box checked, a quick choice replaces the choice, leaving only 7 and 12; after
    // Position above, the same call added them.
    choice.selectAll();
    choice.selectBeam();
    EXPECT_EQ(choice.chosen(), (QList<qint64>{7, 12}));
    EXPECT_TRUE(QZSubindexChoice(QList<qint64>{}).allBoxesAreChecked());
}

// Runs the panel and, once it shows, clicks the named buttons in turn.
std::optional<QList<qint64>> runClicking(const QStringList &buttons)
{
    // Queued first because the modal call blocks; the timer fires in the panel's own event loop.
    // The list has to end with OK or Cancel, as that is what closes the panel.
    QTimer::singleShot(0, [buttons] {
        auto *sheet = qobject_cast<QZChooseSubindicesSheet *>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        for (const QString &name : buttons) {
            // A name that matches no child goes to the button box, where OK means Ok and anything
            // else means Cancel.
            QPushButton *button = sheet->findChild<QPushButton *>(name);
            if (!button) {
                auto *box = sheet->findChild<QDialogButtonBox *>();
                button = box->button(name == QLatin1String("OK") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            }
            ASSERT_TRUE(button) << name.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    return QZChooseSubindicesSheet::runModalChooseSubindicesFromForWindow(kOffered, nullptr);
}

TEST(ChooseSubindices, ThePanelAnswersTheCheckedParametersOrNothing)
{
    EXPECT_EQ(runClicking({QStringLiteral("OK")}), (QList<qint64>{0, 2, 4, 7, 23, 24, 25, 12}));
    EXPECT_EQ(runClicking({QStringLiteral("Position"), QStringLiteral("Colour"), QStringLiteral("OK")}),
              (QList<qint64>{2, 4, 23, 24, 25}));
    EXPECT_EQ(runClicking({QStringLiteral("Beam"), QStringLiteral("Cancel")}), std::nullopt);
}

} // namespace
} // namespace tessaline::test
