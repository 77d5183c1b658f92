#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZCueAction;
class QZDocumentPlayback;
class QZSequence;
class QZSequenceEvent;
class QZSequenceList;

// The Sequences window of one show without its widgets: the selected
// sequence, event and action; start and stop; the editor of one sequence
// (timecode mode, kept-sorted times, events and their actions, test
// buttons); import, export, copy, cut and paste. Every change goes through
// the sequence list's undoable edits, and it keeps no copy of the show's
// sequences: selections are held weakly and found again in the list.
// Holds the show's playback unretained; it outlives this.
// Main thread. What the output thread changes (running clocks) reaches the
// window through the show's throttled display refresh, never from here.
class QZSequencesWindowController
{
public:
    explicit QZSequencesWindowController(QZDocumentPlayback &playback);
    ~QZSequencesWindowController();
    QZSequencesWindowController(const QZSequencesWindowController &) = delete;
    QZSequencesWindowController &operator=(const QZSequencesWindowController &) = delete;

    // What the window redraws after an edit, an undo or a start or stop.
    void setRefreshHandler(std::function<void()> handler) { m_refresh = std::move(handler); }
    QZSequenceList &sequenceList() const;
    QZDocumentPlayback &playback() const { return m_playback; }

    // Selections (-1 and nullptr: none).
    qint64 selectedSequenceIndex() const;
    std::shared_ptr<QZSequence> selectedSequence() const;
    void selectSequenceAtIndex(qint64 index);
    qint64 selectedEventIndex() const;
    std::shared_ptr<QZSequenceEvent> selectedEvent() const;
    void selectEventAtIndex(qint64 index);
    qint64 selectedActionIndex() const;
    std::shared_ptr<QZCueAction> selectedAction() const;
    void selectActionAtIndex(qint64 index);

    // The start button is enabled while the selected sequence is stopped,
    // the stop button while it runs; neither without a selection.
    bool startEnabled() const;
    bool stopEnabled() const;
    void startSequence();
    void stopSequence();

    void addSequence();
    void deleteSequence();
    void renameSequenceAtIndex(qint64 index, const QString &name);

    // The editor of the selected sequence.
    bool isEditing() const { return m_editing; }
    bool editSequence();
    void doneEditingSequence();
    bool usesTimecode() const;
    void setUsesTimecode(bool on);
    // "(@timecode)" or "(@seconds)".
    QString timeLabel() const;
    bool keepTimesSorted() const { return m_keepTimesSorted; }
    void setKeepTimesSorted(bool on);

    // Events of the selected sequence; times as timecode in timecode mode.
    qint64 numberOfEvents() const;
    QString timeStringForEventAtIndex(qint64 index) const;
    // A typed time is a cue time text in either mode; the edited event stays selected.
    void setTimeTextForEventAtIndex(qint64 index, const QString &text);
    void addEvent();
    void removeEvent();
    // Runs every action of the selected event now.
    void testEvent();

    // Actions of the selected event.
    qint64 numberOfActions() const;
    std::shared_ptr<QZCueAction> actionAtIndex(qint64 index) const;
    void setActionTypeMenuIndexAtIndex(qint64 index, int menuIndex);
    void setActionParameterAtIndex(qint64 index, const QString &parameter);
    // Runs an edit of the list as one undo step of that name (no step when
    // it changes nothing).
    void namedStep(const QString &name, const std::function<void()> &edit);
    void addAction();
    void removeAction();
    void testAction();
    // The kinds the sequence-action popup offers, by position from 1.
    static QStringList actionTypeTitles();

    // Adds the number typed to every cue start of the selected sequence.
    void offsetSequenceCueNumbers(const QString &text);

    // Files: import answers the reason shown when nothing or not all was
    // taken (null when everything was); export writes the selected sequence.
    QString importSequenceFromPath(const QString &path);
    bool exportSequenceToPath(const QString &path) const;
    void copySequence() const;
    // Refused (nothing deleted) while the sequence runs; it is copied anyway.
    bool cutSequence();
    bool pasteSequence();

private:
    void refresh();

    QZDocumentPlayback &m_playback;
    std::weak_ptr<QZSequence> m_sequence;
    std::weak_ptr<QZSequenceEvent> m_event;
    qint64 m_action = -1;
    bool m_editing = false;
    bool m_keepTimesSorted = true;
    std::function<void()> m_refresh;
};

} // namespace tessaline
