/*
 * Publishes one show on the session bus and turns the calls it receives into work on the document,
 * command line, playback and DMX input. The constructor joins a connection shared by the process,
 * registers the show and its three cue lists, and keeps the object path only if the show itself
 * was registered; the destructor withdraws the whole tree. Slots check their input before acting
 * and report failure as a D-Bus error, while the same slots called inside the process send no
 * reply. Commands and channel data imports run under a pause of the update script, which is
 * restored when they end.
 */
#include "app/scripting/QZShowScripting.h"

#include "app/QZChannelDisplay.h"
#include "app/QZDisplayModes.h"
#include "app/TessalineAppDelegate.h"
#include "app/scripting/QZShowPropertiesAdaptor.h"
#include "app/scripting/QZUpdateScript.h"
#include "app/tables/QZShowImportExport.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZChannelSummaryImport.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "dmx/QZDocumentDMXInput.h"
#include "foundation/CTLog.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZOSCSenderInterface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <optional>

namespace tessaline {

namespace {

// Counts up and is not reset, so a path such as /shows/1 is not given to a second show in the same
// process, and a client still holding a closed show's path does not reach another one.
std::atomic<int> s_nextShow{1};

// The connection is found again by this name, both for later shows and in the destructor.
constexpr const char *kConnectionName = "tessaline-scripting";
// The display an automatic layout is laid out in for export when the show has no window.
constexpr QSizeF kExportViewport{1024, 768};

// The session bus with the console's well-known name. A lost bus (its
// daemon restarted) is connected again for the next show; a missing one is
// logged once per process.
std::optional<QDBusConnection> scriptingBus()
{
    static bool failureLogged = false;
    const QString name = QLatin1String(kConnectionName);
    // Constructing by name only looks up a connection made earlier; it opens nothing and is simply
    // not connected if there is none.
    if (QDBusConnection existing(name); existing.isConnected())
        return existing;
    // The dead connection has to give up its name first, because connectToBus returns an existing
    // connection of the same name instead of opening a new one.
    QDBusConnection::disconnectFromBus(name);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                            : QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        // Drops the failed entry so that the next call starts from nothing and tries the bus
        // again.
        QDBusConnection::disconnectFromBus(name);
        if (!failureLogged)
            CTLog::log(QStringLiteral("No D-Bus session bus: shows cannot be scripted from outside."));
        failureLogged = true;
        return std::nullopt;
    }
    // A taken name is logged but does not stop publishing: the bus is still returned, and clients
    // can reach the shows by the connection's unique name.
    if (!bus.registerService(QLatin1String(QZShowScripting::kServiceName)))
        CTLog::log(QStringLiteral("D-Bus name %1 is taken (another console?); shows answer at %2")
                       .arg(QLatin1String(QZShowScripting::kServiceName), bus.baseService()));
    return bus;
}

QStringList numbersOf(const std::shared_ptr<QZCueList> &list)
{
    // A missing list gives an empty result, the same as a list without cues.
    QStringList numbers;
    if (list)
        for (const auto &cue : list->cues())
            numbers << QZCueScripting::exactNumberText(*cue);
    return numbers;
}

// Keeps the update script quiet while a scripted command runs.
class UpdateScriptPause
{
public:
    // Remembers the state before switching it off, so pauses can nest: an inner one finds the
    // script inactive and leaves it inactive, and only the outermost brings back the active state.
    UpdateScriptPause()
        : m_script(QZUpdateScript::shared())
        , m_was(m_script && m_script->updateScriptActive())
    {
        if (m_script)
            m_script->setUpdateScriptActive(false);
    }
    // The former state is put back before the change is reported, so the report reaches the script
    // as it was before the pause.
    ~UpdateScriptPause()
    {
        if (!m_script)
            return;
        m_script->setUpdateScriptActive(m_was);
        m_script->scriptedChangeMade();
    }
    UpdateScriptPause(const UpdateScriptPause &) = delete;
    UpdateScriptPause &operator=(const UpdateScriptPause &) = delete;

private:
    // Not owned, and null when there is no shared update script; the pause then does nothing.
    QZUpdateScript *m_script;
    bool m_was;
};

// The values index the table in setSwitch, so the order here and there must change together.
enum Switch { Ethernet, OSCIn, OSCOut, MIDIIn, MIDIOut };

} // namespace

