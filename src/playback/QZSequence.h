#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaline {

class MainThreadWake;
class QZDocumentPlayback;
class QZSequenceEvent;

// A named list of timed events whose cue actions fire when the clock reaches
// their time: wall time since the start (seconds mode, advanced once per pass
// of the Main Output Loop) or incoming MIDI timecode (timecode mode, advanced
// on the main thread). The actions of a due event always run on the main
// thread.
//
// Owns: its events; a wake of the main thread for due events and its end.
// Threads: the main thread edits, starts and stops; the output thread runs
// updateSequenceOnOutputLoop. The event list, each event's time and fired
// flags and the clock state are guarded by m_lock, never held while calling
// out: an edit of a running sequence takes it for the change alone, so a pass
// sees the list before or after, never half-changed. The actions of an event
// are read and edited on the main thread only. The output thread only marks
// events fired, raises the show's sequences-table flag (an atomic) and
// signals the preallocated wake: it never allocates, runs actions or waits.
class QZSequence : public std::enable_shared_from_this<QZSequence>
{
public:
    using Events = std::vector<std::shared_ptr<QZSequenceEvent>>;

    explicit QZSequence(const QString &name);
    ~QZSequence();
    QZSequence(const QZSequence &) = delete;
    QZSequence &operator=(const QZSequence &) = delete;
    static std::shared_ptr<QZSequence> sequenceWithName(const QString &name);
    static std::shared_ptr<QZSequence> sequenceWithXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    QString name() const;
    void setName(const QString &name);
    bool usesTimecode() const;
    void setUsesTimecode(bool on);
    qint64 numberOfEvents() const;
    std::shared_ptr<QZSequenceEvent> eventAtIndex(qint64 index) const;
    void addNewEvent();
    // The event addNewEvent would append: one second after the last, going on
    // with the next cue when the last is a single cue start.
    std::shared_ptr<QZSequenceEvent> makeNextEvent() const;
    qint64 indexOfEvent(const QZSequenceEvent *event) const;
    // An event's time, changed under the lock the output thread reads it with.
    void setTimeOfEvent(QZSequenceEvent &event, double seconds);
    // The order of the events (a copy), and a new order of the same events.
    Events events() const;
    void setEvents(Events events);
    void insertEventAtIndex(std::shared_ptr<QZSequenceEvent> event, qint64 index);
    void removeEventAtIndex(qint64 index);
    void sortEvents();

    bool running() const { return m_running.load(); }
    double elapsed() const;
    // The clock as a cue time, while running with events left; else empty.
    QString elapsedString() const;
    // Main thread.
    void startSequenceWithPlayback(QZDocumentPlayback &playback);
    void stopSequence();
    void endSequence();
    // A timecode position arrived (main thread).
    void timecodeReceived(double seconds);
    // Output thread, once per pass (seconds mode): more work?
    bool updateSequenceOnOutputLoop();

private:
    void dispatchArrived();
    void runDueActions();

    mutable std::mutex m_lock;
    Events m_events;
    QString m_name;
    bool m_usesTimecode = false;
    bool m_started = false;
    bool m_moreLeft = false;
    bool m_timecodeStarted = false;
    double m_tref = 0;
    double m_elapsed = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_endPending{false};
    QZDocumentPlayback *m_playback = nullptr;
    std::unique_ptr<MainThreadWake> m_wake;
};

} // namespace tessaline
