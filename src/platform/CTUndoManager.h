#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace tessaline {

// Undo and redo of model edits, with the semantics editors expect from a
// document's undo manager:
// - an edit registers a closure that reverts it, together with its target (an
//   identity used only to remove that target's actions later);
// - closures registered while undoing form the redo, those registered while
//   redoing form the undo again; any other registration clears the redo;
// - registrations are grouped: explicit begin/end groups (nested groups fold
//   into the outer one) and, when grouping by event, one automatic group that
//   is opened by the first registration and closed when the event-loop pass
//   ends (or by undo, whichever comes first).
// Owns its groups and closures. Closures may touch whatever they captured; the
// caller removes a target's actions before the target dies.
// Main thread only.
class CTUndoManager
{
public:
    using Target = const void *;

    enum class Change { GroupClosed, Undone, Redone };

    CTUndoManager();
    ~CTUndoManager();
    CTUndoManager(const CTUndoManager &) = delete;
    CTUndoManager &operator=(const CTUndoManager &) = delete;

    void registerUndoWithTarget(Target target, std::function<void()> action);
    // The closure of type Fn registered last for target, while it is still the
    // newest action of the group being recorded and registration is on; null
    // otherwise. An edit made of many small steps (a level per channel) adds
    // its steps to that closure instead of registering one closure per step:
    // undo runs it exactly where the separate closures would have run.
    template <typename Fn> Fn *lastRegisteredUndoWithTarget(Target target)
    {
        if (m_disabled > 0 || !m_open || m_open->actions.empty() || m_open->actions.back().target != target)
            return nullptr;
        return m_open->actions.back().run.template target<Fn>();
    }

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_groupingLevel; }
    // An edit is recorded in a group not closed yet: its change is told
    // when the group closes.
    bool hasEditInOpenGroup() const { return m_open && !m_open->actions.empty(); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // Names the group being recorded (or, while undoing or redoing, the group
    // that the closures now running will form).
    void setActionName(const QString &name);
    // The same when the group has no name yet: a step that may be part of a
    // larger, named edit names itself only when it stands alone.
    void setActionNameIfUnnamed(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;

    void removeAllActions();
    void removeAllActionsWithTarget(Target target);

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // Largest number of top-level groups kept for undo; 0 keeps all.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);
    // Where the limit comes from when it can change under the manager (a
    // preference): asked each time a top-level group closes, before the
    // oldest groups beyond it are dropped.
    void setLevelsOfUndoSource(std::function<int()> source) { m_levelsOfUndoSource = std::move(source); }
    // Top-level groups that undo can run now (a group still open not counted).
    int undoGroupCount() const { return int(m_undoStack.size()); }

    // While one lives, an automatic group opened inside closes when it ends
    // instead of by a call posted to the event loop. Work that is a whole
    // turn of the loop by itself (the closures posted to the main thread, run
    // in one go) opens one around it: the group is the same, and closing it
    // costs no wake and no further turns of the loop (a surface's fader sends
    // dozens of messages a second). When events are handled inside (a nested
    // event loop waiting for an answer, processEvents), its groups close
    // first, as the posted call would have closed them there, and what opens
    // in there is closed by a posted call again. A pass inside another is
    // part of it. Main thread.
    class EventPass
    {
    public:
        EventPass();
        ~EventPass();
        EventPass(const EventPass &) = delete;
        EventPass &operator=(const EventPass &) = delete;

    private:
        friend class CTUndoManager;
        // Closes the groups opened inside every pass now open.
        static void closeOpenedGroups();

        EventPass *m_outer = nullptr;
        int m_loopLevel = 0;
        std::vector<CTUndoManager *> m_opened;
    };

    // Told when a top-level group closes and after each undo or redo
    // (a document counts its changes from this).
    void setChangeObserver(std::function<void(Change)> observer) { m_observer = std::move(observer); }

private:
    struct Action {
        Target target;
        std::function<void()> run;
    };
    struct Group {
        std::vector<Action> actions;
        QString name;
    };

    void openGroup();
    void closeTopGroup();
    void closeAutomaticGroupIfOpen();
    void trimToLevels();
    void notify(Change change);
    void runGroup(Group group);
    void replay(std::deque<Group> &stack, bool &flag, Change change);

    std::deque<Group> m_undoStack;
    std::deque<Group> m_redoStack;
    std::unique_ptr<Group> m_open; // the top-level group being recorded
    int m_groupingLevel = 0;
    bool m_automaticGroupOpen = false;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_disabled = 0;
    int m_levelsOfUndo = 0;
    std::function<int()> m_levelsOfUndoSource;
    std::uint64_t m_passToken = 0;
    std::function<void(Change)> m_observer;
    std::unique_ptr<QObject> m_context; // receiver of the end-of-pass call
};

} // namespace tessaline
