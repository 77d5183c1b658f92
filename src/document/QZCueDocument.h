#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

namespace tessaline {

class CTUndoManager;
class QZChannelsSetup;
class QZCue;
class QZCueAction;
class QZCueList;
class QZFadeBufferInterface;
class QZLiveCue;
class QZSub;
class QZSubindexList;

// The show document: the hub that owns one show's model and that editing,
// playback, remote control and the windows call.
//
// Owns: the patch (and an alternate patch), the cue list, the subindex list in
// use, the live cue and the undo manager. Cues and lists hold it unretained.
// Threads: the main thread edits; channelsSetup() may be read from any thread;
// the output thread reads what the live-state lock guards.
class QZCueDocument
{
public:
    QZCueDocument();
    ~QZCueDocument();
    QZCueDocument(const QZCueDocument &) = delete;
    QZCueDocument &operator=(const QZCueDocument &) = delete;

    // The patch, read atomically (the output thread reads it too).
    std::shared_ptr<QZChannelsSetup> channelsSetup() const;
    void setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup);
    std::shared_ptr<QZChannelsSetup> altChannelsSetup() const;
    void setAltChannelsSetup(std::shared_ptr<QZChannelsSetup> setup);

    const std::shared_ptr<QZCueList> &cues() const { return m_cues; }
    const std::shared_ptr<QZSubindexList> &subindexList() const { return m_subindexList; }
    // The key of the subindex in the show's list, else "%li" of it.
    QString titleForSubindex(qint64 subindex) const;
    const std::shared_ptr<QZLiveCue> &liveCue() const { return m_liveCue; }

    // The subindex the display and the command line address.
    qint64 currentSubindex() const { return m_currentSubindex; }
    void setCurrentSubindex(qint64 subindex) { m_currentSubindex = subindex; }

    // The show file's location; a cue looks for a missing script beside it.
    const QString &fileURL() const { return m_fileURL; }
    void setFileURL(const QString &path) { m_fileURL = path; }

    CTUndoManager &undoManager() const { return *m_undoManager; }

    // Undoable level and mark edits of a cue; nothing happens for a missing
    // cue or a channel outside the patch.
    void setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, float level);
    void setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, bool mark);

    // The command line's last command (shown by the command-line controller).
    void setLastCommand(const QString &command) { m_lastCommand = command; }
    const QString &lastCommand() const { return m_lastCommand; }

    // Playback: the show's fade buffer (none until playback gives one).
    QZFadeBufferInterface *fadeBuffer() const { return m_fadeBuffer; }
    void setFadeBuffer(QZFadeBufferInterface *fadeBuffer) { m_fadeBuffer = fadeBuffer; }
    // Raises the flag that the current cue must be sent to the outputs.
    void sendCurrentCueToDMXInterface();
    bool needsToSendCurrentCue() const { return m_sendCurrentCue; }
    void clearNeedsToSendCurrentCue() { m_sendCurrentCue = false; }
    // A sub's master level changed; hands it to whoever follows subs.
    void subChangedLevel(QZSub &sub, float level);
    void setSubChangedHandler(std::function<void(QZSub &, float)> handler) { m_subChanged = std::move(handler); }

    // Remote control and scripting.
    void executeCueAction(const QZCueAction &action);
    void setCueActionHandler(std::function<void(const QZCueAction &)> handler)
    {
        m_cueActionHandler = std::move(handler);
    }
    // YES while effects run (a link-while action then keeps its link).
    bool shouldFollowLink() const { return m_runningEffects > 0; }
    void setRunningEffects(int count) { m_runningEffects = count; }

    // Guards what the output thread reads of this show while the main thread
    // edits it (live cue, sub buffers, the lists a pass walks, patch swaps).
    std::recursive_mutex &liveStateLock() const { return m_liveStateLock; }

private:
    mutable std::mutex m_setupLock;
    std::shared_ptr<QZChannelsSetup> m_channelsSetup;
    std::shared_ptr<QZChannelsSetup> m_altChannelsSetup;
    std::unique_ptr<CTUndoManager> m_undoManager;
    std::shared_ptr<QZSubindexList> m_subindexList;
    std::shared_ptr<QZCueList> m_cues;
    std::shared_ptr<QZLiveCue> m_liveCue;
    qint64 m_currentSubindex = 0;
    QString m_fileURL;
    QString m_lastCommand;
    QZFadeBufferInterface *m_fadeBuffer = nullptr;
    bool m_sendCurrentCue = false;
    int m_runningEffects = 0;
    std::function<void(QZSub &, float)> m_subChanged;
    std::function<void(const QZCueAction &)> m_cueActionHandler;
    mutable std::recursive_mutex m_liveStateLock;
};

} // namespace tessaline