QZShowScripting::QZShowScripting(QZCueDocument &document, QZCommandLineController &commandLine,
                                 QZDocumentPlayback &playback, QZDocumentDMXInput &dmxInput)
    : m_document(document)
    , m_commandLine(commandLine)
    , m_playback(playback)
    , m_dmxInput(dmxInput)
    , m_lists{QZCueScripting(document, QZCueScripting::Kind::Cues, &m_gate),
              QZCueScripting(document, QZCueScripting::Kind::Groups, &m_gate),
              QZCueScripting(document, QZCueScripting::Kind::Subs, &m_gate)}
{
    // Hooked up before the object is registered, so that no call can arrive while the gate does
    // not yet know the questions.
    m_gate.holdWhileAsking(&document.questions());
    // Without a bus the object stays usable inside the process; m_path remains empty, which the
    // destructor and presets take as "not published".
    const std::optional<QDBusConnection> bus = scriptingBus();
    if (!bus)
        return;
    const QString path = QStringLiteral("/shows/%1").arg(s_nextShow++);
    QDBusConnection connection(*bus);
    // Properties are described as exported and answered by the adaptor, through the gate.
    new QZShowPropertiesAdaptor(this, *this, m_gate, QLatin1String(kInterfaceName)); // owned by this object
    if (!connection.registerObject(path, this,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                       | QDBusConnection::ExportAdaptors)) {
        CTLog::log(QStringLiteral("Could not publish the show at %1 on D-Bus").arg(path));
        return;
    }
    // Set only after registration succeeded, so the destructor withdraws nothing that was never
    // published and presets gives out no path that nobody answers.
    m_path = path;
    // Each list is one virtual object answering for its whole subtree, so cues can come and go
    // without being registered one by one. A list that fails is logged and the others are still
    // tried.
    for (QZCueScripting &list : m_lists)
        if (!connection.registerVirtualObject(path + QLatin1Char('/') + QZCueScripting::folderName(list.kind()), &list,
                                              QDBusConnection::SubPath))
            CTLog::log(QStringLiteral("Could not publish the %1 of the show at %2 on D-Bus")
                           .arg(QZCueScripting::folderName(list.kind()), path));
}

std::optional<QDBusConnection> QZShowScripting::consoleBus()
{
    return scriptingBus();
}

// The connection outlives the show and holds plain pointers to it and to its lists. Unregistering
// the tree, not just the one path, removes the lists' entries too; without it a later call would
// reach destroyed objects.
QZShowScripting::~QZShowScripting()
{
    if (!m_path.isEmpty())
        QDBusConnection(QLatin1String(kConnectionName)).unregisterObject(m_path, QDBusConnection::UnregisterTree);
}

// Returns true for calls from inside the process, which are not gated. On false the reply has
// already been sent, so the caller must return without answering or acting.
bool QZShowScripting::admitCall()
{
    if (!calledFromDBus() || m_gate.admit(message()))
        return true;
    setDelayedReply(true); // the refusal is the reply
    m_gate.sendRefusal(message(), connection());
    return false;
}

// Returns false in every case and never stops the slot by itself, so the caller still has to
// return. After the error reply QtDBus ignores the slot's own return value, which is why callers
// can return an empty string.
bool QZShowScripting::refuse(const QString &message)
{
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, message);
    return false;
}

QString QZShowScripting::currentCommand() const
{
    return m_commandLine.currentCommand();
}

void QZShowScripting::setCurrentCommand(const QString &text)
{
    m_commandLine.setCommandFieldString(text);
}

QString QZShowScripting::lastCommand() const
{
    return m_commandLine.lastCommand();
}

QStringList QZShowScripting::currentChannelLevels() const
{
    const auto live = m_document.liveCue();
    if (!live)
        return {};
    return live->channelLevelsWithSubBufferMasterLevel(nullptr, 1.0f);
}

