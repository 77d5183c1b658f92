#pragma once

#include "foundation/CTXMLObject.h"
#include "remote/QZOSCMessage.h"

#include <QString>
#include <QStringList>

#include <optional>

// One user OSC action of a show: an address mapped to a console command
// (/fader/1 to "1@%p"). While it fires it carries the received message, and
// the UI piece that the interpreter hands to the main thread.
// A value type: the dispatch fires copies, so a message never outlives the
// firing that needs it and nothing is left to release.
// Threads: main thread.
namespace tessaline {

class QZOSCAction
{
public:
    static constexpr char kElement[] = "osc_action";

    QZOSCAction() = default;
    QZOSCAction(const QString &address, const QString &command);
    explicit QZOSCAction(const CTXMLObject &element);
    // Appends the "osc_action" element to parent.
    void addXMLObjectTo(CTXMLObject &parent) const;

    const QStringList &addressPattern() const { return m_address_pattern; }
    void setAddressPattern(const QStringList &parts) { m_address_pattern = parts; }
    void setAddressPatternWithString(const QString &text);
    QString addressPatternString() const;

    const QString &command() const { return m_command; }
    void setCommand(const QString &command) { m_command = command; }
    const QString &uiCommand() const { return m_uiCommand; }
    void setUiCommand(const QString &piece) { m_uiCommand = piece; }
    QString popUICommandString();

    const std::optional<QZOSCMessage> &message() const { return m_message; }
    void beginActionWithMessage(const QZOSCMessage &message) { m_message = message; }
    void endAction() { m_message.reset(); }

    // The received address parts act as patterns against this action's plain address.
    bool matchesOSCMessage(const QZOSCMessage &message) const;

private:
    QStringList m_address_pattern;
    QString m_command;
    QString m_uiCommand;
    std::optional<QZOSCMessage> m_message;
};

} // namespace tessaline
