/*
 * Copies shipped example files to the user's folders and opens web pages, documents and folders
 * through one replaceable opener. The copy actions go through copyFileNamedToPathMessage, which
 * prepares the target folder, has copyTree do the work and then reports the result to the user.
 * The manual pages share openShippedDocument, which looks for the file before opening it. Web
 * addresses are looked up by key at the moment of the call. The paths and the opener are set at
 * construction and are not changed by the actions.
 */
#include "app/integration/QZResourceCopier.h"

#include "app/integration/IntegrationStrings.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTStatusMessage.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/TildePath.h"
#include "patch/QZDimmerProfileManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessaline {

namespace {

// Level of a status report that alerts the user.
constexpr quint64 kAlertingStatusLevel = 33;

// Copies a file or a whole folder; nothing is overwritten.
bool copyTree(const QString &source, const QString &destination, QString &error)
{
    // Calls itself for each entry of a folder, so the checks for a missing source and an existing
    // destination are repeated at each level. On failure the error text is set and names the path
    // concerned or gives the file system's reason.
    const QFileInfo info(source);
    if (!info.exists()) {
        error = QStringLiteral("%1 does not exist").arg(source);
        return false;
    }
    // Tested before the file and folder cases split, since mkpath succeeds on a folder that is
    // already there and the copy would then merge into it.
    if (QFileInfo::exists(destination)) {
        error = QStringLiteral("%1 already exists").arg(destination);
        return false;
    }
    if (info.isFile()) {
        QFile file(source);
        if (!file.copy(destination)) {
            error = file.errorString();
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(destination)) {
        error = QStringLiteral("cannot make %1").arg(destination);
        return false;
    }
    const QDir from(source);
    // Hidden entries are listed too, while "." and ".." must stay out or the recursion would not
    // end. The first failure stops the walk, and entries copied before it stay in place.
    for (const QFileInfo &entry : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!copyTree(entry.filePath(), destination + QLatin1Char('/') + entry.fileName(), error))
            return false;
    return true;
}

} // namespace

// An empty profiles path selects the user's own profile file, and an empty opener selects the
// desktop's. Tests can pass both to keep away from the real desktop.
QZResourceCopier::QZResourceCopier(QString resources, QString downloads, URLOpener opener, QString profiles)
    : m_resources(std::move(resources))
    , m_downloads(std::move(downloads))
    , m_profiles(profiles.isEmpty() ? QZDimmerProfileManager::userProfilePath() : std::move(profiles))
    , m_open(opener ? std::move(opener) : URLOpener([](const QUrl &url) { QDesktopServices::openUrl(url); }))
{
}

QZResourceCopier::QZResourceCopier()
    : QZResourceCopier(QZApplicationSupport::appSupportPath(),
                       QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
{
}

bool QZResourceCopier::copyFileNamedToPathMessage(const QString &name, const QString &destination,
                                                  const QString &message)
{
    QString error;
    // cleanPath also drops a trailing slash, which the next steps rely on. For
    // "/home/u/Downloads/Scripts/" the target becomes "/home/u/Downloads/Scripts" and its parent
    // "/home/u/Downloads". With the slash kept, the parent would be the Scripts folder itself;
    // mkpath would create it and copyTree would refuse it as already existing.
    const QString target = QDir::cleanPath(stringByExpandingTildeInPath(destination));
    // The downloads folder may not exist yet (a fresh account, a minimal desktop).
    const QString folder = QFileInfo(target).absolutePath();
    if (!m_resources.isEmpty() && !QDir().mkpath(folder))
        error = QStringLiteral("cannot make %1").arg(folder);
    // An error from making the folder skips the copy and is reported below. The name is appended
    // directly to the resources path, so it has to bring its own leading slash.
    const bool copied = error.isEmpty() && !m_resources.isEmpty() && copyTree(m_resources + name, target, error);
    if (!copied) {
        // With an empty resources path nothing is attempted and no error is set, so the call
        // returns false without an alert.
        if (!error.isEmpty())
            CTLog::alertUserToStatusLevel(QStringLiteral("Error copying files: %1").arg(error), kAlertingStatusLevel);
        return false;
    }
    if (!message.isEmpty())
        AlertPresenter::tell(QStringLiteral("Success!"), message);
    return true;
}

bool QZResourceCopier::copyBuiltinScripts()
{
    // The destination has a fixed name, so a second copy is refused with an alert as long as the
    // first is still in the downloads folder.
    return copyFileNamedToPathMessage(QStringLiteral("/scripts"),
                                      m_downloads + QStringLiteral("/Tessaline example scripts/"),
                                      QStringLiteral("Example scripts copied to downloads."));
}

bool QZResourceCopier::copyUserProfiles()
{
    // The profile file's parent folder is created on the way if needed. The message shows the path
    // with the platform's own separators.
    return copyFileNamedToPathMessage(QStringLiteral("/profiles.txt"), m_profiles,
                                      QStringLiteral("User profiles installed in %1.")
                                          .arg(QDir::toNativeSeparators(m_profiles)));
}

bool QZResourceCopier::copyOSCTwoSceneFiles()
{
    // The show only: no controller layout of ours is shipped beside it.
    return copyFileNamedToPathMessage(QStringLiteral("/Two Scene Preset Demo.qzcues"),
                                      m_downloads + QStringLiteral("/Two Scene Preset Demo.qzcues"),
                                      QStringLiteral("Two Scene Preset Demo files copied to downloads."));
}

void QZResourceCopier::copyArduinoSketches()
{
    m_open(QUrl(integrationString(QStringLiteral("qzarduino_url"))));
}

void QZResourceCopier::openD2XXDownloadPage()
{
    m_open(QUrl(integrationString(QStringLiteral("d2xx_download_url"))));
}

void QZResourceCopier::openQZWebsite()
{
    m_open(QUrl(integrationString(QStringLiteral("qzwebsite_url"))));
}

void QZResourceCopier::showSupportQuillane()
{
    m_open(QUrl::fromLocalFile(m_resources + QStringLiteral("/support_quillane.html")));
}

bool QZResourceCopier::openManual()
{
    return openShippedDocument(QStringLiteral("/doc/README.md"));
}

bool QZResourceCopier::openOperatorReference()
{
    return openShippedDocument(QStringLiteral("/doc/docs/reference.md"));
}

bool QZResourceCopier::openShippedDocument(const QString &name)
{
    const QString path = m_resources + name;
    // isFile is false for a folder as well as for a missing path, so both are reported instead of
    // being passed to the opener.
    if (!QFileInfo(path).isFile()) {
        CTLog::reportStatusLevel(QStringLiteral("The manual is not installed: %1 is missing.")
                                     .arg(QDir::toNativeSeparators(path)),
                                 StatusLevelError);
        return false;
    }
    m_open(QUrl::fromLocalFile(path));
    return true;
}

void QZResourceCopier::openUserLibraryFolder()
{
    m_open(QUrl::fromLocalFile(QZApplicationSupport::userSupportPath()));
}

} // namespace tessaline