QStringList QZShowScripting::cueArray() const
{
    return numbersOf(m_document.cues());
}

QStringList QZShowScripting::groupArray() const
{
    return numbersOf(m_document.groups());
}

QStringList QZShowScripting::subArray() const
{
    return numbersOf(m_document.subs());
}

int QZShowScripting::MSCID() const
{
    return int(CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("msc_deviceid")));
}

QList<QDBusObjectPath> QZShowScripting::presets() const
{
    QList<QDBusObjectPath> paths;
    const auto current = m_document.currentCueList();
    if (m_path.isEmpty() || !current)
        return paths;
    // The current list is matched by identity against the three scripted ones, so the paths carry
    // the folder of the kind being shown. If it is none of them, the result stays empty.
    for (const QZCueScripting &list : m_lists)
        if (list.list() == current)
            for (const auto &cue : current->cues())
                paths << QDBusObjectPath(list.pathForCue(m_path, *cue));
    return paths;
}

void QZShowScripting::doCommandFromScript(const QString &command_string)
{
    // Covers line breaks and tabs as well, which keeps the text to a single line.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (command_string.trimmed().isEmpty() || command_string.size() > kMaxCommandLength
        || command_string.contains(control)) {
        refuse(QStringLiteral("command_string must be one line of console commands"));
        return;
    }
    // While a question is open only Hold and Stop act, as at every door.
    if (m_document.questions().holds(command_string) && refuseWhileAQuestionIsOpen())
        return;
    // Checked whole before any piece runs, so a command that would not run
    // as written changes nothing.
    if (const QString problem = m_commandLine.externalCommandStringProblem(command_string); !problem.isEmpty()) {
        refuse(problem);
        return;
    }
    // A command that asks the operator (recording over a cue, including a
    // group) must not hold the caller until someone answers: the caller
    // hears at once that the answer is awaited in the window, and the
    // command goes on once given. So a quit while the question is open
    // never answers success for a command that did not run.
    std::optional<QDBusMessage> call;
    // Message and connection are copied while the call's context is at hand, so the answer can be
    // sent from the callback or after the command without asking the context again.
    std::optional<QDBusConnection> bus;
    if (calledFromDBus()) {
        setDelayedReply(true);
        call = message();
        bus = connection();
    }
    // A call gets one reply and the first one wins. If the operator was asked, the error sent then
    // is the answer, and the result reached after the question is dropped.
    bool answered = false;
    const auto answer = [&](const QString &error, const QString &text) {
        if (call && !std::exchange(answered, true))
            bus->send(error.isEmpty() ? call->createReply() : call->createErrorReply(error, text));
    };
    // The callback refers to local variables of this function, so the previous one must be put
    // back before returning.
    auto whenAsked = m_commandLine.exchangeWhenAsked([&] {
        answer(QLatin1String(kOperatorQuestionError),
               QStringLiteral("The operator must answer the question in the show window; the command goes on once "
                              "it is answered."));
    });
    // Clears the last refusal so that what is found afterwards belongs to this command. The
    // earlier text is kept and put back below, so a command run from within another does not erase
    // the outer one's refusal.
    const QString outerRefusal = m_commandLine.exchangeLastRefusal(QString());
    {
        // The block ends the pause before the reply goes out, so the update script is restored by
        // the time the caller hears of success.
        UpdateScriptPause pause;
        m_commandLine.interpretExternalCommandString(command_string);
    }
    m_commandLine.exchangeWhenAsked(std::move(whenAsked));
    const QString refusal = m_commandLine.exchangeLastRefusal(outerRefusal);
    // No refusal text means success. The open-question message is recognised by its wording and
    // gets its own error name, so a client can tell "try again later" from a command that is
    // wrong.
    if (refusal.isEmpty())
        answer(QString(), QString());
    else if (refusal == QLatin1String(QZCommandLineController::kQuestionOpenMessage))
        answer(QLatin1String(kQuestionOpenError), refusal);
    else
        answer(QDBusError::errorString(QDBusError::InvalidArgs), refusal);
}

