#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class CTUndoManager;
class QZEffect;
class QZEffectList;

// The effects window of one show without its widgets: the current effect,
// adding and deleting effects (undoable), start, stop, clear and step, the
// master, and the cue steps and rate of the current effect. It keeps no copy
// of the effects; what the output thread changes (running state, master)
// arrives through the list's main-thread refresh requests, which this hands
// to the window.
// Holds the list and the show's undo manager unretained; both outlive it.
// Main thread.
class QZEffectsWindowController
{
public:
    QZEffectsWindowController(QZEffectList &list, CTUndoManager &undo);
    ~QZEffectsWindowController();
    QZEffectsWindowController(const QZEffectsWindowController &) = delete;
    QZEffectsWindowController &operator=(const QZEffectsWindowController &) = delete;

    // What the window redraws: everything, or only the master slider.
    void setRefreshHandlers(std::function<void()> reload, std::function<void()> slider);

    QZEffectList &list() const { return m_list; }
    qint64 currentIndex() const;
    std::shared_ptr<QZEffect> currentEffect() const;
    void selectEffectAtIndex(qint64 index);

    void addEffect();
    void deleteEffect();
    // A new name for an effect; cue actions naming it follow. The table
    // that edits the name redraws that cell itself, as for a step.
    void renameEffectAtIndex(qint64 index, const QString &name);

    // The Edit menu: the current effect to the pasteboard (Cut also deletes
    // it); Paste inserts the pasteboard's effect at the current row, or at
    // the end without one (undoable). Paste answers whether there was one.
    static constexpr const char *kPasteboardType = "application/x-tessaline-effect";
    void copyEffect() const;
    void cutEffect();
    bool pasteEffect();

    void startEffect();
    // all: every effect (the Option key, or no current effect).
    void stopEffect(bool all);
    void clearEffect(bool all);
    void stepEffect();
    void masterLevelChanged(double level);

    void addCueStep();
    void removeCueStepAtIndex(qint64 index);
    void setCueStepAtIndex(qint64 index, double step);
    // The rate as the field shows it (percent) and as typed.
    QString rateText() const;
    void rateFieldChanged(const QString &text);
    void setOverrideTime(bool on);

private:
    void insertEffect(const std::shared_ptr<QZEffect> &effect, qint64 index);
    void removeEffect(qint64 index);
    void reload();

    QZEffectList &m_list;
    CTUndoManager &m_undo;
    const QZEffect *m_current = nullptr;
    std::function<void()> m_reload;
    std::function<void()> m_slider;
};

} // namespace tessaline
