#include "platform/CTSafeFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tessaline {

bool writeFileSafely(const QString &path, const QByteArray &bytes, CTError *error,
                     const std::function<void(QSaveFile &)> &beforeCommit)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString &reason) {
        if (error) {
            error->domain = QString::fromLatin1(kCTDocumentErrorDomain);
            error->code = kCTDocumentErrorParam;
            error->localizedDescription =
                QStringLiteral("The file \u201c%1\u201d could not be saved.").arg(QFileInfo(path).fileName());
            error->localizedFailureReason = reason;
        }
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name was given."));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (beforeCommit)
        beforeCommit(file);
    if (!file.commit())
        return fail(file.errorString().isEmpty() ? QStringLiteral("The write was cancelled.") : file.errorString());
    return true;
}

} // namespace tessaline