void QZShowScripting::sendOSCFromScript(const QString &string, const QString &address)
{
    if (!address.startsWith(QLatin1Char('/'))) {
        refuse(QStringLiteral("address must be an OSC address beginning with /"));
        return;
    }
    if (!string.contains(QLatin1Char('\\'))) {
        QZOSCSenderInterface::sendOSCMessageString(address, string);
        return;
    }
    // The text before the backslash is the value and the letter after it the type: "0.5\f" splits
    // into "0.5" and "f" and goes out as a number, not as a string.
    const QStringList pieces = string.split(QLatin1Char('\\'));
    if (pieces.size() == 2 && pieces[1] == QLatin1String("f"))
        QZOSCSenderInterface::sendOSCMessageValue(address, floatValue(pieces[0]));
}

// Shared lookup behind the channel getters. It calls read with the part and the subchannel asked
// for, or with a null subchannel for a bare channel number, so every reader must accept null
// there. An empty string comes back after a refusal.
template <class Read>
QString QZShowScripting::channelValueForScript(const QString &chan, Read read)
{
    // Accepts one to five digits, then optionally a dot and 1 to 32 word characters, with spaces
    // around: "12" and "12.3" pass, "12." and "123456" do not.
    static const QRegularExpression shape(QStringLiteral("^\\s*\\d{1,5}(\\.\\w{1,32})?\\s*$"));
    if (!shape.match(chan).hasMatch()) {
        refuse(QStringLiteral("chan must be a channel number, or channel.subindex"));
        return {};
    }
    const QString text = chan.trimmed();
    const qint64 number = integerValue(text);
    const auto channel = m_document.channelsSetup()->channelTemplateForNumber(number);
    if (!channel || channel->parts().isEmpty()) {
        refuse(QStringLiteral("no channel %1 in this show").arg(text));
        return {};
    }
    // A bare channel number asks for the channel as a whole: its first part,
    // whatever parameters it has (a colour mixer has no intensity).
    if (!text.contains(u'.'))
        return std::invoke(read, *channel->parts().first(), nullptr);
    const qint64 subindex = m_document.subindexFromChannelDotString(text);
    const auto part = channel->partForSubindex(subindex);
    const auto subchannel = channel->subchannelForSubindex(subindex);
    // Both are needed, since the reader gets the part by reference and the subchannel by pointer.
    // For "12.9" without such a parameter the error names channel 12 and parameter 9.
    if (!part || !subchannel) {
        refuse(QStringLiteral("channel %1 has no parameter %2").arg(number).arg(text.mid(text.indexOf(u'.') + 1)));
        return {};
    }
    return std::invoke(read, *part, subchannel.get());
}

QString QZShowScripting::getChannelGroupForScript(const QString &chan)
{
    return channelValueForScript(chan, [](const QZChannelPart &part, const QZSubchannel *) { return part.group(); });
}

QString QZShowScripting::getChannelUseForScript(const QString &chan)
{
    return channelValueForScript(chan, [](const QZChannelPart &part, const QZSubchannel *subchannel) {
        // With a subindex the use is the parameter's own; a bare channel number gives that of the
        // first part.
        return subchannel ? subchannel->use() : part.use();
    });
}

// Carries out an import already checked by importChannelData, either at once or from the options
// sheet. Only the XML path reports a failure; the other returns true whatever the operator answers
// to the confirmation.
bool QZShowScripting::importNow(const QString &channelData, QZChannelSummaryImportSheet::Mode mode)
{
    UpdateScriptPause pause;
    if (mode == QZChannelSummaryImportSheet::Mode::XMLChannelSummary)
        return m_document.importXMLChannelSummary(channelData);
    // Chosen in the window's sheet: the window says what File > Import
    // Channel Data... says before anything changes.
    m_document.importChannelSummary(channelData, [](const QZChannelSummaryImport &plan) {
        return QZShowImportExport::confirmChannelSummaryImport(plan, QStringLiteral("channel data from a script"));
    });
    return true;
}

