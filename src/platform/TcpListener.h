#pragma once

#include "platform/StreamSocket.h"
#include "platform/WakeableDescriptor.h"

namespace tessaline {

// A listening TCP socket. As TcpSocket, the descriptor lives until the
// destructor and close() wakes a waiting accept() through a wake descriptor.
// Threads: one owner thread for listen/accept; close() from any thread.
class TcpListener final : public StreamListener
{
public:
    TcpListener();
    ~TcpListener() override = default;
    TcpListener(const TcpListener &) = delete;
    TcpListener &operator=(const TcpListener &) = delete;

    int listen(quint32 address, quint16 port, int backlog) override;
    std::unique_ptr<StreamSocket> accept(std::chrono::milliseconds timeout) override;
    void close() override;
    bool isListening() const override;
    quint16 localPort() const override;

private:
    WakeableDescriptor m_socket;
};

} // namespace tessaline
