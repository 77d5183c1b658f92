#pragma once

#include "app/integration/QZCloudCallbackDelegate.h"

namespace tessaline {

class QZCueDocument;

// A show's uploads to the cloud services: asks a client to authorise and,
// once it holds a token, hands it the show's file data. Tells the clients
// when the show goes, so a late token finds no closed show.
// Main thread.
class QZShowUpload final : public QZCloudCallbackDelegate
{
public:
    explicit QZShowUpload(QZCueDocument &document);
    ~QZShowUpload() override;
    QZShowUpload(const QZShowUpload &) = delete;
    QZShowUpload &operator=(const QZShowUpload &) = delete;

    void uploadToBox();
    void uploadToDropbox();
    void gotAccessToken(QZCloudClient &client) override;

private:
    QZCueDocument &m_document;
};

} // namespace tessaline