// Works out the import without installing it, and returns nothing once it has answered the call
// with the reason. A refusal by the plan stops the import even with anyway set; changes beyond the
// named channels stop it only without. Rows that were not read are added to either error text.
std::optional<QZChannelSummaryImport> QZShowScripting::plannedChannelSummary(const QString &channelData, bool anyway)
{
    QZChannelSummaryImport plan = m_document.planChannelSummary(channelData);
    const QString notRead = plan.skippedText().isNull() ? QString() : QLatin1Char('\n') + plan.skippedText();
    if (const QString refused = plan.refusal(); !refused.isNull()) {
        refuse(QStringLiteral("Channel data not imported. ") + refused + notRead);
        return std::nullopt;
    }
    if (const QString changes = plan.changes(); !changes.isNull() && !anyway) {
        refuse(QStringLiteral("Channel data not imported. %1\nNothing changed: importChannelSummaryAnywayFromScript "
                              "imports it anyway.")
                   .arg(changes) +
               notRead);
        return std::nullopt;
    }
    return plan;
}

// Runs in three stages: the text is checked, plain summary lines are planned as a trial, and then
// the import runs directly or waits in a sheet. The trial plan is thrown away; it only decides
// whether the call is refused early.
void QZShowScripting::importChannelData(const QString &channelData, QZChannelSummaryImportSheet::Mode mode)
{
    const bool xml = mode == QZChannelSummaryImportSheet::Mode::XMLChannelSummary;
    if (channelData.trimmed().isEmpty() || (xml && !channelData.trimmed().startsWith(QLatin1Char('<')))) {
        refuse(xml ? QStringLiteral("channel_data is not a channel summary in XML") : QStringLiteral("channel_data is empty"));
        return;
    }
    // Said before it acts, as the window says it: a refusal, or what it
    // would change beyond the channels it names, answers the call.
    // XML text goes its own way: it replaces or merges a whole patch.
    if (!xml && !channelData.startsWith(QLatin1String("<?xml")) && !plannedChannelSummary(channelData, false))
        return;
    // With no presenter there is nobody to choose options, so the mode the caller asked for is
    // used straight away.
    if (!m_importSheetPresenter) {
        if (!importNow(channelData, mode))
            refuse(QStringLiteral("channel_data is not a channel summary in XML"));
        return;
    }
    // One sheet at a time: a second import is refused while the first waits, and a sheet that has
    // ended is simply replaced.
    if (m_importSheet && !m_importSheet->hasEnded()) {
        refuse(QStringLiteral("another channel summary waits in the import options sheet"));
        return;
    }
    // The sheet is shared and may outlive this object. The guarded pointer turns null when the
    // show closes, and the sheet's callback then returns false instead of touching a destroyed
    // show.
    QPointer<QZShowScripting> self(this);
    m_importSheet = std::make_shared<QZChannelSummaryImportSheet>(
        channelData, mode, [self](const QString &data, QZChannelSummaryImportSheet::Mode how) {
            return self && self->importNow(data, how);
        });
    m_importSheetPresenter(m_importSheet);
}

void QZShowScripting::importChannelSummaryFromScript(const QString &channel_data)
{
    importChannelData(channel_data, QZChannelSummaryImportSheet::Mode::ChannelSummary);
}

QString QZShowScripting::importChannelSummaryAnywayFromScript(const QString &channel_data)
{
    // XML is turned away here because it does not go through the plan that this method installs
    // and reports on.
    if (channel_data.trimmed().isEmpty() || channel_data.startsWith(QLatin1String("<?xml"))) {
        refuse(QStringLiteral("channel_data must be channel summary lines"));
        return {};
    }
    // Passing true lets a plan with side changes through, so only a refusal by the plan itself
    // ends here.
    const std::optional<QZChannelSummaryImport> plan = plannedChannelSummary(channel_data, true);
    if (!plan)
        return {};
    {
        // Declared before the undo group opens, so the pause ends after the group is closed and
        // the update script hears of one finished change.
        UpdateScriptPause pause;
        // The caller chose to go ahead: one undo step, as the window's import.
        CTUndoManager &undo = m_document.undoManager();
        undo.beginUndoGrouping();
        m_document.installChannelSummary(*plan);
        undo.setActionName(QStringLiteral("Import Channel Data"));
        undo.endUndoGrouping();
    }
    // The reply is built line by line: first "Imported 1 row." or the count, then what changed and
    // what was not read, each left out when there is nothing to say.
    QStringList said{plan->rowsRead == 1 ? QStringLiteral("Imported 1 row.")
                                         : QStringLiteral("Imported %1 rows.").arg(plan->rowsRead)};
    for (const QString &text : {plan->changes(), plan->skippedText()})
        if (!text.isNull())
            said << text;
    const QString answer = said.join(QLatin1Char('\n'));
    CTLog::log(QStringLiteral("Channel data from a script: ") + answer);
    return answer;
}

