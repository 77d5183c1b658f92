#pragma once

#include "app/integration/QZCloudClient.h"

#include <memory>

namespace tessaline {

// A service's one client for the whole program: made on first use, kept
// until released at quit (which forgets its token).
// Main thread.
template <class Client>
class SharedCloudClient : public QZCloudClient
{
public:
    static Client &sharedInterface()
    {
        if (!slot())
            slot() = std::make_unique<Client>();
        return *slot();
    }
    static Client *existingSharedInterface() { return slot().get(); }
    static void releaseSharedInterface() { slot().reset(); }

private:
    static std::unique_ptr<Client> &slot()
    {
        static std::unique_ptr<Client> shared;
        return shared;
    }
};

} // namespace tessaline
