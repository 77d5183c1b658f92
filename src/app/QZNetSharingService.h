#pragma once

#include "app/QZHTTPRouter.h"
#include "app/QZLiveService.h"
#include "remote/QZNetSharingController.h"

#include <memory>

namespace tessaline {

// The "HTTP sharing" switch: the sharing server on "net_sharing_port" (0 lets
// the system choose), its requests routed to the shared windows. A port that
// cannot be bound leaves the switch off with a log line.
// Main thread.
class QZNetSharingService final : public QZLiveService
{
public:
    QZNetSharingService(QZHTTPRouter::Windows windows, QZNetSharingController::Options options = {});
    ~QZNetSharingService() override;

    bool isActive() const override { return m_server && m_server->isListening(); }
    bool start() override;
    void stop() override;

    // The running server (none while off).
    QZNetSharingController *server() const { return m_server.get(); }
    // host:port of the running server; empty while off.
    QString netSharingAddress() const;
    // Where the show is (or, while off, would be) served, for the menu:
    // "http://host:port", or the port on every interface.
    QString servedAddressDescription() const;
    // The show is (or, while off, would be) served on a loopback address
    // only: no other machine, a phone included, reaches it.
    bool servesThisComputerOnly() const;
    // At quit the stop alert is not wanted.
    void setStopAlertWanted(bool wanted) { m_stopAlertWanted = wanted; }
    QZHTTPRouter &router() { return m_router; }

private:
    QZHTTPRouter m_router;
    QZNetSharingController::Options m_options;
    std::unique_ptr<QZNetSharingController> m_server;
    bool m_stopAlertWanted = true;
};

} // namespace tessaline