void QZShowScripting::importXMLChannelSummaryFromScript(const QString &channel_data)
{
    importChannelData(channel_data, QZChannelSummaryImportSheet::Mode::XMLChannelSummary);
}

QString QZShowScripting::exportCSVPatch()
{
    return m_document.channelsSetup()->csvPatchSynchStringString();
}

// Turns a lookup into a reply: the exact number of the cue found, or an error quoting the text as
// the caller wrote it and an empty string.
QString QZShowScripting::cueNumberOrError(const std::shared_ptr<QZCue> &cue, const QString &asked)
{
    if (!cue) {
        refuse(QStringLiteral("no such cue: %1").arg(asked));
        return {};
    }
    return QZCueNumberText::exactText(cue->number());
}

void QZShowScripting::addDisplayConfiguration(const QString &xml, bool replace)
{
    if (!xml.trimmed().startsWith(QLatin1Char('<'))) {
        refuse(QStringLiteral("qzdconfig_data must be a display configuration in XML"));
        return;
    }
    const QZChannelDisplayArea display = m_channelDisplayArea ? m_channelDisplayArea() : QZChannelDisplayArea();
    // The new layout goes into a copy of the manager, which is then handed to the document in one
    // step, so the document never shows a half-made set of configurations.
    const auto manager = m_document.userDisplayManager()->copy();
    // A replacing layout keeps the current configuration's zoom.
    const auto config =
        manager->addDisplayConfigurationWithXMLStringCueViewReplace(xml, display.view(), std::nullopt, replace);
    // Only an added layout is fitted to the display; a replacing one is left as it was read.
    if (!replace)
        display.fitImportedDisplayConfig(*config);
    m_document.applyDisplayConfigurations(manager);
}

void QZShowScripting::importDisplayConfigurationXML(const QString &qzdconfig_data)
{
    addDisplayConfiguration(qzdconfig_data, false);
}

void QZShowScripting::replaceDisplayConfigurationXML(const QString &qzdconfig_data)
{
    addDisplayConfiguration(qzdconfig_data, true);
}

QString QZShowScripting::exportDisplayConfigurationXML()
{
    const auto &current = m_document.currentDisplayConfig();
    // Without a current configuration the caller gets an empty string, not an error.
    if (!current)
        return {};
    if (current->channelBoxes())
        return QZDisplayConfigManager::xmlStringOfDisplayConfig(*current);
    // An automatic layout goes out as the boxes the channel display lays out
    // now (as a custom layout), so the text always carries them; the show's
    // own configuration stays automatic.
    const auto config = current->copy();
    config->setChannelDisplayFlagTo(QZDisplayConfig::kCustomLayoutFlag, true);
    const QZChannelDisplayArea area = m_channelDisplayArea ? m_channelDisplayArea() : QZChannelDisplayArea();
    QZChannelDisplay display(m_document, &m_playback);
    // The boxes are laid out for the visible size of the show's window. Without one, the fixed
    // size of 1024 by 768 takes its place, so the export still works with no window open.
    display.createChannelBoxesForDisplayConfiguration(*config, area.visibleSize().value_or(kExportViewport));
    return QZDisplayConfigManager::xmlStringOfDisplayConfig(*config);
}

std::shared_ptr<QZCue> QZShowScripting::cueNamed(const std::shared_ptr<QZCueList> &list, const QString &asked)
{
    // The text goes through the command line's own cleaning before the lookup, and only a cue that
    // already exists is accepted.
    return QZCueNumberText::cueNamed(list.get(), m_commandLine.cleanCommandString(asked),
                                     QZCueNumberText::Naming::Existing)
        .cue;
}

