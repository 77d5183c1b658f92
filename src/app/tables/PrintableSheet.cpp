/*
 * Lays a table out in points and paints it sheet by sheet. bands() measures the cell texts and
 * settles the column widths, rowHeights() wraps the texts into those widths, and pagination()
 * turns the heights into pages, which print() cuts into slices one body high. Each step depends on
 * the one before, so print() repeats the last two for each band. Measuring and painting share the
 * font and padding constants; changing them on one side only would make texts overflow their rows.
 */
#include "app/tables/PrintableSheet.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {
// Applied on every side of a cell, so a column 100 wide leaves 96 for its text.
constexpr double kCellPadding = 2;
constexpr double kHeadingGap = 15;
const QColor kBreakLineColor(64, 64, 64);

// Text wrapped at words into a box, as QPainter::drawText does, with parts
// of it in their own colours.
void drawColoredText(QPainter &painter, const QRectF &box, QString text, const QList<PrintableSheet::ColorRun> &runs)
{
    // A line break keeps its place in the text, so the runs still fit it.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, painter.font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &run : runs) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        range.format.setForeground(run.color);
        formats.append(range);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    // Lines are stacked by their own heights until the text is used up; nothing stops at the
    // bottom of the box, which is why the drawing below is clipped.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    painter.save();
    // Intersecting keeps the clip print() has set for the slice; replacing it would let a tall
    // cell paint over the heading or the footer.
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, box.topLeft());
    painter.restore();
}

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
    // A column narrower than its padding would otherwise give a zero or negative wrapping width.
    const double inner = std::max(1.0, width - 2 * kCellPadding);
    // The box is practically endless downwards, so only the width limits the text. An empty text
    // is measured as a space and so still gets a line's height.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                                            text.isEmpty() ? QStringLiteral(" ") : text);
    return std::ceil(std::max(box.height(), metrics.height()) + 2 * kCellPadding);
}

double PrintableSheet::headerHeight() const
{
    const QFontMetricsF metrics(sheetFont());
    // Room for a single line of titles. bands() gives each column at least its bold title's width,
    // so a title needs more than that only where the paper itself is too narrow.
    const double titles = columnTitles.isEmpty() ? 0 : textHeight(QString(), 100);
    return metrics.height() * (1 + headingLines.size()) + kHeadingGap + titles;
}

double PrintableSheet::footerHeight()
{
    return QFontMetricsF(sheetFont()).height() + kHeadingGap;
}

double PrintableSheet::defaultPaperWidth()
{
    // The writer is created only to ask for its default page layout; nothing is painted into the
    // buffer.
    QBuffer nowhere;
    QPdfWriter writer(&nowhere);
    return writer.pageLayout().paintRect(QPageLayout::Point).width();
}

int PrintableSheet::columnCount() const
{
    // Either list may be the longer one; a column without a title reads as an empty title through
    // value().
    return int(std::max(columnWidths.size(), columnTitles.size()));
}

QString PrintableSheet::textOf(qsizetype row, int column) const
{
    return cellText ? cellText(row, column) : QString();
}

QList<qsizetype> PrintableSheet::measuredRows() const
{
    // A few hundred thousand cells are measured in well under a second.
    constexpr qsizetype kCells = 200000;
    const qsizetype columns = std::max(1, columnCount());
    // Whole division, so sampling starts only at twice kCells: 399,999 cells give step 1 and all
    // rows, while 100,000 rows of 10 columns give step 5 and every fifth row. A long word in a
    // skipped row does not widen its column; it only affects that row's height.
    const qsizetype step = std::max<qsizetype>(1, rowCount * columns / kCells);
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < rowCount; row += step)
        rows.append(row);
    return rows;
}

