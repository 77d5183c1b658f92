// tessaline-pdf-page: draws the first page of a PDF read from standard input
// and writes the picture to standard output. The console runs it as a child
// with limits on time and memory, so that a hostile file (a page tree that
// loops, a tree thousands of levels deep, a page of square metres) costs this
// process and never the console.
//
// Usage: tessaline-pdf-page PIXELS-PER-POINT MAX-WIDTH MAX-HEIGHT
// The page is drawn at PIXELS-PER-POINT, made smaller when needed to fit in
// MAX-WIDTH by MAX-HEIGHT pixels; transparent parts are white paper.
// Output: the line "TESSALINE-PAGE <width> <height>", then width × height
// pixels of four bytes (0xffRRGGBB in the machine's order), rows top down.
// Exit status: 0 drawn, 2 not a readable PDF, 3 the page not drawn, 64 usage.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kExitUnreadable = 2;
constexpr int kExitNotDrawn = 3;
constexpr int kExitUsage = 64;
constexpr int kLargestSide = 16384;
// More than any note needs; the parent's memory limit is the real bound.
constexpr qint64 kLargestInput = qint64(256) << 20;

bool parseSide(const char *text, int *side)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > kLargestSide)
        return false;
    *side = int(value);
    return true;
}

bool writeAll(const void *data, std::size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size;
}

} // namespace

int main(int argc, char **argv)
{
    // A parent that gave up closes the pipe: end quietly.
    std::signal(SIGPIPE, SIG_DFL);
    if (argc != 4)
        return kExitUsage;
    char *end = nullptr;
    const double pixelsPerPoint = std::strtod(argv[1], &end);
    int maxWidth = 0, maxHeight = 0;
    if (end == argv[1] || *end != '\0' || !std::isfinite(pixelsPerPoint) || pixelsPerPoint <= 0
        || pixelsPerPoint > 100 || !parseSide(argv[2], &maxWidth) || !parseSide(argv[3], &maxHeight))
        return kExitUsage;

    QCoreApplication application(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return kExitUnreadable;
    const QByteArray data = input.read(kLargestInput);
    // The document loads from a file synchronously; from a device it would load later.
    QTemporaryFile file;
    if (data.isEmpty() || !file.open() || file.write(data) != data.size() || !file.flush())
        return kExitUnreadable;
    QPdfDocument pdf;
    if (pdf.load(file.fileName()) != QPdfDocument::Error::None || pdf.pageCount() < 1)
        return kExitUnreadable;
    const QSizeF points = pdf.pagePointSize(0);
    if (!(points.width() > 0) || !(points.height() > 0))
        return kExitNotDrawn;
    const double scale = std::min({pixelsPerPoint, maxWidth / points.width(), maxHeight / points.height()});
    const QSize pixels(std::clamp(int(std::lround(points.width() * scale)), 1, maxWidth),
                       std::clamp(int(std::lround(points.height() * scale)), 1, maxHeight));
    QImage page = pdf.render(0, pixels);
    if (page.isNull() || page.size() != pixels)
        return kExitNotDrawn;
    page = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage paper(pixels, QImage::Format_RGB32);
    if (page.isNull() || paper.isNull())
        return kExitNotDrawn;
    // Over white: each channel plus the white the page's alpha lets through.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(paper.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = from[x];
            const int white = 255 - qAlpha(p);
            to[x] = qRgb(qRed(p) + white, qGreen(p) + white, qBlue(p) + white);
        }
    }
    const QByteArray header = QByteArray("TESSALINE-PAGE ") + QByteArray::number(pixels.width()) + ' '
                              + QByteArray::number(pixels.height()) + '\n';
    if (!writeAll(header.constData(), std::size_t(header.size())))
        return kExitNotDrawn;
    for (int y = 0; y < pixels.height(); ++y)
        if (!writeAll(paper.constScanLine(y), std::size_t(pixels.width()) * 4))
            return kExitNotDrawn;
    return std::fflush(stdout) == 0 ? 0 : kExitNotDrawn;
}
