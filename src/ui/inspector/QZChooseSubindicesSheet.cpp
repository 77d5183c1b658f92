/*
 * Shows the offered parameters in a table with quick selection buttons and hands back what was
 * chosen. The table and the buttons work on one QZSubindexChoice, which the dialog owns as its
 * parent, so the answer is read from that model and not from the view.
 */
#include "ui/inspector/QZChooseSubindicesSheet.h"

#include "app/inspector/QZSubindexChoice.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessaline {

QZChooseSubindicesSheet::QZChooseSubindicesSheet(const QList<qint64> &offered, QWidget *parent)
    : QDialog(parent)
    , m_choice(new QZSubindexChoice(offered, this))
{
    setObjectName(QStringLiteral("chooseSubindicesSheet"));
    setWindowTitle(QStringLiteral("Choose Parameters"));
    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("subindexTable"));
    table->setModel(m_choice);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    auto *quick = new QHBoxLayout;
    // Pairs a button's title, which is also its object name, with the selection method it runs on
    // the choice.
    const std::pair<const char *, void (QZSubindexChoice::*)()> buttons[] = {
        {"All", &QZSubindexChoice::selectAll},           {"None", &QZSubindexChoice::selectNone},
        {"Position", &QZSubindexChoice::selectPosition}, {"Colour", &QZSubindexChoice::selectColor},
        {"Beam", &QZSubindexChoice::selectBeam}};
    for (const auto &[title, select] : buttons) {
        auto *button = new QPushButton(QLatin1String(title));
        button->setObjectName(QLatin1String(title));
        // Push buttons in a dialog are auto-default, so without this Enter could press a quick
        // button instead of OK.
        button->setAutoDefault(false);
        QZSubindexChoice *choice = m_choice;
        // Copied out of the structured binding, so that the lambda captures an ordinary variable
        // that lasts beyond the loop.
        const auto fn = select;
        connect(button, &QPushButton::clicked, this, [choice, fn] { (choice->*fn)(); });
        quick->addWidget(button);
    }
    auto *answer = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(answer, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(answer, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(quick);
    layout->addWidget(answer);
    resize(300, 400);
}

// An accepted sheet with nothing chosen gives an empty list, which callers must tell apart from
// the nullopt of a cancelled one. The sheet lives on the stack, so the choice is read before it
// goes.
std::optional<QList<qint64>> QZChooseSubindicesSheet::runModalChooseSubindicesFromForWindow(
    const QList<qint64> &offered, QWidget *window)
{
    QZChooseSubindicesSheet sheet(offered, window);
    sheet.setWindowModality(Qt::ApplicationModal);
    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    return sheet.choice().chosen();
}

} // namespace tessaline
