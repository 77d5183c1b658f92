#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaline {

class CTUndoManager;
class QZChannelBasedEffect;
class QZEffect;
class QZEffectChannel;
class QZEffectList;
class QZEffectSubchannel;

// The effects window of one show without its widgets: the current effect,
// adding and deleting effects (undoable), start, stop, clear and step, the
// master, the cue steps or the channel steps (rows, parameters and levels by
// step) of the current effect, each step edit one undo step, its rate, tap
// tempo, effect files and the offset and convert-to-cues sheets' work. It
// keeps no copy of the effects; what the output thread changes (running state, master)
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

    // Cue steps (a cue-step effect) or, for a channel effect, a step of the
    // live levels; each edit of steps, rows or levels is one undo step.
    void addCueStep();
    void removeCueStepAtIndex(qint64 index);
    void setCueStepAtIndex(qint64 index, double step);
    void offsetCueNumbers(double offset);

    // The channel steps of the current channel effect (nullptr otherwise).
    // Rows are addressed by index; a parameter by its row and its index in it.
    std::shared_ptr<QZChannelBasedEffect> currentChannelEffect() const;
    QZEffectChannel *channelRow(qint64 row) const;
    QZEffectSubchannel *subchannel(qint64 row, qint64 sub) const;
    void moveChannelStep(qint64 from, qint64 to);
    void addEffectChannel();
    void removeEffectChannel(qint64 row);
    void duplicateEffectChannel(qint64 row);
    void addEffectSubchannel(qint64 row);
    void removeEffectSubchannel(qint64 row, qint64 sub);
    // The highlighted channels with their parameters become rows of the effect.
    void addStepFromHilitedChannels();
    void setRowChannelNumber(qint64 row, qint64 channel);
    // A parameter's kind by its title ("Intensity", "Pan", ...); an unknown
    // title changes nothing.
    QString subchannelTitle(qint64 row, qint64 sub) const;
    void setSubchannelTitle(qint64 row, qint64 sub, const QString &title);
    // A level as typed; an empty text means no level at that step.
    void setLevelText(qint64 row, qint64 sub, qint64 step, const QString &text);
    void rotateSteps(qint64 row, bool reverse);
    // Below 1 is ignored.
    void setBaseChannelNumber(qint64 channel);
    // One row's levels at a step to the application's levels pasteboard, and
    // the pasteboard's levels into a row at a step (undoable); each answers
    // whether it did.
    bool copyLevelsOfRowAtStep(qint64 row, qint64 step) const;
    bool pasteLevelsIntoRowAtStep(qint64 row, qint64 step);

    // The steps as real cues numbered from first, and a new cue-step effect
    // "<name>-converted" playing them; the numbers made.
    QList<float> convertStepsIntoCues(float first);

    // Tap tempo: a tap at the given time (seconds on any steady clock). From
    // the second tap the mean interval of the last four becomes the follow-on
    // (undoable), answered as the follow field shows it; a mean of 10 s or
    // more forgets every tap, this one too. A null text when nothing changed.
    QString tap(double seconds);
    // The follow field: the follow-on as "%3.2f", empty when not set; an
    // empty text unsets it (undoable).
    QString followText() const;
    void followonFieldChanged(const QString &text);
    void forgetTaps() { m_taps.clear(); }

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

private:
    // What an undo of a step edit puts back: the cue steps, or a channel
    // effect's rows, levels and steps.
    struct StepsState;
    static StepsState stepsState(const QZEffect &effect);
    void restoreSteps(const std::shared_ptr<QZEffect> &effect, const StepsState &state);
    // Runs one edit of the current effect's steps as one undo step.
    void editSteps(const QString &actionName, const std::function<void(QZEffect &)> &edit);
    // One value of an effect set as one undo step (flags as 0 and 1).
    using Getter = std::function<double(const QZEffect &)>;
    using Setter = std::function<void(QZEffect &, double)>;
    void setEffectValue(const std::shared_ptr<QZEffect> &effect, const QString &actionName, const Getter &get,
                        const Setter &set, double value);
    void setFollowon(const std::shared_ptr<QZEffect> &effect, double followon);
    void editChannelSteps(const QString &actionName, const std::function<void(QZChannelBasedEffect &)> &edit);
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
    std::function<void()> m_reload;
    std::function<void()> m_slider;
};

} // namespace tessaline
