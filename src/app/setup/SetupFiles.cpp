/*
 * Reads and checks the files the setup windows import and supplies the folders their panels open
 * in. Both import functions first go through one reader with a size limit, then check the form and
 * the kind of the content. The first check to fail shows an alert and ends the import with an
 * empty result, so callers only need to stop.
 */
#include "app/setup/SetupFiles.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tessaline {

namespace {

// Far above any real table (a full profile text is under 100 KiB): a larger
// file is not one of ours and is not read into memory.
constexpr qint64 kMaximumImportBytes = 8 * 1024 * 1024;

std::optional<QByteArray> readBytes(const QString &path, const QString &title)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuseImport(title, path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaximumImportBytes) {
        refuseImport(title, path, QStringLiteral("The file is too large."));
        return std::nullopt;
    }
    // The read is capped as well, because a size taken beforehand need not hold for a pipe or a
    // file still being written.
    return file.read(kMaximumImportBytes + 1);
}

} // namespace

QString setupFilesFolder()
{
    const QString folder = QDir(QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("tessaline"));
    QDir().mkpath(folder);
    return folder;
}

QString exportFilesFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that does not exist, hence the check on disk.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void refuseImport(const QString &title, const QString &path, const QString &why)
{
    const QString name = QFileInfo(path).fileName();
    // All three values are put in by one arg call, so a percent sign in a file name is not taken
    // for a placeholder.
    CTLog::log(QStringLiteral("%1: \u201c%2\u201d refused: %3").arg(title, name, why));
    AlertRequest request;
    request.messageText = QStringLiteral("\u201c%1\u201d cannot be imported.").arg(name);
    request.informativeText = why;
    request.buttonTitles << QStringLiteral("OK");
    AlertPresenter::current()->runModal(request);
}

CTXMLObject::Ptr importXMLRoot(const QString &path, const QString &rootName, const QString &title)
{
    const auto bytes = readBytes(path, title);
    if (!bytes)
        return nullptr;
    QString problem;
    auto root = CTXMLObject::wellFormedRootWithData(*bytes, &problem);
    if (!root) {
        refuseImport(title, path,
                     problem.isEmpty() ? QStringLiteral("The file is not XML.")
                                       : QStringLiteral("The file is not well-formed XML (%1).").arg(problem));
        return nullptr;
    }
    if (!root->compareIdent(rootName)) {
        refuseImport(title, path, QStringLiteral("The file holds \u201c%1\u201d, not \u201c%2\u201d.").arg(root->ident(), rootName));
        return nullptr;
    }
    return root;
}

std::optional<QString> importText(const QString &path, const std::function<bool(const QString &)> &accept,
                                  const QString &title)
{
    const auto bytes = readBytes(path, title);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(*bytes);
    // The error flag means something only after the decoder has run, which the assignment to text
    // brings about. A zero character is valid UTF-8 but points to a binary file, hence the second
    // test.
    if (decode.hasError() || text.contains(QChar(0))) {
        refuseImport(title, path, QStringLiteral("The file is not UTF-8 text."));
        return std::nullopt;
    }
    // Asked last, so accept sees only text that decoded without error.
    if (!accept(text)) {
        refuseImport(title, path, QStringLiteral("The file does not hold what this table takes."));
        return std::nullopt;
    }
    return text;
}

bool exportText(const QString &path, const QString &text)
{
    return CTXMLObject::writeBytesToFile(path, text.toUtf8());
}

} // namespace tessaline
