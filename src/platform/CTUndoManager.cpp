/*
 * Keeps undo and redo as two stacks of groups, each a named list of closures. A registration goes
 * into the open group; the first one outside any group can open an automatic group, which an
 * EventPass, the event dispatcher or a posted call closes later, so that edits made in one event
 * are undone together. A closed group lands on the undo stack, or on the redo stack while an undo
 * runs. Replaying pops a group and runs its closures, and what they register becomes the opposite
 * group. The chain of passes is shared by all managers.
 */
#include "platform/CTUndoManager.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace tessaline {

namespace {

// The innermost event pass (main thread only).
CTUndoManager::EventPass *g_innermostPass = nullptr;

// Rises with each nested event loop, so an edit made in a dialog's own loop can be told from one
// made directly in the pass.
int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Events handled while a pass is open close its groups first: the main
// thread's event dispatcher says when it is about to handle events.
void watchEventDispatcher(void (*closeGroups)())
{
    // Each dispatcher is connected once. The QPointer turns null when its dispatcher is destroyed,
    // so a later one at the same address is still connected.
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || dispatcher == watched)
        return;
    watched = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, closeGroups);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, closeGroups);
}

} // namespace

CTUndoManager::CTUndoManager()
    : m_context(std::make_unique<QObject>())
{
}

// Open passes hold plain pointers to managers, so this one must leave all their lists. Posted
// closes are dropped along with m_context, their context object.
CTUndoManager::~CTUndoManager()
{
    for (EventPass *pass = g_innermostPass; pass; pass = pass->m_outer)
        pass->m_opened.erase(std::remove(pass->m_opened.begin(), pass->m_opened.end(), this), pass->m_opened.end());
}

// Passes form a chain from the innermost outward and must end in the reverse order of their start,
// as local objects do.
CTUndoManager::EventPass::EventPass()
    : m_outer(g_innermostPass), m_loopLevel(loopLevel())
{
    watchEventDispatcher(&EventPass::closeOpenedGroups);
    g_innermostPass = this;
}

CTUndoManager::EventPass::~EventPass()
{
    // Comes first, so that an edit registered by an observer during the closing below does not
    // join the pass that is ending.
    g_innermostPass = m_outer;
    // A pass inside another of the same loop leaves its groups to the outer one.
    if (m_outer && m_outer->m_loopLevel == m_loopLevel) {
        for (CTUndoManager *manager : m_opened)
            if (std::find(m_outer->m_opened.begin(), m_outer->m_opened.end(), manager) == m_outer->m_opened.end())
                m_outer->m_opened.push_back(manager);
        return;
    }
    // One at a time from the list: an observer told of a closed group may
    // destroy another manager, which then leaves the list.
    while (!m_opened.empty()) {
        CTUndoManager *manager = m_opened.back();
        m_opened.pop_back();
        manager->closeAutomaticGroupIfOpen();
    }
}

// Covers the whole chain, inner passes first. A manager leaves the list before its group closes,
// because closing may call an observer that changes the list.
void CTUndoManager::EventPass::closeOpenedGroups()
{
    for (EventPass *pass = g_innermostPass; pass; pass = pass->m_outer) {
        while (!pass->m_opened.empty()) {
            CTUndoManager *manager = pass->m_opened.back();
            pass->m_opened.pop_back();
            manager->closeAutomaticGroupIfOpen();
        }
    }
}

void CTUndoManager::registerUndoWithTarget(Target target, std::function<void()> action)
{
    // Returns before the redo stack is cleared, so an ignored registration leaves redo available.
    if (m_disabled > 0 || !action)
        return;
    // During a replay the closures register into the group that runGroup opened, and the remaining
    // redo steps must survive.
    if (!m_undoing && !m_redoing) {
        if (m_groupingLevel == 0) {
            if (!m_groupsByEvent) {
                qWarning("CTUndoManager: registration outside an undo group ignored");
                return;
            }
            beginUndoGrouping();
            m_automaticGroupOpen = true;
            // The token makes a posted close of an earlier group do nothing.
            const std::uint64_t token = ++m_passToken;
            // Inside a pass of this loop the pass closes it; elsewhere (a
            // nested loop inside a pass among them) a posted call does.
            EventPass *pass = g_innermostPass;
            if (pass && pass->m_loopLevel == loopLevel()) {
                if (std::find(pass->m_opened.begin(), pass->m_opened.end(), this) == pass->m_opened.end())
                    pass->m_opened.push_back(this);
            } else {
                // If group 1 posted token 1, an undo closed it and a new edit opened group 2, the
                // first call finds token 2 and leaves that group to its own close.
                QTimer::singleShot(0, m_context.get(), [this, token] {
                    if (token == m_passToken)
                        closeAutomaticGroupIfOpen();
                });
            }
        }
        // A fresh edit makes the redo history meaningless.
        m_redoStack.clear();
    }
    if (!m_open) // a closure ended more groups than it began
        beginUndoGrouping();
    m_open->actions.push_back(Action{target, std::move(action)});
}

void CTUndoManager::openGroup()
{
    m_open = std::make_unique<Group>();
}

void CTUndoManager::beginUndoGrouping()
{
    if (m_groupingLevel == 0)
        openGroup();
    ++m_groupingLevel;
}

