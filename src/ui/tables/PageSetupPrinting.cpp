/*
 * Turns the application's shared page set-up into a QPageLayout and applies it to printers and
 * other paged devices. prepareDevice widens the shared margins before calling useOnDevice, so the
 * wider margins stay for later prints and show in the page-layout dialog, which edits the same
 * set-up.
 */
#include "ui/tables/PageSetupPrinting.h"

#include "app/TessalineAppDelegate.h"
#include "foundation/CTLog.h"
#include "ui/tables/QZPageLayoutDialog.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

#include <algorithm>

namespace tessaline::PageSetupPrinting {

QZPageSetup &sharedPageSetup()
{
    if (TessalineAppDelegate *delegate = TessalineAppDelegate::sharedDelegate())
        return delegate->printInfo();
    static QZPageSetup withoutDelegate;
    return withoutDelegate;
}

QPageLayout pageLayout(const QZPageSetup &setup)
{
    const QSizeF paper = setup.paperSize;
    const bool landscape = paper.width() > paper.height();
    // QPageSize gets the portrait form and the orientation turns it: paper of 792 by 612 points
    // becomes 612 by 792, landscape. Square paper counts as portrait.
    const QSizeF portrait(std::min(paper.width(), paper.height()), std::max(paper.width(), paper.height()));
    const QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    // Margins that would leave no page are cut back to leave an inch.
    const double roomX = std::max(0.0, paper.width() - 72.0);
    const double roomY = std::max(0.0, paper.height() - 72.0);
    const double left = std::clamp(setup.leftMargin, 0.0, roomX);
    // The left margin is served first. On paper 612 wide roomX is 540, so margins of 400 and 300
    // become 400 and 140, leaving 72 points.
    const double right = std::clamp(setup.rightMargin, 0.0, roomX - left);
    const double top = std::clamp(setup.topMargin, 0.0, roomY);
    const double bottom = std::clamp(setup.bottomMargin, 0.0, roomY - top);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(left, top, right, bottom), QPageLayout::Point);
}

void prepareDevice(QPagedPaintDevice &device, double header, double footer, double left)
{
    QZPageSetup &setup = sharedPageSetup();
    // The minimum is worked out on a copy, and the larger of each pair is kept, so no margin
    // shrinks here.
    QZPageSetup minimum = setup;
    minimum.insureMinimumMarginsWithHeaderHeightFooterHeightLeftMargin(header, footer, left);
    setup.setPageMarginsTopLeftBottomRight(
        std::max(setup.topMargin, minimum.topMargin), std::max(setup.leftMargin, minimum.leftMargin),
        std::max(setup.bottomMargin, minimum.bottomMargin), std::max(setup.rightMargin, minimum.rightMargin));
    useOnDevice(device);
}

void useOnDevice(QPagedPaintDevice &device)
{
    const QPageLayout layout = pageLayout(sharedPageSetup());
    if (!device.setPageLayout(layout)) {
        // A printer whose own minimum margins are wider keeps those.
        CTLog::log(QStringLiteral("The printer refused the page set-up's margins; its own are used."));
        // Size and orientation are set on their own, so a refusal over margins does not lose them
        // as well.
        device.setPageSize(layout.pageSize());
        device.setPageOrientation(layout.orientation());
    }
}

void runPageLayout(QWidget *parent)
{
    auto *dialog = new QZPageLayoutDialog(sharedPageSetup(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // open returns at once, so the choice is copied back on acceptance, while the dialog still
    // exists.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] { sharedPageSetup() = dialog->pageSetup(); });
    dialog->open();
}

} // namespace tessaline::PageSetupPrinting
