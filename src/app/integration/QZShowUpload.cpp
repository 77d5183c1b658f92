/*
 * Connects one open show with the cloud clients. An upload request only asks the client to
 * authorize; the show's data is produced later, in gotAccessToken, so it reflects the document at
 * that moment.
 */
#include "app/integration/QZShowUpload.h"

#include "app/integration/QZBoxAPIInterface.h"
#include "app/integration/QZDropboxAPIInterface.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "platform/CTError.h"

#include <QFileInfo>

namespace tessaline {

QZShowUpload::QZShowUpload(QZCueDocument &document)
    : m_document(document)
{
}

QZShowUpload::~QZShowUpload()
{
    // Asks for an existing client, as there is no callback to remove where none was made.
    if (QZBoxAPIInterface *box = QZBoxAPIInterface::existingSharedInterface())
        box->removeCallbackIfNecessary(this);
    if (QZDropboxAPIInterface *dropbox = QZDropboxAPIInterface::existingSharedInterface())
        dropbox->removeCallbackIfNecessary(this);
}

void QZShowUpload::uploadToBox()
{
    QZBoxAPIInterface::sharedQZBoxAPIInterface().authorizeWithCallbackDelegate(this);
}

void QZShowUpload::uploadToDropbox()
{
    QZDropboxAPIInterface::sharedQZDropboxAPIInterface().authorizeWithCallbackDelegate(this);
}

void QZShowUpload::gotAccessToken(QZCloudClient &client)
{
    CTError error;
    // A document without a file type yet is written as the standard show type.
    const std::optional<QByteArray> data = m_document.dataOfTypeError(
        m_document.fileType().isEmpty() ? QLatin1String(QZCueDocument::kShowFileType) : m_document.fileType(), &error);
    if (!data) {
        CTLog::log(QStringLiteral("The show could not be written for the upload."));
        client.postUploadFailure();
        return;
    }
    // An unsaved show has no file name, so its display name is used: "Untitled" becomes
    // "Untitled.qzcues".
    QString name = QFileInfo(m_document.fileURL()).fileName();
    if (name.isEmpty())
        name = m_document.displayName() + QStringLiteral(".qzcues");
    client.uploadContentFileName(*data, name);
}

} // namespace tessaline
