/*
 * Prints the channel display by having it render each entry as an image, which is then fitted
 * under a text heading. Painting is done in points, with the painter scaled to the device's
 * resolution. The display on screen is borrowed for this: its zoom is set to 1 and its boxes are
 * laid out for printing, then both are put back after the last page. The dialog version runs the
 * same function once the user accepts.
 */
#include "ui/tables/QZShowPrinting.h"

#include "app/tables/PrintableSheet.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/tables/PageSetupPrinting.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace tessaline::QZShowPrinting {

namespace {
// Indexed by the display mode, which printChannelDisplay clamps to 0 to 2.
const char *const kEntryLabels[] = {"Cue", "Group", "Sub"};
} // namespace

int printChannelDisplay(QZShowWindowController &show, QPagedPaintDevice &device)
{
    QZCueView *view = show.cueView();
    QZCueDocument &doc = show.document();
    const auto list = doc.currentCueList();
    // An empty list stops here, before the painter starts a page on the device.
    if (!view || !list || list->count() == 0)
        return 0;
    PageSetupPrinting::prepareDevice(device);
    QPainter painter;
    // A device that cannot be painted on is left before the zoom is touched, so there is nothing
    // to restore.
    if (!painter.begin(&device))
        return 0;
    QZChannelDisplay &display = view->display();
    const int mode = std::clamp(doc.displayMode(), 0, 2);
    const double savedZoom = display.zoom();

    // One painter unit becomes a point: at 600 dpi the factor is about 8.33, and 72 units make an
    // inch.
    const double toDevice = device.logicalDpiY() / 72.0;
    painter.scale(toDevice, toDevice);
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
    const QFont font = PrintableSheet::sheetFont();
    const QFontMetricsF metrics(font);
    // Three text lines and a gap of 10 go above the picture, and one line is kept below it for the
    // date. With 12-point lines on a page 800 high, the picture gets 800 - 46 - 12 = 742.
    const double heading = metrics.height() * 3 + 10;
    const QRectF area(0, heading, paper.width(), paper.height() - heading - metrics.height());
    // The zoom is set before the boxes are created, so that the frame is measured at zoom 1.
    display.setZoom(1.0);
    const QSizeF frame = display.createChannelBoxesForViewport(QSizeF(view->width(), view->height()));
    // The picture shrinks to fit but is not enlarged. A 1000 × 600 frame in a 500 × 700 area gives
    // 0.5, the smaller ratio, and prints at 500 × 300. The lower limit of 1 avoids dividing by
    // zero for an empty frame.
    const double scale = std::min({1.0, area.width() / std::max(1.0, frame.width()),
                                   area.height() / std::max(1.0, frame.height())});
    // The time is read once, so the pages of one print carry the same date.
    const QString date = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);

    // Each page draws its own entry; the current entry (in live mode the
    // stage) stays as it is, so the windows and what is typed next are those
    // of before the print.
    int pages = 0;
    for (const auto &entry : list->cues()) {
        // painter.begin has already opened the first page; asking for a new one only from the
        // second entry on leaves no blank page at either end.
        if (pages++ > 0)
            device.newPage();
        painter.setFont(font);
        painter.setPen(Qt::black);
        double y = metrics.ascent();
        painter.drawText(QPointF(0, y), doc.settings().show());
        y += metrics.height();
        painter.drawText(QPointF(0, y),
                         QStringLiteral("%1 %2").arg(QLatin1String(kEntryLabels[mode]), entry->numberString()));
        if (mode == 0)
            painter.drawText(QPointF(0, y + metrics.height()), entry->timeDescriptionString());
        painter.drawText(QPointF(paper.width() - metrics.horizontalAdvance(date) - 10, paper.height() - metrics.descent()),
                         date);
        // The display's own drawing, as a picture of its frame fitted to the
        // page; its background is for the screen, not for paper.
        painter.drawImage(QRectF(area.topLeft(), frame * scale), display.renderPageImage(entry));
    }
    painter.end();
    // The boxes still have the layout made for printing, so the frame is measured and the view
    // refreshed again after the zoom is back.
    display.setZoom(savedZoom);
    display.findFrameSize();
    view->refreshDisplay();
    return pages;
}

void printChannelDisplayWithDialog(QZShowWindowController &show)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto *dialog = new QPrintDialog(printer.get(), show.mainWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog has just a raw pointer to the printer. This lambda's shared pointer keeps the
    // printer alive after the function returns, until the dialog and its connection are gone.
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, &show] { printChannelDisplay(show, *printer); });
    dialog->open();
}

} // namespace tessaline::QZShowPrinting