QString QZShowScripting::getCueForScript(const QString &cuenumber)
{
    // Searches whichever list is current, so the same number can give another cue once the display
    // changes; the sub and group getters name their list instead.
    return cueNumberOrError(cueNamed(m_document.currentCueList(), cuenumber), cuenumber);
}

QString QZShowScripting::getSubForScript(const QString &cuenumber)
{
    const auto subs = m_document.subs();
    return cueNumberOrError(cueNamed(subs, cuenumber), cuenumber);
}

QString QZShowScripting::getGroupForScript(const QString &cuenumber)
{
    const auto groups = m_document.groups();
    return cueNumberOrError(cueNamed(groups, cuenumber), cuenumber);
}

// Shared end of the three goto slots, which pass null when there is no cue to go to. Returns the
// number of the cue now selected, or set as next, and an empty string after a refusal.
QString QZShowScripting::gotoCue(const std::shared_ptr<QZCue> &cue)
{
    if (!cue) {
        refuse(QStringLiteral("no such cue"));
        return {};
    }
    // Live, the cue a script goes to is the one GO runs next, as every view
    // of the live side shows it.
    if (m_document.liveMode() && m_document.displayMode() == 0) {
        if (!m_playback.setLiveCueNextCue(cue)) {
            refuse(QStringLiteral("cue %1 cannot be the next cue").arg(cue->numberString()));
            return {};
        }
        return cue->numberString();
    }
    // Outside that live case the cue becomes the current one at once, with no refusal possible.
    m_document.setCurrentCueAndUpdate(cue);
    return cue->numberString();
}

QString QZShowScripting::gotoNextCue()
{
    return gotoCue(m_document.nextCue());
}

QString QZShowScripting::gotoPreviousCue()
{
    return gotoCue(m_document.previousCue());
}

QString QZShowScripting::gotoFirstCue()
{
    const auto list = m_document.currentCueList();
    // The count is checked before the first cue is taken; a missing or empty list passes null and
    // is refused as "no such cue".
    return gotoCue(list && list->count() > 0 ? list->cueAtIndex(0) : nullptr);
}

void QZShowScripting::sortCues()
{
    if (const auto list = m_document.currentCueList())
        list->sortCues();
}

void QZShowScripting::setMode(const QString &to)
{
    QZDisplayModes modes(m_document, m_commandLine);
    // The words must match exactly, lower case included: "Cues" is refused.
    if (to == QLatin1String("cues"))
        modes.setCueDisplayMode();
    else if (to == QLatin1String("groups"))
        modes.setGroupDisplayMode();
    else if (to == QLatin1String("subs"))
        modes.setSubDisplayMode();
    else if (to == QLatin1String("live"))
        modes.setToLiveMode();
    else
        refuse(QStringLiteral("to must be cues, groups, subs or live"));
}

void QZShowScripting::sendDMX()
{
    m_playback.sendCurrentCueToDMXInterface();
}

void QZShowScripting::readDMX()
{
    m_dmxInput.setReadingDMX(true);
    // The setting is read back because switching it on may not take effect; only then is the call
    // refused.
    if (!m_dmxInput.readingDMX())
        refuse(QStringLiteral("DMX input is not available: switch on the input the preferences name"));
}

// True means the caller must return without acting, and a D-Bus client already has its error.
// Calls from inside the process are held back too, but silently.
bool QZShowScripting::refuseWhileAQuestionIsOpen()
{
    // The operator's answer decides what the stage does next: a script's
    // command or cue change waits for it, as every surface does.
    if (!m_commandLine.questionOpen())
        return false;
    if (calledFromDBus())
        sendErrorReply(QLatin1String(kQuestionOpenError), QLatin1String(QZCommandLineController::kQuestionOpenMessage));
    return true;
}

void QZShowScripting::liveGo()
{
    if (refuseWhileAQuestionIsOpen())
        return;
    m_playback.liveController().go(QZLiveController::Source::DBus);
    // A GO that started nothing is no success for the caller.
    if (const QString &why = m_playback.liveController().lastGoRefusal(); !why.isEmpty() && calledFromDBus())
        sendErrorReply(QDBusError::Failed, why);
}

