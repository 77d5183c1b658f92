#include "ui/tables/NoteImage.h"

#include "foundation/CTLog.h"

#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// A page of A0 at 300 dpi is about 10,000 by 14,000 pixels; no note needs more.
constexpr double kLargestSide = 10000.0;
constexpr double kPointsPerInch = 72.0;

QImage renderFirstPdfPage(const QByteArray &data, double dotsPerInch)
{
    // Loading from a file is synchronous; a device would load in the background.
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        CTLog::log(QStringLiteral("A PDF note could not be written to a temporary file to be shown."));
        return QImage();
    }
    QPdfDocument pdf;
    if (pdf.load(file.fileName()) != QPdfDocument::Error::None || pdf.pageCount() < 1) {
        CTLog::log(QStringLiteral("A PDF note could not be read."));
        return QImage();
    }
    const QSizeF points = pdf.pagePointSize(0);
    double scale = dotsPerInch / kPointsPerInch;
    if (const double side = std::max(points.width(), points.height()) * scale; side > kLargestSide)
        scale *= kLargestSide / side;
    const QSize pixels(std::max(1, int(std::lround(points.width() * scale))),
                       std::max(1, int(std::lround(points.height() * scale))));
    QImage page = pdf.render(0, pixels);
    if (page.isNull())
        return page;
    // Transparent parts of the page are paper: drawn on white.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    return paper;
}

} // namespace

QImage noteImage(const QByteArray &data, CTNote::ImageKind kind, double dotsPerInch)
{
    if (kind == CTNote::ImageKind::PDF || data.startsWith("%PDF"))
        return renderFirstPdfPage(data, dotsPerInch);
    return QImage::fromData(data);
}

} // namespace tessaline
