/*
 * Answers D-Bus calls on cue paths without keeping an object per cue. handleMessage puts a call to
 * the gate, finds the cue from the end of the path in the list chosen by the kind, and replies
 * through properties for reads and text edits or levelByScript for one channel. Paths are built by
 * exactNumberText and pathElementForNumber, and cueForPath reverses them, so the two directions
 * must change together. introspect describes the same interface as text and has to match what
 * handleMessage and properties accept.
 */
#include "app/scripting/QZCueScripting.h"

#include "app/scripting/QZScriptingCallGate.h"
#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueList.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueDocument.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QVariantMap>

namespace tessaline {

namespace {

constexpr const char *kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char *kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
constexpr const char *kLevels = "levels";
constexpr const char *kWhenString = "whenString";
constexpr const char *kWhatString = "whatString";
// A cue text longer than this is refused rather than stored.
constexpr qsizetype kMaxTextLength = 65536;

// A cue without the text gives an empty string, so the property still has a string value to send.
QString plain(const std::optional<CTAttributedString> &text)
{
    return text ? text->string() : QString(QLatin1String(""));
}

QDBusMessage invalidArgs(const QDBusMessage &message, const QString &text)
{
    return message.createErrorReply(QDBusError::InvalidArgs, text);
}

} // namespace

QZCueScripting::QZCueScripting(QZCueDocument &document, Kind kind, QZScriptingCallGate *gate)
    : m_document(document)
    , m_kind(kind)
    , m_gate(gate)
{
}

QString QZCueScripting::folderName(Kind kind)
{
    switch (kind) {
    case Kind::Groups:
        return QStringLiteral("groups");
    case Kind::Subs:
        return QStringLiteral("subs");
    case Kind::Cues:
        break;
    }
    return QStringLiteral("cues");
}

// Each character outside ASCII letters and digits becomes one underscore, which keeps to what
// D-Bus allows in a path element. Different texts can share a result, 12.5 and 12-5 for instance,
// so the step is reversible only for plain cue numbers.
QString QZCueScripting::pathElementForNumber(const QString &number)
{
    static const QRegularExpression notAllowed(QStringLiteral("[^A-Za-z0-9]"));
    return QString(number).replace(notAllowed, QStringLiteral("_"));
}

QString QZCueScripting::exactNumberText(const QZCue &cue)
{
    // Cues match within 0.001, so three fraction digits tell any two apart
    // (the lists' one digit does not for cues read from files: 5.25, 5.3).
    QString text = QString::number(double(cue.number()), 'f', 3);
    // The three fixed digits guarantee a point in the text, so only zeros behind it can go: 12.500
    // becomes 12.5, while 10.000 stops at the point, loses that next and keeps the zero of 10.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString QZCueScripting::pathForCue(const QString &showPath, const QZCue &cue) const
{
    return showPath + QLatin1Char('/') + folderName(m_kind) + QLatin1Char('/') + pathElementForNumber(exactNumberText(cue));
}

std::shared_ptr<QZCueList> QZCueScripting::list() const
{
    switch (m_kind) {
    case Kind::Groups:
        return m_document.groups();
    case Kind::Subs:
        return m_document.subs();
    case Kind::Cues:
        break;
    }
    return m_document.cues();
}

// Null for a path that does not end in a cue number, for a document without the list, and for a
// number the list does not hold.
std::shared_ptr<QZCue> QZCueScripting::cueForPath(const QString &path) const
{
    // One to seven digits, then optionally an underscore and up to four more, at the very end:
    // /shows/1/cues/12_5 captures 12 and 5 and becomes 12.5, while /shows/1/cues/12 has no second
    // group and stays 12. The folder name is not compared; the list depends on this object's kind
    // alone.
    static const QRegularExpression element(QStringLiteral("/(\\d{1,7})(?:_(\\d{1,4}))?$"));
    const QRegularExpressionMatch match = element.match(path);
    const auto cues = list();
    if (!match.hasMatch() || !cues)
        return nullptr;
    QString number = match.captured(1);
    if (match.hasCaptured(2))
        number += QLatin1Char('.') + match.captured(2);
    return QZCueNumberText::cueNamed(cues.get(), number, QZCueNumberText::Naming::Existing).cue;
}

// Checks the text's shape, then the channel range, then whether the channel has an intensity, and
// fills error before each empty return. When a level is returned, error keeps whatever the caller
// put there.
std::optional<double> QZCueScripting::levelByScript(const QZCueDocument &document, const QZCue *cue,
                                                    const QString &chan, QString &error)
{
    // Surrounding spaces pass, signs and exponents do not: 12 and 12.3 are accepted, -1 and a bare
    // "12." are refused. The digit limits also keep the value well within the conversions below.
    static const QRegularExpression shape(QStringLiteral("^\\s*\\d{1,5}(\\.\\d{1,3})?\\s*$"));
    if (!shape.match(chan).hasMatch()) {
        error = QStringLiteral("chan must be a channel number, or channel.subindex");
        return std::nullopt;
    }
    const QPointF decoded = QZStringUtilities::decodeChannelProperty(chan);
    const qint64 channel = qint64(decoded.x());
    // The null test must come first because the range test reads the cue. Channels count from 1,
    // so 0 is refused too.
    if (!cue || channel < 1 || channel > cue->numberOfChannels()) {
        error = QStringLiteral("no channel %1 in this cue").arg(chan.trimmed());
        return std::nullopt;
    }
    // A light without intensity (a colour mixer) has no level as a whole: 0
    // would read as dark while its red is at full.
    const auto lights = document.channelsSetup()->channelTemplateForNumber(channel);
    // Only a text without a point is stopped here; 5.2 names a parameter and goes on. A channel
    // with no template, or whose template has no parts, goes on as well.
    if (!chan.contains(u'.') && lights && !lights->parts().isEmpty() && !lights->hasSubchannelForSubindex(0)) {
        QStringList parameters;
        for (const auto &part : lights->parts())
            for (const auto &subchannel : part->subchannels())
                parameters << QStringLiteral("%1.%2 %3").arg(channel).arg(subchannel->subindex()).arg(subchannel->key());
        error = QStringLiteral("channel %1 has no intensity: ask for one of its parameters (%2)")
                    .arg(channel)
                    .arg(parameters.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return document.trackedLevels().levelForChannelSubindex(*cue, channel, qint64(decoded.y()));
}

// Returns a fragment, not a whole XML document: child nodes for the folder, interfaces for a cue,
// and an empty text for a path that names no cue.
QString QZCueScripting::introspect(const QString &path) const
{
    const auto cues = list();
    // The folder itself lists its cues as child nodes.
    if (path.endsWith(QLatin1Char('/') + folderName(m_kind))) {
        QString nodes;
        if (cues)
            for (const auto &cue : cues->cues())
                nodes += QStringLiteral("  <node name=\"%1\"/>\n").arg(pathElementForNumber(exactNumberText(*cue)));
        return nodes;
    }
    if (!cueForPath(path))
        return {};
    // The types declared here must be those properties puts in its map. The five marks are filled
    // in one pass, so an inserted name is not itself searched for marks.
    return QStringLiteral(
               "  <interface name=\"%1\">\n"
               "    <property name=\"%2\" type=\"as\" access=\"read\"/>\n"
               "    <property name=\"%3\" type=\"s\" access=\"readwrite\"/>\n"
               "    <property name=\"%4\" type=\"s\" access=\"readwrite\"/>\n"
               "    <method name=\"getLevelByScript\">\n"
               "      <arg name=\"chan\" type=\"s\" direction=\"in\"/>\n"
               "      <arg type=\"d\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"
               "  <interface name=\"%5\">\n"
               "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
               "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
               "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
               "  </interface>\n")
        .arg(QLatin1String(kInterfaceName), QLatin1String(kLevels), QLatin1String(kWhenString),
             QLatin1String(kWhatString), QLatin1String(kPropertiesInterface));
}

// True tells QtDBus that the message has been dealt with, false leaves it to QtDBus. A call the
// gate admits gets exactly one reply, sent at the end.
bool QZCueScripting::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // QtDBus answers introspection from introspect().
    if (message.interface() == QLatin1String(kIntrospectableInterface))
        return false;
    // Asked before the cue is looked up, so a refused caller does not learn whether the cue
    // exists. The refusal counts as handled; returning false would let QtDBus answer the same call
    // again.
    if (m_gate && !m_gate->admit(message)) {
        m_gate->sendRefusal(message, connection);
        return true;
    }
    const std::shared_ptr<QZCue> cue = cueForPath(message.path());
    QDBusMessage reply;
    if (!cue) {
        reply = message.createErrorReply(QDBusError::UnknownObject,
                                         QStringLiteral("no cue at %1").arg(message.path()));
    } else if (message.interface() == QLatin1String(kPropertiesInterface)) {
        reply = properties(message, cue);
    } else if ((message.interface().isEmpty() || message.interface() == QLatin1String(kInterfaceName))
               && message.member() == QLatin1String("getLevelByScript")) {
        // D-Bus lets a caller leave out the interface, so this method is found by its name alone,
        // while a property call must name its interface.
        const QVariantList arguments = message.arguments();
        // Stands as the answer for a wrong argument count or type, which never reaches
        // levelByScript; otherwise that function replaces it with its own reason.
        QString error = QStringLiteral("getLevelByScript takes one text, chan");
        std::optional<double> level;
        if (arguments.size() == 1 && arguments[0].userType() == QMetaType::QString)
            level = levelByScript(m_document, cue.get(), arguments[0].toString(), error);
        reply = level ? message.createReply(*level) : invalidArgs(message, error);
    } else {
        reply = message.createErrorReply(QDBusError::UnknownMethod,
                                         QStringLiteral("a cue has no method %1").arg(message.member()));
    }
    connection.send(reply);
    return true;
}

// The first argument must name the cue interface for Get, Set and GetAll alike. It is checked
// before the member, so a call without arguments is an argument error even when the member is
// unknown.
QDBusMessage QZCueScripting::properties(const QDBusMessage &message, const std::shared_ptr<QZCue> &cue)
{
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty() || arguments[0].toString() != QLatin1String(kInterfaceName))
        return invalidArgs(message, QStringLiteral("a cue's properties are those of %1").arg(QLatin1String(kInterfaceName)));
    // Built anew for each call, so the levels and texts are current, and shared by Get and GetAll
    // so that both offer the same names and values.
    const QVariantMap values{
        {QLatin1String(kLevels),
         m_document.trackedLevels().playedCue(*cue)->channelLevelsWithSubBufferMasterLevel(nullptr, 1.0f)},
        {QLatin1String(kWhenString), plain(cue->when())},
        {QLatin1String(kWhatString), plain(cue->what())},
    };
    const QString member = message.member();
    if (member == QLatin1String("GetAll") && arguments.size() == 1)
        return message.createReply(values);
    const QString name = arguments.size() >= 2 ? arguments[1].toString() : QString();
    if (member == QLatin1String("Get") && arguments.size() == 2) {
        if (!values.contains(name))
            return invalidArgs(message, QStringLiteral("a cue has no property %1").arg(name));
        // Get is declared to return a variant; without the QDBusVariant wrapper a text would go
        // out with signature s instead of v.
        return message.createReply(QVariant::fromValue(QDBusVariant(values.value(name))));
    }
    if (member == QLatin1String("Set") && arguments.size() == 3) {
        // Set carries its value inside a variant. An argument of another type unwraps to an
        // invalid value, which the string test below refuses.
        const QVariant value = arguments[2].value<QDBusVariant>().variant();
        // The name is judged before the value, so levels, or a name no cue has, gets the read-only
        // error whatever was sent.
        const bool when = name == QLatin1String(kWhenString);
        if (!when && name != QLatin1String(kWhatString))
            return message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("%1 cannot be set").arg(name));
        if (value.userType() != QMetaType::QString || value.toString().size() > kMaxTextLength)
            return invalidArgs(message, QStringLiteral("%1 takes a text").arg(name));
        // A text of exactly 65536 UTF-16 units still gets here, and so does an empty one, which is
        // stored as an empty text.
        const CTAttributedString text(value.toString());
        if (when)
            m_document.setCueWhen(cue, text);
        else
            m_document.setCueWhat(cue, text);
        return message.createReply();
    }
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("no property call %1 with these arguments").arg(member));
}

} // namespace tessaline