QList<PrintableSheet::Band> PrintableSheet::bands(double paperWidth) const
{
    QFont bold = sheetFont();
    bold.setBold(true);
    const QFontMetricsF titleMetrics(bold);
    const QFontMetricsF metrics(sheetFont());
    const int columns = columnCount();
    // The extra point is slack against rounding. rowHeights() adds the same amount when it tests
    // for one line, so a column given its natural width passes that test.
    const double padding = 2 * kCellPadding + 1;
    // Each column's narrowest width (its title on one line, its longest
    // word) and the width that holds its texts unwrapped.
    QList<double> narrowest(columns), natural(columns);
    const QList<qsizetype> rows = measuredRows();
    for (int c = 0; c < columns; ++c) {
        // Titles are printed bold and are therefore measured with the bold metrics, the cells with
        // the plain ones.
        const double titleWidth = std::ceil(titleMetrics.horizontalAdvance(columnTitles.value(c))) + padding;
        double word = titleWidth;
        double line = titleWidth;
        for (const qsizetype row : rows) {
            const QString text = textOf(row, c);
            if (text.isEmpty())
                continue;
            for (const QString &part : text.split(QLatin1Char('\n'))) {
                line = std::max(line, std::ceil(metrics.horizontalAdvance(part)) + padding);
                for (const QString &w : part.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, std::ceil(metrics.horizontalAdvance(w)) + padding);
            }
        }
        // No column asks for more than the whole paper, and natural stays at or above narrowest,
        // so the extra shared out below is not negative.
        narrowest[c] = std::min(word, paperWidth);
        natural[c] = std::min(std::max(line, word), paperWidth);
    }
    // Bands: the first column, then as many more as fit at their narrowest.
    QList<Band> result;
    // One empty band rather than an empty list: pagination() takes the first band without
    // checking.
    if (columns == 0)
        return {Band{}};
    Band band{{0}, {}};
    double used = narrowest[0];
    for (int c = 1; c < columns; ++c) {
        // A band takes at least one column besides the repeated first, even if the two do not fit,
        // otherwise no progress would be made. With paper 500 and narrowest widths 100, 200 and
        // 250, the third column would reach 550, so it starts a second band of 100 + 250.
        if (band.columns.size() > 1 && used + narrowest[c] > paperWidth) {
            result.append(band);
            band = Band{{0}, {}};
            used = narrowest[0];
        }
        band.columns.append(c);
        used += narrowest[c];
    }
    result.append(band);
    // In each band every column gets its narrowest width, then the room
    // left is shared out: a column that wants less than an even share gets
    // all it wants (its texts on one line), the others share the rest.
    for (Band &b : result) {
        double least = 0;
        for (const int c : b.columns)
            least += narrowest[c];
        double room = paperWidth - least;
        QList<int> order = b.columns;
        // The most modest wishes come first, so what they leave over is known before the greedier
        // columns are served.
        std::sort(order.begin(), order.end(), [&](int x, int y) {
            return natural[x] - narrowest[x] < natural[y] - narrowest[y];
        });
        QHash<int, double> extra;
        for (qsizetype i = 0; i < order.size(); ++i) {
            const int c = order[i];
            // Room 90 and wishes of 10, 50 and 100: the first share is 30, of which 10 is taken;
            // the remaining 80 gives shares of 40 and 40, and both are taken in full.
            const double share = std::max(0.0, room) / double(order.size() - i);
            extra[c] = std::min(natural[c] - narrowest[c], share);
            room -= extra[c];
        }
        for (const int c : b.columns) {
            // Only a band of two columns that do not fit together gets here with least above the
            // paper width. Both are then scaled down: 300 and 300 on paper 500 become 250 each.
            // Rounding down keeps the sum within the paper.
            const double width = least > paperWidth ? narrowest[c] * paperWidth / least : narrowest[c] + extra[c];
            b.widths.append(std::floor(width));
        }
    }
    return result;
}

QList<double> PrintableSheet::rowHeights(const Band &band) const
{
    QList<double> heights;
    heights.reserve(rowCount);
    // The text is empty, so the width of 100 has no influence; this is the height of a single line
    // with its padding.
    const double oneLine = textHeight(QString(), 100);
    const QFontMetricsF metrics(sheetFont());
    for (qsizetype row = 0; row < rowCount; ++row) {
        double height = std::max(oneLine, minimumRowHeight);
        for (qsizetype i = 0; i < band.columns.size(); ++i) {
            const QString text = textOf(row, band.columns[i]);
            // Most cells hold one short line: measuring its width is enough.
            const bool fitsOnALine = !text.contains(QLatin1Char('\n'))
                                     && metrics.horizontalAdvance(text) + 2 * kCellPadding + 1 <= band.widths[i];
            if (!text.isEmpty() && !fitsOnALine)
                height = std::max(height, textHeight(text, band.widths[i]));
        }
        heights.append(height);
    }
    return heights;
}

TablePagination PrintableSheet::pagination(double bodyHeight, double paperWidth) const
{
    return pagination(rowHeights(bands(paperWidth).constFirst()), bodyHeight);
}

TablePagination PrintableSheet::pagination(const QList<double> &heights, double bodyHeight) const
{
    QList<TablePagination::Row> rows;
    rows.reserve(heights.size());
    // An unset pageBreak is tested first, because calling an empty std::function throws.
    for (qsizetype r = 0; r < heights.size(); ++r)
        rows.append({heights[r], pageBreak && pageBreak(r)});
    return TablePagination(rows, bodyHeight, 0);
}