void QZShowScripting::liveHold()
{
    // No question check here, nor in the two stop slots: the stage can be held or stopped while
    // the operator is still being asked. The gate lets the same three names through.
    m_playback.hold();
}

void QZShowScripting::liveBack()
{
    if (refuseWhileAQuestionIsOpen())
        return;
    m_playback.back();
}

void QZShowScripting::liveStop()
{
    m_playback.stop();
}

void QZShowScripting::liveStopAll()
{
    m_playback.stopAll();
}

// Asks for a state rather than a change: the service is toggled only if it differs from the wanted
// state, then read again to see whether it followed. Repeating a call therefore does nothing and
// succeeds.
void QZShowScripting::setSwitch(int which, bool on)
{
    TessalineAppDelegate *delegate = TessalineAppDelegate::sharedDelegate();
    if (!delegate) {
        refuse(QStringLiteral("the console's services are not running"));
        return;
    }
    // A switch that did not come on (or go off) is no success for the caller.
    const auto failed = [this, on](const QString &name, const QString &why) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, QStringLiteral("%1 could not be switched %2%3")
                                                   .arg(name, on ? QStringLiteral("on") : QStringLiteral("off"),
                                                        why.isEmpty() ? QStringLiteral(" (the log says why)")
                                                                      : QString(QStringLiteral(": ") + why)));
    };
    if (which == Ethernet) {
        // The same call serves both directions, so it must run only when the present state is not
        // the wanted one.
        if (delegate->dmxOutputs().ethernetEnabled() != on)
            delegate->enableEthernet();
        if (delegate->dmxOutputs().ethernetEnabled() != on)
            failed(QStringLiteral("Network DMX"), QString());
        return;
    }
    // Indexed by Switch. The first entry only fills the place of Ethernet, which has returned
    // above; OSCOut, with value 2, picks the third entry.
    static constexpr QZLiveServices::Switch switches[] = {QZLiveServices::OSCIn, QZLiveServices::OSCIn,
                                                          QZLiveServices::OSCOut, QZLiveServices::MIDIIn,
                                                          QZLiveServices::MSCOut};
    const QZLiveServices::Switch service = switches[which];
    QZLiveServices &services = delegate->liveServices();
    if (services.isActive(service) != on)
        services.toggle(service);
    // A service that does not exist gives a null pointer here, which is told apart from one that
    // is present but gives its own reason for staying as it was.
    if (services.isActive(service) != on) {
        const QZLiveService *running = services.service(service);
        failed(QLatin1String(QZLiveServices::serviceName(service)),
               !running ? QStringLiteral("not available in this build") : running->unavailableReason());
    }
}

void QZShowScripting::ethernetOn() { setSwitch(Ethernet, true); }
void QZShowScripting::ethernetOff() { setSwitch(Ethernet, false); }
void QZShowScripting::oscInOn() { setSwitch(OSCIn, true); }
void QZShowScripting::oscInOff() { setSwitch(OSCIn, false); }
void QZShowScripting::oscOutOn() { setSwitch(OSCOut, true); }
void QZShowScripting::oscOutOff() { setSwitch(OSCOut, false); }
void QZShowScripting::midiInOn() { setSwitch(MIDIIn, true); }
void QZShowScripting::midiInOff() { setSwitch(MIDIIn, false); }
void QZShowScripting::midiOutOn() { setSwitch(MIDIOut, true); }
void QZShowScripting::midiOutOff() { setSwitch(MIDIOut, false); }

double QZShowScripting::getLevelByScript(const QString &chan)
{
    QString error;
    const std::optional<double> level = QZCueScripting::levelByScript(m_document, m_commandLine.currentCueForCommand().get(), chan, error);
    if (!level)
        refuse(error);
    // The 0 after a failure only fills the return value: a D-Bus client gets the error text from
    // the lookup instead, while a caller inside the process sees just the 0.
    return level.value_or(0);
}

} // namespace tessaline
