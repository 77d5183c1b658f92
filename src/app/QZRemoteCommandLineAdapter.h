#pragma once

#include "remote/QZRemoteCommandLine.h"

#include <functional>

namespace tessaline {

class QZCommandLineController;

// Remote control's view of a show's command line: each operation handed to
// the command-line controller, its editor or its edit actions.
// Holds the controller unretained. Main thread.
class QZRemoteCommandLineAdapter final : public QZRemoteCommandLine
{
public:
    explicit QZRemoteCommandLineAdapter(QZCommandLineController &commandLine) : m_cl(commandLine) {}

    void addCharacterFromOSCStringToCommandLine(const QString &text) override;
    void interpretExternalCommandString(const QString &text) override;
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode, bool hiliteOnly,
                                                               bool overwrite, bool skipSubs) override;
    void replaceNumberAtEndOfCommandLine(qint64 number) override;
    std::shared_ptr<QZCue> currentCueForCommand() const override;
    QString lastCommand() const override;
    void markSelected() override;
    void unmarkSelected() override;
    void unmarkLiveCue() override;
    void deltaLevels(double delta) override;
    void setCueField(const std::shared_ptr<QZCue> &cue, const QString &field, const QString &value) override;
    // Channel-controls commands go to the show window's channel controls, when it has them.
    void channelControlCommand(const QString &command, float percent) override
    {
        if (m_channelControl)
            m_channelControl(command, percent);
    }
    void setChannelControlHandler(std::function<void(const QString &, float)> handler)
    {
        m_channelControl = std::move(handler);
    }

private:
    QZCommandLineController &m_cl;
    std::function<void(const QString &, float)> m_channelControl;
};

} // namespace tessaline
