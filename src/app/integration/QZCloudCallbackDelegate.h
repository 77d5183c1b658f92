#pragma once

namespace tessaline {

class QZCloudClient;

// What a cloud client tells once it holds an access token: the show then
// hands the client its file data with uploadContentFileName.
// Main thread.
class QZCloudCallbackDelegate
{
public:
    virtual ~QZCloudCallbackDelegate() = default;
    virtual void gotAccessToken(QZCloudClient &client) = 0;
};

} // namespace tessaline
