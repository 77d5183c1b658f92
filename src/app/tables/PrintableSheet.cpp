#include "app/tables/PrintableSheet.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {
constexpr double kCellPadding = 2;
constexpr double kHeadingGap = 15;
const QColor kBreakLineColor(64, 64, 64);
} // namespace

QFont PrintableSheet::sheetFont()
{
    // Sized in pixels: the sheet's unit is the point on any device (the
    // painter scales to the device), so a point-sized font would be scaled twice.
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(11);
    return font;
}

double PrintableSheet::textHeight(const QString &text, double width, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double inner = std::max(1.0, width - 2 * kCellPadding);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                                            text.isEmpty() ? QStringLiteral(" ") : text);
    return std::ceil(std::max(box.height(), metrics.height()) + 2 * kCellPadding);
}

double PrintableSheet::headerHeight() const
{
    const QFontMetricsF metrics(sheetFont());
    return metrics.height() * (1 + headingLines.size()) + kHeadingGap;
}

double PrintableSheet::footerHeight()
{
    return QFontMetricsF(sheetFont()).height() + kHeadingGap;
}

QString PrintableSheet::textOf(qsizetype sheetRow, int column) const
{
    if (!columnTitles.isEmpty()) {
        if (sheetRow == 0)
            return columnTitles.value(column);
        --sheetRow;
    }
    return cellText ? cellText(sheetRow, column) : QString();
}

double PrintableSheet::heightOfRow(qsizetype sheetRow, double labelHeight) const
{
    const qsizetype row = columnTitles.isEmpty() ? sheetRow : sheetRow - 1;
    if (row < 0)
        return labelHeight;
    if (rowHeight)
        return rowHeight(row);
    return textHeight(QString(), 100);
}

QList<double> PrintableSheet::printedWidths(double paperWidth) const
{
    QFont bold = sheetFont();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    QList<double> widths = columnWidths;
    double total = 0;
    for (int c = 0; c < widths.size(); ++c) {
        double word = 0;
        for (const QString &part : columnTitles.value(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, std::ceil(metrics.horizontalAdvance(part)) + 2 * kCellPadding + 1);
        widths[c] = std::max(widths[c], word);
        total += widths[c];
    }
    if (total > paperWidth && total > 0)
        for (double &w : widths)
            w *= paperWidth / total;
    return widths;
}

double PrintableSheet::labelRowHeight(const QList<double> &widths) const
{
    QFont bold = sheetFont();
    bold.setBold(true);
    double height = textHeight(QString(), 100);
    for (int c = 0; c < widths.size(); ++c)
        height = std::max(height, textHeight(columnTitles.value(c), widths[c], bold));
    return height;
}

TablePagination PrintableSheet::pagination(double bodyHeight) const
{
    return pagination(bodyHeight, textHeight(QString(), 100));
}

TablePagination PrintableSheet::pagination(double bodyHeight, double labelHeight) const
{
    QList<TablePagination::Row> rows;
    rows.reserve(sheetRows());
    const qsizetype labels = columnTitles.isEmpty() ? 0 : 1;
    for (qsizetype r = 0; r < sheetRows(); ++r)
        rows.append({heightOfRow(r, labelHeight), r >= labels && pageBreak && pageBreak(r - labels)});
    return TablePagination(rows, bodyHeight, 0);
}

int PrintableSheet::print(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const double toDevice = device.logicalDpiY() / 72.0;
    painter.scale(toDevice, toDevice);
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
    const double header = headerHeight();
    const double body = std::max(1.0, paper.height() - header - footerHeight());
    const QList<double> widths = printedWidths(paper.width());
    const double labelHeight = labelRowHeight(widths);
    const TablePagination pages = pagination(body, labelHeight);
    const QList<double> &tops = pages.rowTops();

    const QFont font = sheetFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);
    const QString date = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    int sheet = 0;

    for (qint64 p = 1; p <= pages.numberOfPages(); ++p) {
        const QRectF part = pages.rectForPage(p, QRectF(0, 0, paper.width(), body));
        double sliceTop = part.y();
        double left = part.height();
        // A page taller than a sheet (one very tall row) goes on as many
        // sheets as it needs; every pass advances by a whole sheet.
        do {
            if (sheet > 0)
                device.newPage();
            ++sheet;
            painter.setFont(bold);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(0, metrics.ascent()), title);
            painter.setFont(font);
            for (qsizetype i = 0; i < headingLines.size(); ++i)
                painter.drawText(QPointF(0, metrics.ascent() + metrics.height() * (i + 1)), headingLines[i]);
            const QString pageText = QStringLiteral("page %1").arg(sheet);
            painter.drawText(QPointF(paper.width() - metrics.horizontalAdvance(pageText), metrics.ascent()),
                             pageText);
            painter.drawText(QPointF(paper.width() - metrics.horizontalAdvance(date),
                                     paper.height() - metrics.descent()),
                             date);

            const double sliceHeight = std::min(std::max(left, 0.0), body);
            painter.save();
            painter.setClipRect(QRectF(0, header, paper.width(), sliceHeight));
            painter.translate(0, header - sliceTop);
            auto first = std::upper_bound(tops.begin(), tops.end(), sliceTop);
            qsizetype r = std::max<qsizetype>(0, (first - tops.begin()) - 1);
            qsizetype lastDrawn = -1;
            for (; r < tops.size() && tops[r] < sliceTop + sliceHeight; ++r) {
                const double h = heightOfRow(r, labelHeight);
                double x = 0;
                painter.setFont(!columnTitles.isEmpty() && r == 0 ? bold : font);
                for (int c = 0; c < widths.size(); ++c) {
                    const double w = widths[c];
                    painter.drawText(QRectF(x + kCellPadding, tops[r] + kCellPadding, w - 2 * kCellPadding,
                                            h - 2 * kCellPadding),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, textOf(r, c));
                    x += w;
                }
                if (outlineRows) {
                    painter.setPen(QPen(QColor(0, 0, 0, 90), 0.5));
                    painter.drawRoundedRect(QRectF(0.5, tops[r] + 0.5, x - 1, h - 1), 6, 6);
                    painter.setPen(Qt::black);
                }
                if (lastDrawn < 0) {
                    painter.setPen(kBreakLineColor);
                    painter.drawLine(QPointF(0, tops[r]), QPointF(x, tops[r]));
                    painter.setPen(Qt::black);
                }
                lastDrawn = r;
            }
            if (lastDrawn >= 0) {
                const double bottom =
                    std::min(tops[lastDrawn] + heightOfRow(lastDrawn, labelHeight), sliceTop + sliceHeight);
                painter.setPen(kBreakLineColor);
                painter.drawLine(QPointF(0, bottom - 0.5), QPointF(paper.width(), bottom - 0.5));
            }
            painter.restore();
            sliceTop += body;
            left -= body;
        } while (left > 0);
    }
    painter.end();
    return sheet;
}

QByteArray PrintableSheet::pdfData() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Tessaline"));
    writer.setTitle(title);
    print(writer);
    return bytes;
}

} // namespace tessaline
