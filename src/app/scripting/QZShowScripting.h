#pragma once

#include "app/display/QZChannelDisplayArea.h"
#include "app/scripting/QZCueScripting.h"
#include "app/scripting/QZGatedDBusObject.h"
#include "app/scripting/QZScriptingCallGate.h"
#include "app/tables/QZChannelSummaryImportSheet.h"
#include "document/QZChannelSummaryImport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessaline {

class QZCommandLineController;
class QZCueDocument;
class QZDocumentDMXInput;
class QZDocumentPlayback;

// One open show's scripting interface on the session bus: a script drives the
// show with `gdbus call` or `busctl`, calling the methods below by name with
// their arguments named as the console's scripting keys. Every edit goes
// through the show's command line or the document's own operations, so it
// undoes like a typed command. A call that is malformed or names nothing
// answers a D-Bus error. The show's cues, groups and subs are objects of
// their own below the show's path (QZCueScripting); "presets" lists those of
// the list the show edits now. A client that sends calls faster than they
// are answered has its share run and the rest refused (QZScriptingCallGate);
// property reads and writes pass the same gate (QZShowPropertiesAdaptor).
// Main thread (QtDBus delivers the calls there).
class QZShowScripting : public QZGatedDBusObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.Show")
    Q_PROPERTY(QString currentCommand READ currentCommand WRITE setCurrentCommand)
    Q_PROPERTY(QString lastCommand READ lastCommand)
    Q_PROPERTY(QStringList currentChannelLevels READ currentChannelLevels)
    Q_PROPERTY(QStringList cueArray READ cueArray)
    Q_PROPERTY(QStringList groupArray READ groupArray)
    Q_PROPERTY(QStringList subArray READ subArray)
    Q_PROPERTY(int MSCID READ MSCID)
    Q_PROPERTY(QList<QDBusObjectPath> presets READ presets)

public:
    static constexpr const char *kServiceName = "org.tessaline.Tessaline";
    static constexpr const char *kInterfaceName = "org.tessaline.Show";
    static constexpr int kMaxCommandLength = 4096;
    // The error a command call answers when the command waits for the operator.
    static constexpr const char *kOperatorQuestionError = "org.tessaline.Error.OperatorQuestion";
    // The error a command (or a GO or BACK) answers while a question is open.
    static constexpr const char *kQuestionOpenError = "org.tessaline.Error.QuestionOpen";

    // Publishes the show at "/shows/N" when a session bus is at hand; without
    // one it logs that once per process and stays off the bus.
    QZShowScripting(QZCueDocument &document, QZCommandLineController &commandLine, QZDocumentPlayback &playback,
                    QZDocumentDMXInput &dmxInput);
    ~QZShowScripting() override;

    // The session bus connection the console's well-known name is held on
    // (connected, and the name asked for, on first use); none without a bus.
    static std::optional<QDBusConnection> consoleBus();

    // The object path, empty when not published.
    const QString &objectPath() const { return m_path; }

    // Shows a channel summary's import options sheet on the show's window
    // (installed by the window); without one a summary is imported at once
    // with the options of the preferences.
    using ImportSheetPresenter = std::function<void(std::shared_ptr<QZChannelSummaryImportSheet>)>;
    void setImportSheetPresenter(ImportSheetPresenter presenter) { m_importSheetPresenter = std::move(presenter); }
    // The show's channel display (installed by the window): an added display
    // configuration is fitted to it as the display options sheet fits one.
    void setChannelDisplayArea(std::function<QZChannelDisplayArea()> area) { m_channelDisplayArea = std::move(area); }

    QString currentCommand() const;
    void setCurrentCommand(const QString &text);
    QString lastCommand() const;
    QStringList currentChannelLevels() const;
    QStringList cueArray() const;
    QStringList groupArray() const;
    QStringList subArray() const;
    int MSCID() const;
    QList<QDBusObjectPath> presets() const;

