/*
 * Converts one address-to-command mapping to and from its XML element and tests it against
 * received messages. The address is held as split parts, the form matchesOSCAddress takes, and is
 * joined again only when text is needed.
 */
#include "remote/QZOSCAction.h"

namespace tessaline {

QZOSCAction::QZOSCAction(const QString &address, const QString &command)
    : m_address_pattern(QZOSCMessage::addressPartsWithString(address))
    , m_command(command)
{
}

QZOSCAction::QZOSCAction(const CTXMLObject &element)
    : m_command(QLatin1String(""))
{
    if (const auto addr = element.oneChildWithIdent(QStringLiteral("addr")))
        setAddressPatternWithString(addr->data());
    // The command starts empty but not null; a missing cmd or one with null data leaves it so.
    if (const auto cmd = element.oneChildWithIdent(QStringLiteral("cmd")); cmd && !cmd->data().isNull())
        m_command = cmd->data();
}

void QZOSCAction::addXMLObjectTo(CTXMLObject &parent) const
{
    const auto element = parent.addChildWithIdent(QString::fromLatin1(kElement));
    element->addChildWithIdentData(QStringLiteral("addr"), addressPatternString());
    element->addChildWithIdentData(QStringLiteral("cmd"), m_command);
}

void QZOSCAction::setAddressPatternWithString(const QString &text)
{
    m_address_pattern = QZOSCMessage::addressPartsWithString(text);
}

QString QZOSCAction::addressPatternString() const
{
    QString text;
    // Each part brings its own slash: "fader" and "1" give "/fader/1", and no parts give an empty
    // text.
    for (const QString &part : m_address_pattern)
        text += u'/' + part;
    return text;
}

QString QZOSCAction::popUICommandString()
{
    // Reading also clears, so a second call gets a null string and a piece is handed out once.
    return std::exchange(m_uiCommand, QString());
}

bool QZOSCAction::matchesOSCMessage(const QZOSCMessage &message) const
{
    return message.matchesOSCAddress(m_address_pattern);
}

} // namespace tessaline
