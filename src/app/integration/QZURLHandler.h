#pragma once

#include <QString>

namespace tessaline {

// Dispatches a URL that the desktop opened with the program: the cloud
// services' redirects go to their clients, the program's own scheme does
// nothing, any other scheme is logged. Schemes compare exactly.
// Main thread.
class QZURLHandler
{
public:
    static constexpr const char *kOwnScheme = "tessaline";

    QZURLHandler() = delete;
    static void handleURL(const QString &text);
};

} // namespace tessaline