void CTUndoManager::endUndoGrouping()
{
    if (m_groupingLevel == 0) {
        qWarning("CTUndoManager: endUndoGrouping without an open group");
        return;
    }
    if (--m_groupingLevel == 0)
        closeTopGroup();
}

// An empty group is dropped together with its name, so it never becomes a step that does nothing.
// A redo returns its group to the undo stack without GroupClosed, since replay reports Redone.
void CTUndoManager::closeTopGroup()
{
    m_automaticGroupOpen = false;
    std::unique_ptr<Group> group = std::move(m_open);
    if (!group || group->actions.empty())
        return;
    if (m_undoing) {
        m_redoStack.push_back(std::move(*group));
    } else {
        m_undoStack.push_back(std::move(*group));
        // Asked at each closing, so a changed limit takes effect with the next group. Negative
        // answers become 0, which means no limit.
        if (m_levelsOfUndoSource)
            m_levelsOfUndo = std::max(0, m_levelsOfUndoSource());
        trimToLevels();
        if (!m_redoing)
            notify(Change::GroupClosed);
    }
}

void CTUndoManager::closeAutomaticGroupIfOpen()
{
    // At level 1 the automatic group stands alone; at a higher level an explicit group is still
    // open inside it and must not be cut off.
    if (m_automaticGroupOpen && m_groupingLevel == 1)
        endUndoGrouping();
}

bool CTUndoManager::canUndo() const
{
    if (!m_undoStack.empty())
        return true;
    // An automatic group that is still open counts too, because undo closes it before looking at
    // the stack.
    return m_automaticGroupOpen && m_groupingLevel == 1 && m_open && !m_open->actions.empty();
}

bool CTUndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

// Runs the newest closure first: A, B, C are undone as C, B, A. Their inverses are recorded in
// that order, so a redo, also run backwards, begins with A's. The name carries over to the
// opposite group.
void CTUndoManager::runGroup(Group group)
{
    // Run from a local copy: a closure may edit the stacks (even remove actions).
    beginUndoGrouping();
    m_open->name = group.name;
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        it->run();
    // Closures may have left groups open; close what this run opened.
    m_groupingLevel = 1;
    endUndoGrouping();
}

void CTUndoManager::undo()
{
    replay(m_undoStack, m_undoing, Change::Undone);
}

void CTUndoManager::redo()
{
    replay(m_redoStack, m_redoing, Change::Redone);
}

// A call from inside a running closure is ignored. The group leaves its stack before it runs, and
// the flag is cleared before the observer is told, so the observer may register edits or undo
// again.
void CTUndoManager::replay(std::deque<Group> &stack, bool &flag, Change change)
{
    if (m_undoing || m_redoing)
        return;
    closeAutomaticGroupIfOpen();
    if (m_groupingLevel > 0) {
        qWarning("CTUndoManager: undo or redo while a group is open ignored");
        return;
    }
    if (stack.empty())
        return;
    Group group = std::move(stack.back());
    stack.pop_back();
    flag = true;
    runGroup(std::move(group));
    flag = false;
    notify(change);
}

void CTUndoManager::setActionName(const QString &name)
{
    // An open group takes the name even before it has actions; otherwise the newest closed group
    // does, so a name may arrive after the edit.
    if (m_open)
        m_open->name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

void CTUndoManager::setActionNameIfUnnamed(const QString &name)
{
    if (m_open ? m_open->name.isEmpty() : (!m_undoStack.empty() && m_undoStack.back().name.isEmpty()))
        setActionName(name);
}

QString CTUndoManager::undoActionName() const
{
    if (m_automaticGroupOpen && m_open && !m_open->actions.empty())
        return m_open->name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString CTUndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void CTUndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // Emptied, not discarded, so the endUndoGrouping still to come finds its group.
    if (m_open)
        m_open->actions.clear();
}

void CTUndoManager::removeAllActionsWithTarget(Target target)
{
    const auto strip = [target](Group &group) {
        auto &a = group.actions;
        a.erase(std::remove_if(a.begin(), a.end(), [target](const Action &x) { return x.target == target; }),
                a.end());
    };
    for (auto *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &group : *stack)
            strip(group);
        // A group left empty would be an undo step without effect.
        stack->erase(std::remove_if(stack->begin(), stack->end(),
                                    [](const Group &g) { return g.actions.empty(); }),
                     stack->end());
    }
    if (m_open)
        strip(*m_open);
}

// Calls are counted: after two disables, registration resumes with the second enable.
void CTUndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void CTUndoManager::enableUndoRegistration()
{
    if (m_disabled > 0)
        --m_disabled;
}

void CTUndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = std::max(0, levels);
    trimToLevels();
}

void CTUndoManager::trimToLevels()
{
    if (m_levelsOfUndo <= 0)
        return;
    // The front is the oldest step: with a limit of 2, A, B, C becomes B, C. On the redo stack the
    // front is the step that would be redone last.
    while (m_undoStack.size() > static_cast<size_t>(m_levelsOfUndo))
        m_undoStack.pop_front();
    while (m_redoStack.size() > static_cast<size_t>(m_levelsOfUndo))
        m_redoStack.pop_front();
}

void CTUndoManager::notify(Change change)
{
    if (m_observer)
        m_observer(change);
}

} // namespace tessaline
