/*
 * Holds six 256-step dimmer curves, computed at first use and replaceable from a text file, and
 * publishes them to readers on other threads through atomic pointers. A loaded set is parsed
 * completely, then handed to installCurves, which never changes a published table but adds a new
 * one and swaps the pointer. Superseded sets stay allocated because a reader may still be using
 * them. The shared manager also feeds a static pointer, which falls back to the built-in curves
 * when that manager is released.
 */
#include "patch/QZDimmerProfileManager.h"

#include "foundation/CTTextConversions.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace tessaline {

namespace {

constexpr const char *kProfileFileName = "profiles.txt";
// A real file is about 12 KB; anything far larger is not a profiles file.
constexpr qint64 kMaximumFileSize = 1024 * 1024;
// The order must match the curve indexes filled in computeBuiltInCurves; the names are also
// written to the profiles file, where the reader skips them.
constexpr const char *kCurveNames[QZDimmerProfileManager::kNumberOfCurves] = {
    "Slow a", "Fast", "Relative", "LED Fast Start", "User A", "User B"};

// Every result lies within 0-255; the low 8 bits are kept as stored.
std::uint8_t low8(qint64 v) { return static_cast<std::uint8_t>(v & 0xff); }

QZDimmerProfileManager::Curves computeBuiltInCurves()
{
    QZDimmerProfileManager::Curves c{};
    for (qint64 x = 0; x < 256; ++x) {
        // Slow a
        if (x <= 144) {
            // x * x / 145 is an integer division, so its truncation is part of the curve. For x =
            // 72 it gives 35, then (72 - 35) / 1.5 = 24.67 rounds to 25, and the output is 47.
            c[0][x] = low8(x - roundHalfAway((x - x * x / 145) / 1.5));
        } else {
            // d restarts at 0 for the upper segment, so the correction vanishes at both ends: 145
            // maps to 145 and 255 to 255.
            const qint64 d = x - 145;
            c[0][x] = low8(x + roundHalfAway((d - d * d / 110) / 1.7));
        }
        // Fast
        if (x <= 203)
            c[1][x] = low8(x + roundHalfAway((x - x * x / 204) / (1.5 * x / 204 + 0.57)));
        else
            c[1][x] = low8(x);
        // Relative
        if (x <= 14) {
            c[2][x] = low8(x - (x - x * x / 15) / 3);
        } else if (x <= 144) {
            const qint64 d = x - 15;
            c[2][x] = low8(x + roundHalfAway((d - d * d / 130) / (2.5 * d / 130 + 0.7)));
        } else {
            const qint64 d = x - 145;
            c[2][x] = low8(x - roundHalfAway((d - d * d / 110) / 3.2));
        }
        // LED Fast Start
        static constexpr std::uint8_t ledStart[10] = {0, 2, 5, 7, 10, 12, 15, 17, 20, 22};
        // After the table the output runs 15 above the input, up to 250 at x = 235. From there
        // four inputs share each output, so 236 to 239 give 251 and 252 to 255 give 255.
        if (x <= 9)
            c[3][x] = ledStart[x];
        else if (x <= 235)
            c[3][x] = low8(x + 15);
        else
            c[3][x] = low8(251 + (x - 236) / 4);
        // User A
        static constexpr std::uint8_t userStart[13] = {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29};
        // The offset of 17 continues the start table: 12 gives 29 and 13 gives 30. The last 23
        // inputs are spread over 251 to 255 so that the sum cannot pass 255.
        if (x <= 12)
            c[4][x] = userStart[x];
        else if (x <= 232)
            c[4][x] = low8(x + 17);
        else if (x <= 236)
            c[4][x] = 251;
        else if (x <= 240)
            c[4][x] = 252;
        else if (x <= 245)
            c[4][x] = 253;
        else if (x <= 250)
            c[4][x] = 254;
        else
            c[4][x] = 255;
        // User B
        c[5][x] = low8(x);
    }
    return c;
}

std::unique_ptr<QZDimmerProfileManager> s_sharedManager; // main thread only
// Curve sets the shared manager published; kept to the end of the process,
// because the output thread may still read one after the manager is released.
std::vector<std::unique_ptr<const QZDimmerProfileManager::Curves>> s_retiredSharedCurves;

} // namespace

// Starts at the built-in curves, not at null, so that there is a table to read before a shared
// manager exists.
std::atomic<const QZDimmerProfileManager::Curves *> QZDimmerProfileManager::s_sharedCurves{
    &QZDimmerProfileManager::builtInCurves()};
QZStoredSwitch QZDimmerProfileManager::s_hotpatchEnabled{"QZ_MASTER_HOTPATCH_ENABLED"};

const QZDimmerProfileManager::Curves &QZDimmerProfileManager::builtInCurves()
{
    // A function-local static is built on the first call, so the initializer of s_sharedCurves can
    // rely on it.
    static const Curves curves = computeBuiltInCurves();
    return curves;
}

QString QZDimmerProfileManager::nameOfCurve(int table)
{
    if (table < 0 || table >= kNumberOfCurves)
        return QString();
    return QString::fromLatin1(kCurveNames[table]);
}

QZDimmerProfileManager::QZDimmerProfileManager()
    : m_profile(&builtInCurves())
{
}

// Takes ownership before publishing. The release stores make the filled table visible to a thread
// that loads the pointer with acquire, and earlier sets stay in m_generations for readers that
// still hold them.
void QZDimmerProfileManager::installCurves(std::unique_ptr<const Curves> curves)
{
    const Curves *published = curves.get();
    m_generations.push_back(std::move(curves));
    m_profile.store(published, std::memory_order_release);
    if (this == s_sharedManager.get())
        s_sharedCurves.store(published, std::memory_order_release);
}

