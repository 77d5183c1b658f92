#pragma once

#include "app/scripting/QZScriptingCallGate.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusVariant>
#include <QString>
#include <QVariantMap>

// The properties of a show's scripting object on D-Bus. QtDBus would read an
// exported object's properties itself, past the show's call gate, however
// fast a client asks; this adaptor takes the object's Properties calls (Get,
// GetAll, Set) in their place, each admitted by the gate and charged the
// main-thread time it took, like every other call of the show.
// Main thread (a child of the show's object).
namespace tessaline {

class QZShowPropertiesAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // The interface is described once, by QtDBus's own standard entry.
    Q_CLASSINFO("D-Bus Introspection", "\n")

public:
    // show: the exported object (the parent), whose D-Bus context QtDBus sets
    // for the adaptor's calls too; interfaceName: the one its properties belong to.
    QZShowPropertiesAdaptor(QObject *show, const QDBusContext &context, QZScriptingCallGate &gate, QString interfaceName);

public Q_SLOTS:
    QDBusVariant Get(const QString &interface_name, const QString &property_name);
    QVariantMap GetAll(const QString &interface_name);
    void Set(const QString &interface_name, const QString &property_name, const QDBusVariant &value);

private:
    // False, with the busy answer sent, when the caller has used its share
    // (and for a call not from D-Bus).
    bool admit();
    bool knowsInterface(const QString &name);
    int propertyIndex(const QString &name);

    QObject *m_show; // not owned: the parent
    const QDBusContext &m_context; // the parent's
    QZScriptingCallGate &m_gate;
    const QString m_interfaceName;
};

} // namespace tessaline
