#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <memory>

// One named OSC destination of a show: a label, an address text (a "tcp"
// prefix sends over TCP) and a port. Stored in the show file as an "out"
// element with "name", "ip" and "port" children. Threads: main thread only.
namespace tessaline {

class QZOSCDestination
{
public:
    using Ptr = std::shared_ptr<QZOSCDestination>;

    explicit QZOSCDestination(const QString &label = QString()) : m_label(label) {}
    static Ptr destinationWithLabel(const QString &label);
    static Ptr destinationWithLabelAddressPort(const QString &label, const QString &address, int port);
    static Ptr destinationWithXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    const QString &label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    // Null when not set.
    const QString &ipaddress() const { return m_ipaddress; }
    void setIpaddress(const QString &address) { m_ipaddress = address; }
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }

private:
    int m_port = 0;
    QString m_ipaddress;
    QString m_label;
};

} // namespace tessaline