void QZDimmerProfileManager::initSharedDimmerProfileManager()
{
    releaseSharedDimmerProfileManager();
    // The manager must be in s_sharedManager before the file is read, because installCurves
    // compares against it to decide whether to update s_sharedCurves. If the file is unreadable or
    // rejected, the built-in curves remain.
    s_sharedManager = std::make_unique<QZDimmerProfileManager>();
    const QString path = userProfilePath();
    if (QFileInfo(path).isReadable())
        s_sharedManager->readFromFile(path);
}

QZDimmerProfileManager *QZDimmerProfileManager::sharedProfileManager()
{
    return s_sharedManager.get();
}

void QZDimmerProfileManager::releaseSharedDimmerProfileManager()
{
    if (!s_sharedManager)
        return;
    // Readers are pointed at the built-in curves first, then the old sets move to the retired
    // list. Moving a unique_ptr leaves the table at its address, so a pointer loaded earlier stays
    // valid after the manager is destroyed.
    s_sharedCurves.store(&builtInCurves(), std::memory_order_release);
    for (auto &curves : s_sharedManager->m_generations)
        s_retiredSharedCurves.push_back(std::move(curves));
    s_sharedManager.reset();
}

QString QZDimmerProfileManager::userProfilePath()
{
    return QZApplicationSupport::userSupportPath() + QLatin1Char('/') + QLatin1String(kProfileFileName);
}

void QZDimmerProfileManager::writeSharedDimmerProfilesToUserFile()
{
    if (!s_sharedManager)
        return;
    const QString path = userProfilePath();
    // QSaveFile does not create missing folders, so the support folder has to exist before saving.
    QDir().mkpath(QFileInfo(path).absolutePath());
    s_sharedManager->saveToFile(path, nullptr);
}

QString QZDimmerProfileManager::stringRepresentation() const
{
    const Curves &c = curves();
    QString text;
    // The longest row, "255=255" with its line break, takes 8 characters; the ninth leaves room
    // for the count and name lines.
    text.reserve(kNumberOfCurves * 256 * 9);
    text += stringWithFormat("%i\n", kNumberOfCurves);
    for (int t = 0; t < kNumberOfCurves; ++t) {
        text += QLatin1String(kCurveNames[t]);
        text += u'\n';
        for (int x = 0; x < 256; ++x)
            text += stringWithFormat("%i=%i\n", x, int(c[t][x]));
    }
    return text;
}

bool QZDimmerProfileManager::saveToFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The result needs no check here: QSaveFile remembers a write error and commit then fails,
    // leaving the previous file in place.
    file.write(stringRepresentation().toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool QZDimmerProfileManager::readFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaximumFileSize)
        return false;
    // Asking for one byte more than the limit detects a file that holds more than size() reported,
    // without reading it all.
    const QByteArray bytes = file.read(kMaximumFileSize + 1);
    if (bytes.size() > kMaximumFileSize)
        return false;
    return readFromString(QString::fromUtf8(bytes));
}

bool QZDimmerProfileManager::readFromString(const QString &text)
{
    const QStringList lines = nonEmptyLines(text);
    if (lines.isEmpty())
        return false;
    const qint64 n = intValue(lines.first());
    // Each curve takes a name line and 256 rows, after one count line: six curves make 1543 lines.
    // Any other total is refused before anything changes.
    if (n <= 0 || qint64(lines.size()) != 257 * n + 1)
        return false;
    // Starting from a copy of the current curves keeps those that a file with fewer than six does
    // not supply; curves beyond the sixth are ignored.
    auto curves = std::make_unique<Curves>(this->curves());
    const qint64 readable = std::min<qint64>(n, kNumberOfCurves);
    for (qint64 t = 0; t < readable; ++t) {
        const qsizetype first = 1 + t * 257 + 1; // past the count line and the name line
        for (int j = 0; j < 256; ++j) {
            // The row's position decides the input step; the text before "=" is not read. A row
            // without "=" gives 0, and a larger number keeps its low 8 bits, so 300 becomes 44.
            const QStringView line = lines[first + j];
            const qsizetype eq = line.indexOf(u'=');
            const int out = eq < 0 ? 0 : intValue(line.mid(eq + 1));
            (*curves)[t][j] = static_cast<std::uint8_t>(out & 0xff);
        }
    }
    installCurves(std::move(curves));
    return true;
}

QString QZDimmerProfileManager::csvProfiles() const
{
    const Curves &c = curves();
    QString text = QStringLiteral("profile a\n");
    // The input comes first, then the curves in index order; with the built-in curves the row for
    // 10 is 10,3,26,9,25,25,10.
    for (int x = 0; x < 256; ++x)
        text += stringWithFormat("%i,%i,%i,%i,%i,%i,%i\n", x, int(c[0][x]), int(c[1][x]), int(c[2][x]),
                                 int(c[3][x]), int(c[4][x]), int(c[5][x]));
    return text;
}

bool QZDimmerProfileManager::saveToCSV() const
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QFile file(desktop + QStringLiteral("/csvprofiles.csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = csvProfiles().toUtf8();
    // Counts as success only when QFile accepts all the bytes.
    return file.write(bytes) == bytes.size();
}

void QZDimmerProfileManager::setHotpatchEnabled(bool enabled)
{
    s_hotpatchEnabled.set(enabled);
}

void QZDimmerProfileManager::initHotpatchEnabled()
{
    s_hotpatchEnabled.initFromUserDefaults();
}

void QZDimmerProfileManager::toggleHotpatchEnabled()
{
    s_hotpatchEnabled.toggle();
}

} // namespace tessaline
