/*
 * Translates a page set-up into the form's fields and back. The constructor finds the paper
 * without regard to orientation, which the two radio buttons hold separately. pageSetup starts
 * from the original and replaces just what the form covers, recalculating the imageable area when
 * the paper has changed.
 */
#include "ui/tables/QZPageLayoutDialog.h"

#include "ui_QZPageLayoutDialog.h"

#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// The listed papers are upright, so a landscape 842 × 595 is turned to 595 × 842 before it is
// looked up.
QSizeF portraitOf(const QSizeF &size)
{
    return QSizeF(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
}

// Less than one point of difference per side counts as equal, so 595.28 × 841.89 still matches A4
// at 595 × 842.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 1.0 && std::abs(a.height() - b.height()) < 1.0;
}

} // namespace

QZPageLayoutDialog::QZPageLayoutDialog(const QZPageSetup &setup, QWidget *parent)
    : QDialog(parent), m_original(setup), m_ui(std::make_unique<Ui::QZPageLayoutDialog>())
{
    m_ui->setupUi(this);
    const QSizeF current = portraitOf(setup.paperSize);
    const QPageSize::PageSizeId papers[] = {QPageSize::A4,    QPageSize::Letter, QPageSize::Legal, QPageSize::A3,
                                            QPageSize::A5,    QPageSize::B5,     QPageSize::Tabloid};
    int chosen = -1;
    for (const QPageSize::PageSizeId id : papers) {
        const QSizeF size = QPageSize(id).size(QPageSize::Point);
        // The count before addItem is the index this paper is about to get.
        if (sameSize(size, current))
            chosen = m_ui->paperSize->count();
        m_ui->paperSize->addItem(QPageSize::name(id), size);
    }
    // A size not in the list gets its own entry at the top. The label is rounded, but the item's
    // data keeps the exact size, so leaving it chosen loses nothing.
    if (chosen < 0) {
        chosen = 0;
        m_ui->paperSize->insertItem(
            0, QStringLiteral("%1 × %2 pt").arg(std::round(current.width())).arg(std::round(current.height())),
            current);
    }
    m_ui->paperSize->setCurrentIndex(chosen);
    const bool landscape = setup.paperSize.width() > setup.paperSize.height();
    m_ui->landscape->setChecked(landscape);
    m_ui->portrait->setChecked(!landscape);
    m_ui->topMargin->setValue(setup.topMargin);
    m_ui->leftMargin->setValue(setup.leftMargin);
    m_ui->bottomMargin->setValue(setup.bottomMargin);
    m_ui->rightMargin->setValue(setup.rightMargin);
}

QZPageLayoutDialog::~QZPageLayoutDialog() = default;

QZPageSetup QZPageLayoutDialog::pageSetup() const
{
    QZPageSetup setup = m_original;
    QSizeF paper = m_ui->paperSize->currentData().toSizeF();
    if (m_ui->landscape->isChecked())
        paper.transpose();
    // Turning the page counts as a new paper too. An unchanged choice keeps the original size and
    // bounds exactly.
    if (!sameSize(paper, m_original.paperSize)) {
        // The bounds' y is measured from the bottom edge. On 595 × 842 paper, bounds at (18, 36)
        // sized 559 × 788 leave 18 left, 36 bottom, 18 right and 18 top; on 612 × 792 they become
        // 576 × 738. The limits at zero keep distances and sizes from going negative.
        const QRectF b = m_original.imageableBounds;
        const double left = std::max(0.0, b.x());
        const double bottom = std::max(0.0, b.y());
        const double right = std::max(0.0, m_original.paperSize.width() - (b.x() + b.width()));
        const double top = std::max(0.0, m_original.paperSize.height() - (b.y() + b.height()));
        setup.paperSize = paper;
        setup.imageableBounds = QRectF(left, bottom, std::max(0.0, paper.width() - left - right),
                                       std::max(0.0, paper.height() - bottom - top));
    }
    setup.setPageMarginsTopLeftBottomRight(m_ui->topMargin->value(), m_ui->leftMargin->value(),
                                           m_ui->bottomMargin->value(), m_ui->rightMargin->value());
    return setup;
}

} // namespace tessaline
