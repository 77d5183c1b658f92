/*
 * Unpacks, reads and packs zip archives by running command line tools and judging them by their
 * exit status. Reading an XML root builds on reading one file's bytes, which in turn unpacks the
 * whole archive into a work folder, reads the file into memory and removes the folder again. Both
 * tools go through runTool(), which blocks until the process ends.
 */
#include "foundation/CTZipUtilities.h"

#include "foundation/CTLog.h"
#include "foundation/CTUUID.h"
#include "foundation/TildePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tessaline {

namespace {

// Runs the tool in the folder and waits; its exit status or kToolDidNotRun.
int runTool(const QString &name, const QStringList &arguments, const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        CTLog::log(QStringLiteral("Could not find the program %1").arg(name));
        return CTZipUtilities::kToolDidNotRun;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    // No prompt can wait for an answer: a question about an existing file reads end of input.
    process.setStandardInputFile(QProcess::nullDevice());
    // The tool's messages are thrown away, so the exit status is all a caller learns about a
    // failed run.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The -1 waits without a time limit. A crashed process has no meaningful exit code, so it is
    // reported like one that did not start.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)
        || process.exitStatus() != QProcess::NormalExit) {
        CTLog::log(QStringLiteral("Could not run %1: %2").arg(program, process.errorString()));
        return CTZipUtilities::kToolDidNotRun;
    }
    return process.exitCode();
}

// A relative path that begins with "-" would be read as an option.
QString safeArgument(const QString &path)
{
    // For example "-a.txt" becomes "./-a.txt", which names the same file.
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

void removeWorkFolder(const QString &folder)
{
    if (!QDir(folder).removeRecursively())
        qWarning("Could not remove temporary item at %s", qUtf8Printable(folder));
}

} // namespace

QString CTZipUtilities::unzippedDirectoryFromPath(const QString &path)
{
    const QFileInfo archive(stringByExpandingTildeInPath(path));
    if (!archive.exists() || archive.isDir())
        return QString();
    // The UUID gives each call its own folder, so calls running at the same time do not mix their
    // files.
    const QString folder = QDir::tempPath() + u'/' + QLatin1String(kWorkFolderName) + u'/'
                         + CTUUID::generateUUIDString();
    if (!QDir().mkpath(folder)) {
        CTLog::log(QStringLiteral("Could not create the folder %1").arg(folder));
        return QString();
    }
    // Any status but 0 counts as failure, unzip's warning status 1 included, and whatever was
    // unpacked by then is removed.
    if (runTool(QStringLiteral("unzip"), {archive.absoluteFilePath()}, folder) != 0) {
        removeWorkFolder(folder);
        return QString();
    }
    return folder;
}

std::optional<QByteArray> CTZipUtilities::contentsOfFileInZippedArchiveAtPath(const QString &fileName,
                                                                              const QString &archivePath)
{
    const QString folder = unzippedDirectoryFromPath(archivePath);
    if (folder.isNull())
        return std::nullopt;
    std::optional<QByteArray> contents;
    const QFileInfo file(folder + u'/' + fileName);
    // Links in the temporary folder's own path are resolved here as they are for the file, or the
    // prefix test would fail for files that are inside. The final slash keeps a folder ".../ab"
    // from matching ".../abc/file".
    const QString root = QFileInfo(folder).canonicalFilePath() + u'/';
    // Only a regular file inside the work folder: a link or "../" in an archive
    // must not reach files elsewhere.
    if (file.isFile() && !file.isSymLink() && file.canonicalFilePath().startsWith(root)) {
        QFile reader(file.filePath());
        if (reader.open(QIODevice::ReadOnly))
            contents = reader.readAll();
    }
    // The reader has closed at the end of its block and the bytes are in memory, so the folder can
    // go whether or not the read worked.
    removeWorkFolder(folder);
    return contents;
}

CTXMLObject::Ptr CTZipUtilities::rootWithContentsOfFileInZippedArchiveAtPath(const QString &fileName,
                                                                             const QString &archivePath)
{
    const std::optional<QByteArray> contents = contentsOfFileInZippedArchiveAtPath(fileName, archivePath);
    if (!contents)
        return nullptr;
    return CTXMLObject::rootWithData(*contents);
}

int CTZipUtilities::zipFileDestination(const QString &path, const QString &destination)
{
    const QFileInfo archive(stringByExpandingTildeInPath(path));
    // The archive's path is absolute and cannot begin with "-", so the destination alone needs the
    // "./" treatment. A tilde in the destination is not expanded.
    return runTool(QStringLiteral("zip"),
                   {QStringLiteral("-q"), QStringLiteral("-r"), archive.absoluteFilePath(),
                    safeArgument(destination)},
                   archive.absolutePath());
}

} // namespace tessaline
