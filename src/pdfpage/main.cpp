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
#include <QImage>
#include <QPdfDocument>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Closes the descriptor it holds when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool writeAllTo(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// Copies standard input, to its end, into a file that lives in memory only:
// it has no name in any folder, so nothing is left behind however this
// process ends (the console kills it at its deadline). A pipe hands over the
// input a buffer at a time, so one read is not the whole of it. False when
// the input is empty, larger than kLargestInput or cannot be read.
bool copyInputTo(int fd)
{
    static char buffer[1 << 16];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return total > 0;
        total += got;
        if (total > kLargestInput || !writeAllTo(fd, buffer, std::size_t(got)))
            return false;
    }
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
    const Descriptor input(memfd_create("tessaline-pdf-page", MFD_CLOEXEC));
    if (input.get() < 0 || !copyInputTo(input.get()))
        return kExitUnreadable;
    // The document loads from a path synchronously (from a device it would
    // load later); the memory file's path is its descriptor's.
    QPdfDocument pdf;
    if (pdf.load(QStringLiteral("/proc/self/fd/%1").arg(input.get())) != QPdfDocument::Error::None
        || pdf.pageCount() < 1)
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
