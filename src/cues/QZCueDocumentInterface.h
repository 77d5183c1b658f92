#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>

namespace tessaline {

class QZChannelTranslations;
class QZChannelsSetup;
class QZCue;
class QZCueAction;
class QZCueList;
class QZFadeBufferInterface;
class QZSub;

// What cues and cue lists ask of the show that holds them. The show document
// implements it; the cue model keeps it unretained and never needs the
// document's own header. Threads: channelsSetup() may be called from any
// thread (the document reads it under its lock); everything else is called on
// the main thread.
class QZCueDocumentInterface
{
public:
    virtual ~QZCueDocumentInterface() = default;

    virtual std::shared_ptr<QZChannelsSetup> channelsSetup() const = 0;
    virtual std::shared_ptr<QZChannelsSetup> altChannelsSetup() const = 0;
    virtual const std::shared_ptr<QZChannelTranslations> &channelTranslations() const = 0;
    virtual const std::shared_ptr<QZCueList> &cues() const = 0;
    // The show file's path; empty for a show never saved.
    virtual const QString &fileURL() const = 0;
    virtual qint64 currentSubindex() const = 0;

    // Undoable level and mark edits of a cue.
    virtual void setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                            float level) = 0;
    virtual void setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                           bool mark) = 0;
    // An edit of a cue's level, recorded as a change in that cue (see QZTrackedLevels).
    virtual void recordCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                               float level) = 0;
    virtual void setLastCommand(const QString &command) = 0;

    // Playback as the cues see it.
    virtual QZFadeBufferInterface *fadeBuffer() const = 0;
    virtual bool shouldFollowLink() const = 0;
    virtual void executeCueAction(const QZCueAction &action) = 0;
    virtual void sendCurrentCueToDMXInterface() = 0;
    // What the output thread reads of the show (the live cue, the subs and
    // the sub list's membership) is changed under this lock (any thread).
    virtual std::recursive_mutex &liveStateLock() const = 0;
    virtual void subChangedLevel(QZSub &sub, float level) = 0;
};

} // namespace tessaline
