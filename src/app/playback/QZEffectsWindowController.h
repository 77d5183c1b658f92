#pragma once

#include "app/playback/QZEffectChannelStepsEditor.h"
#include "cues/QZCueTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class CTUndoManager;
class QZChannelBasedEffect;
class QZEffect;
class QZEffectList;

// The effects window of one show without its widgets: the current effect,
// adding and deleting effects (undoable), start, stop, clear and step, the
// master, the steps of the current effect (a channel effect's through its
// channel steps editor), each step edit one undo step, its rate, tap tempo,
// effect files and the offset sheet's work. It keeps no copy of the effects;
// what the output thread changes (running state, master)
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
    // A channel effect: one row (channel 1, intensity), one step of the live levels.
    void addChannelEffect();
    void deleteEffect();
    // A row dragged to another place (to: the row dropped before, the count
    // for the end), one undo step; the moved effect stays chosen. Answers
    // whether it moved.
    static constexpr const char *kEffectRowDragType = "application/x-tessaline-effect-row";
    bool moveEffectAtIndexToIndex(qint64 from, qint64 to);
    // A new name for an effect, one undo step; cue actions naming it follow
    // (and follow back on undo).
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

    // Cue steps (a cue-step effect) or, for a channel effect, a step of the
    // live levels; each edit of steps, rows or levels is one undo step.
    void addCueStep();
    void removeCueStepAtIndex(qint64 index);
    void setCueStepAtIndex(qint64 index, double step);
    void offsetCueNumbers(double offset);

    // The current effect when it is a channel effect, else nullptr; its rows,
    // parameters and levels are edited through channelSteps().
    std::shared_ptr<QZChannelBasedEffect> currentChannelEffect() const;
    QZEffectChannelStepsEditor &channelSteps() { return m_channelSteps; }
    // Runs one edit of the current effect's steps (cue steps, or a channel
    // effect's rows, levels and steps) as one undo step; nothing without a
    // current effect.
    void editSteps(const QString &actionName, const std::function<void(QZEffect &)> &edit);

    // Tap tempo: a tap at the given time (seconds on any steady clock). From
    // the second tap the mean interval of the last four becomes the follow-on
    // (undoable), answered as the follow field shows it; a mean of 10 s or
    // more forgets every tap, this one too. A null text when nothing changed.
    QString tap(double seconds);
    // The follow field: the follow-on as "%3.2f", empty when not set; an
    // empty text unsets it (undoable).
    QString followText() const;
    void followonFieldChanged(const QString &text);

    // Effect files: an import is one undoable insert at the end.
    bool importEffectFromPath(const QString &path);
    bool exportCurrentEffectToPath(const QString &path) const;
    // The add-effect choices: "New Channel Effect", "New Preset Effect", the
    // library's effect files, the user's ("~" and the name) and "Import...";
    // choosing one other than the last adds that effect.
    QStringList addEffectChoices() const;
    static constexpr int kImportChoice = -1;
    // The choice's index; answers kImportChoice for "Import..." (the window
    // then asks for a file), else whether an effect was added.
    int chooseAddEffect(int choice);
    void setEffectFolders(const QString &library, const QString &user);
    // The rate as the field shows it (percent) and as typed; rate and
    // override each one undo step.
    QString rateText() const;
    void rateFieldChanged(const QString &text);
    void setOverrideTime(bool on);

    // The current effect's flags, each change one undo step.
    enum class Flag { UseSubs, Loop, Random, Override, ManualStep, ClearWhenStopped, StartAtMaster, NITPMode, NIMasterMode };
    static constexpr int kFlagCount = 9;
    static QString flagTitle(Flag flag);
    bool flag(Flag flag) const;
    void setFlag(Flag flag, bool on);

    // The time fields of the current effect as shown and as typed, each
    // change one undo step. Up and down are required times (empty is 0),
    // follow is unset when empty, in, out and clear are optional times,
    // a duration of 0 or less shows empty, rate is in percent. step: the
    // step column chosen in a channel effect's outline (-1 for none); while
    // the effect has a time per step, up, down and follow are that step's.
    enum class Field { Up, Down, Follow, In, Out, Clear, Duration, Rate };
    QString fieldText(Field field, qint64 step = -1) const;
    void fieldChanged(Field field, const QString &text, qint64 step = -1);

private:
    // What an undo of a step edit puts back: the cue steps, or a channel
    // effect's rows, levels and steps.
    struct StepsState;
    static StepsState stepsState(const QZEffect &effect);
    void restoreSteps(const std::shared_ptr<QZEffect> &effect, const StepsState &state);
    // One value of an effect set as one undo step (flags as 0 and 1).
    using Getter = std::function<double(const QZEffect &)>;
    using Setter = std::function<void(QZEffect &, double)>;
    void setEffectValue(const std::shared_ptr<QZEffect> &effect, const QString &actionName, const Getter &get,
                        const Setter &set, double value);
    void setFollowon(const std::shared_ptr<QZEffect> &effect, double followon);
    void renameEffect(const std::shared_ptr<QZEffect> &effect, const QString &name);
    // The step's own time when the current channel effect has one per step.
    std::optional<QZCueTime> stepTime(qint64 step) const;
    void setEffectTimeField(Field field, double seconds);
    void setStepTimeField(Field field, qint64 step, double seconds);
    QList<std::pair<QString, QString>> effectFiles() const;
    // The effect the list just added at its end, made one undoable insert.
    void adoptLastEffect(const QString &actionName);
    void insertEffect(const std::shared_ptr<QZEffect> &effect, qint64 index);
    void removeEffect(qint64 index);
    void reload();

    QZEffectList &m_list;
    CTUndoManager &m_undo;
    const QZEffect *m_current = nullptr;
    QList<double> m_taps;
    QString m_libraryFolder, m_userFolder;
    QZEffectChannelStepsEditor m_channelSteps{*this};
    std::function<void()> m_reload;
    std::function<void()> m_slider;
};

} // namespace tessaline