public Q_SLOTS:
    // Refused whole (an error, nothing changed) when a piece would not run
    // as written; answered at once with kOperatorQuestionError when the
    // command puts a question to the operator, with kQuestionOpenError while
    // a question is open (nothing runs until it is answered), and with the
    // reason when the command line refused it.
    void doCommandFromScript(const QString &command_string);
    void sendOSCFromScript(const QString &string, const QString &address);
    // The group of the channel's part, and the use of its subchannel, for
    // "channel" (subindex 0) or "channel.subindex".
    QString getChannelGroupForScript(const QString &chan);
    QString getChannelUseForScript(const QString &chan);
    QString exportCSVPatch();
    // Channel data (tab- or comma-separated lines, or XML) read into the
    // patch as one undoable step, once the operator has chosen the options
    // in the import options sheet (an error while another summary waits).
    // Lines that would change more than the channels they name (unpatch
    // others, add parts, grow the show, name a channel twice) are refused
    // with what they would change, as is a summary the import refuses; the
    // Anyway form imports them at once (without the sheet) and answers what
    // it changed.
    void importChannelSummaryFromScript(const QString &channel_data);
    QString importChannelSummaryAnywayFromScript(const QString &channel_data);
    void importXMLChannelSummaryFromScript(const QString &channel_data);
    // Display configurations as XML: added, put in the current one's place, or read.
    void importDisplayConfigurationXML(const QString &qzdconfig_data);
    void replaceDisplayConfigurationXML(const QString &qzdconfig_data);
    QString exportDisplayConfigurationXML();
    QString getCueForScript(const QString &cuenumber);
    QString getSubForScript(const QString &cuenumber);
    QString getGroupForScript(const QString &cuenumber);
    QString gotoNextCue();
    QString gotoPreviousCue();
    QString gotoFirstCue();
    void sortCues();
    void setMode(const QString &to);
    void sendDMX();
    // Starts reading received DMX into the show; an error when the input of
    // the preferences cannot be switched on.
    void readDMX();
    void liveGo();
    void liveHold();
    void liveBack();
    void liveStop();
    void liveStopAll();
    void ethernetOn();
    void ethernetOff();
    void oscInOn();
    void oscInOff();
    void oscOutOn();
    void oscOutOff();
    void midiInOn();
    void midiInOff();
    void midiOutOn();
    void midiOutOff();
    // The level of "channel" or "channel.subindex" in the cue that typed
    // commands edit.
    double getLevelByScript(const QString &chan);

protected:
    bool admitCall() override;

private:
    bool refuse(const QString &message);
    // Answers kQuestionOpenError (and true) while a question of the show's
    // commands waits for the operator.
    bool refuseWhileAQuestionIsOpen();
    // A value read from the channel's first part for "n", or from the part
    // and subchannel of "n.s" (the subchannel null for "n"); an error sent
    // and nothing read when chan is malformed or names no channel of the
    // show, or a parameter the channel lacks.
    template <class Read>
    QString channelValueForScript(const QString &chan, Read read);
    QString cueNumberOrError(const std::shared_ptr<class QZCue> &cue, const QString &asked);
    // The entry of a list a script names, read as every door reads a cue number.
    std::shared_ptr<class QZCue> cueNamed(const std::shared_ptr<class QZCueList> &list, const QString &asked);
    QString gotoCue(const std::shared_ptr<QZCue> &cue);
    void setSwitch(int which, bool on);
    void addDisplayConfiguration(const QString &xml, bool replace);
    void importChannelData(const QString &channelData, QZChannelSummaryImportSheet::Mode mode);
    bool importNow(const QString &channelData, QZChannelSummaryImportSheet::Mode mode);
    // The summary read against the patch; nothing (and the caller answered)
    // when it is refused, or when it changes more than it names and the
    // caller did not say to go ahead anyway.
    std::optional<QZChannelSummaryImport> plannedChannelSummary(const QString &channelData, bool anyway);

    QZCueDocument &m_document;
    QZCommandLineController &m_commandLine;
    QZDocumentPlayback &m_playback;
    QZDocumentDMXInput &m_dmxInput;
    QZScriptingCallGate m_gate{this};
    std::array<QZCueScripting, 3> m_lists;
    ImportSheetPresenter m_importSheetPresenter;
    std::function<QZChannelDisplayArea()> m_channelDisplayArea;
    std::shared_ptr<QZChannelSummaryImportSheet> m_importSheet;
    QString m_path;
};

} // namespace tessaline
