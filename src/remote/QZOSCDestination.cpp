/*
 * Builds a destination from a label, from its three values or from an "out" element, and writes it
 * back as one. The factories all go through destinationWithLabel, so what the caller or the
 * element does not supply keeps its default: a null address and port 0.
 */
#include "remote/QZOSCDestination.h"

namespace tessaline {

QZOSCDestination::Ptr QZOSCDestination::destinationWithLabel(const QString &label)
{
    return std::make_shared<QZOSCDestination>(label);
}

QZOSCDestination::Ptr QZOSCDestination::destinationWithLabelAddressPort(const QString &label, const QString &address,
                                                                        int port)
{
    auto d = destinationWithLabel(label);
    d->m_ipaddress = address;
    d->m_port = port;
    return d;
}

QZOSCDestination::Ptr QZOSCDestination::destinationWithXMLObject(const CTXMLObject &element)
{
    const auto name = element.oneChildWithIdent(QStringLiteral("name"));
    auto d = destinationWithLabel(name ? name->data() : QLatin1String(""));
    if (d->m_label.isNull())
        d->m_label = QLatin1String("");
    // A present "ip" child without data gives a non-null address, which keeps it distinct from a
    // missing child, where the address stays null.
    if (const auto ip = element.oneChildWithIdent(QStringLiteral("ip")))
        d->m_ipaddress = ip->data().isNull() ? QLatin1String("") : ip->data();
    if (const auto port = element.oneChildWithIdent(QStringLiteral("port")))
        d->m_port = port->intData();
    return d;
}

CTXMLObject::Ptr QZOSCDestination::xmlobject() const
{
    auto out = CTXMLObject::objectWithIdent(QStringLiteral("out"));
    out->addChildWithIdentData(QStringLiteral("name"), m_label);
    out->addChildWithIdentIfNonNullData(QStringLiteral("ip"), m_ipaddress);
    out->addChildWithIdentIntData(QStringLiteral("port"), m_port);
    return out;
}

} // namespace tessaline
