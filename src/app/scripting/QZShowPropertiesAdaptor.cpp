/*
 * Answers the standard Get, GetAll and Set calls from the show's meta-object. Each call passes the
 * gate first, then the interface check, then, for a single property, the lookup by name. Each of
 * these steps sends its own error reply when it fails, so the slot just returns and its empty
 * value never reaches the client.
 */
#include "app/scripting/QZShowPropertiesAdaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaProperty>

namespace tessaline {

QZShowPropertiesAdaptor::QZShowPropertiesAdaptor(QObject *show, const QDBusContext &context, QZScriptingCallGate &gate,
                                                 QString interfaceName)
    : QDBusAbstractAdaptor(show)
    , m_show(show)
    , m_context(context)
    , m_gate(gate)
    , m_interfaceName(std::move(interfaceName))
{
    setAutoRelaySignals(false);
}

bool QZShowPropertiesAdaptor::admit()
{
    // Tested first because message() and connection() mean something only during a D-Bus call.
    if (!m_context.calledFromDBus())
        return false; // only a D-Bus client reads through here
    if (m_gate.admit(m_context.message()))
        return true;
    m_context.setDelayedReply(true); // the refusal is the reply
    m_gate.sendRefusal(m_context.message(), m_context.connection());
    return false;
}

bool QZShowPropertiesAdaptor::knowsInterface(const QString &name)
{
    // D-Bus lets a caller leave the interface name empty, which is taken as the show's own.
    if (name.isEmpty() || name == m_interfaceName)
        return true;
    m_context.sendErrorReply(QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(name));
    return false;
}

int QZShowPropertiesAdaptor::propertyIndex(const QString &name)
{
    const QMetaObject *meta = m_show->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    // One test covers two cases: an unknown name gives -1, and an inherited property has an index
    // below the offset. QObject's objectName, at index 0, is therefore refused like a name that
    // does not exist.
    if (index < meta->propertyOffset()) {
        m_context.sendErrorReply(QDBusError::UnknownProperty, QStringLiteral("no property %1 here").arg(name));
        return -1;
    }
    return index;
}

QDBusVariant QZShowPropertiesAdaptor::Get(const QString &interface_name, const QString &property_name)
{
    if (!admit())
        return {};
    if (!knowsInterface(interface_name))
        return {};
    const int index = propertyIndex(property_name);
    if (index < 0)
        return {};
    return QDBusVariant(m_show->metaObject()->property(index).read(m_show));
}

QVariantMap QZShowPropertiesAdaptor::GetAll(const QString &interface_name)
{
    if (!admit())
        return {};
    if (!knowsInterface(interface_name))
        return {};
    QVariantMap all;
    const QMetaObject *meta = m_show->metaObject();
    // Starts at the offset so that GetAll lists just the properties Get would accept.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        all.insert(QLatin1String(meta->property(i).name()), meta->property(i).read(m_show));
    return all;
}

void QZShowPropertiesAdaptor::Set(const QString &interface_name, const QString &property_name, const QDBusVariant &value)
{
    if (!admit())
        return;
    if (!knowsInterface(interface_name))
        return;
    const int index = propertyIndex(property_name);
    if (index < 0)
        return;
    QMetaProperty property = m_show->metaObject()->property(index);
    if (!property.isWritable()) {
        m_context.sendErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("%1 cannot be set").arg(property_name));
        return;
    }
    QVariant converted = value.variant();
    // The value is converted in place to the property's declared type before writing. If the
    // conversion fails, write is not called, so the show keeps its old value; a failed write gives
    // the same error.
    if (!converted.convert(property.metaType()) || !property.write(m_show, converted))
        m_context.sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("%1 takes a value of type %2").arg(property_name, QLatin1String(property.typeName())));
}

} // namespace tessaline