int PrintableSheet::print(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // One factor serves both axes. From here on coordinates are points: at 72 dpi the factor is 1,
    // at 144 dpi it is 2.
    const double toDevice = device.logicalDpiY() / 72.0;
    painter.scale(toDevice, toDevice);
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
    const double header = headerHeight();
    // The slicing loop below advances by this height, so it must stay above 0 or the loop would
    // not end when heading and footer fill the paper.
    const double body = std::max(1.0, paper.height() - header - footerHeight());
    const double titlesHeight = columnTitles.isEmpty() ? 0 : textHeight(QString(), 100);

    const QFont font = sheetFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);
    // Taken once, so all sheets of a printout carry the same time.
    const QString date = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // colors: a cell's coloured runs (none for the column titles).
    const auto drawCells = [&painter](const Band &band, double top, double height, const auto &text,
                                      const auto &colors) {
        // The running x ends as the band's right edge, which the caller uses for the row outline
        // and the top line.
        double x = 0;
        for (qsizetype i = 0; i < band.columns.size(); ++i) {
            const double w = band.widths[i];
            const QRectF box(x + kCellPadding, top + kCellPadding, w - 2 * kCellPadding, height - 2 * kCellPadding);
            const QList<ColorRun> runs = colors(band.columns[i]);
            if (runs.isEmpty())
                painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text(band.columns[i]));
            else
                drawColoredText(painter, box, text(band.columns[i]), runs);
            x += w;
        }
        return x;
    };
    const auto noColors = [](int) { return QList<ColorRun>(); };
    // Counts across bands and pages, so the page numbers run on when a new band starts.
    int sheet = 0;

    for (const Band &band : bands(paper.width())) {
        // The same row can wrap differently in another band, so heights and page divisions are
        // worked out afresh for each band.
        const QList<double> heights = rowHeights(band);
        const TablePagination pages = pagination(heights, body);
        const QList<double> &tops = pages.rowTops();
        for (qint64 p = 1; p <= pages.numberOfPages(); ++p) {
            const QRectF part = pages.rectForPage(p, QRectF(0, 0, paper.width(), body));
            double sliceTop = part.y();
            double left = part.height();
            // A page taller than a sheet (one very tall row) goes on as many
            // sheets as it needs; every pass advances by a whole sheet.
            do {
                // The painter begins on an open first page; asking for a new one there would leave
                // a blank sheet in front.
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
                if (titlesHeight > 0) {
                    painter.setFont(bold);
                    drawCells(band, header - titlesHeight, titlesHeight,
                              [this](int c) { return columnTitles.value(c); }, noColors);
                    painter.setFont(font);
                }

                const double sliceHeight = std::min(std::max(left, 0.0), body);
                painter.save();
                // The clip is set in sheet coordinates and must come before the translation, which
                // moves the origin to the table's top. With header 80 and sliceTop 600 the shift
                // is -520, so a row at 610 lands at 90.
                painter.setClipRect(QRectF(0, header, paper.width(), sliceHeight));
                painter.translate(0, header - sliceTop);
                // Finds the first row starting below the slice's top, then steps back to the one
                // that contains it. With tops 0, 20, 50 and sliceTop 30 that is row 1, so a tall
                // row continued from the previous sheet is drawn again, shifted up.
                auto first = std::upper_bound(tops.begin(), tops.end(), sliceTop);
                qsizetype r = std::max<qsizetype>(0, (first - tops.begin()) - 1);
                qsizetype lastDrawn = -1;
                for (; r < tops.size() && tops[r] < sliceTop + sliceHeight; ++r) {
                    const double h = heights[r];
                    const double x = drawCells(band, tops[r], h, [this, r](int c) { return textOf(r, c); },
                                               [this, r](int c) {
                                                   return cellColors ? cellColors(r, c) : QList<ColorRun>();
                                               });
                    if (outlineRows) {
                        painter.setPen(QPen(QColor(0, 0, 0, 90), 0.5));
                        painter.drawRoundedRect(QRectF(0.5, tops[r] + 0.5, x - 1, h - 1), 6, 6);
                        painter.setPen(Qt::black);
                    }
                    // Only the first row of a slice gets the top line. For a continued row it lies
                    // above the clip and does not show.
                    if (lastDrawn < 0) {
                        painter.setPen(kBreakLineColor);
                        painter.drawLine(QPointF(0, tops[r]), QPointF(x, tops[r]));
                        painter.setPen(Qt::black);
                    }
                    lastDrawn = r;
                }
                if (lastDrawn >= 0) {
                    // A row that goes on to the next sheet ends at the slice's edge here. The line
                    // is drawn half a point higher to stay inside the clip.
                    const double bottom = std::min(tops[lastDrawn] + heights[lastDrawn], sliceTop + sliceHeight);
                    painter.setPen(kBreakLineColor);
                    painter.drawLine(QPointF(0, bottom - 0.5), QPointF(paper.width(), bottom - 0.5));
                }
                painter.restore();
                // A page 1500 high with a body of 600 takes three passes of 600, 600 and 300. The
                // test comes last, so even a page without height gets its sheet with the heading.
                sliceTop += body;
                left -= body;
            } while (left > 0);
        }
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
    // Makes the device unit a point, so print() scales by 72 / 72 = 1.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Tessaline"));
    writer.setTitle(title);
    // print() ends its painter, which completes the document in the buffer before the bytes are
    // returned.
    print(writer);
    return bytes;
}

} // namespace tessaline
