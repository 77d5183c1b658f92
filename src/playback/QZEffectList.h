#pragma once

#include "foundation/CTXMLObject.h"
#include "playback/QZFlatLevels.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

class MainThreadWake;
class QZChannelsSetup;
class QZCue;
class QZDocumentPlayback;
class QZEffect;

// The effects of one show, in order: new effects, the show file's "effects"
// element, single-effect files ("qzeffect"), the merge of every effect into
// the show's sub buffer, and the EFX command strings that cue actions, remote
// control and scripts send.
//
// Owns: the effects; a wake of the main thread for the refreshes effects ask
// for from the output thread.
// Threads: main thread, except updateSubBufferCue (output thread, during the
// show's sub-buffer rebuild, with the show's live-state lock held) and the
// refresh requests (any thread). The list's membership changes only on the
// main thread and only under the show's live-state lock, which is how the
// output thread reads it. The flat copy of the sub buffer that the effects
// merge into is used only during that rebuild, under the same lock.
class QZEffectList
{
public:
    using Effects = std::vector<std::shared_ptr<QZEffect>>;
    static constexpr const char *kElement = "effects";
    static constexpr const char *kFileRoot = "qzeffect";

    explicit QZEffectList(QZDocumentPlayback &playback);
    ~QZEffectList();
    QZEffectList(const QZEffectList &) = delete;
    QZEffectList &operator=(const QZEffectList &) = delete;

    QZDocumentPlayback &playback() const { return m_playback; }

    const Effects &effects() const { return m_effects; }
    void setEffects(Effects effects);
    qint64 numberOfEffects() const { return qint64(m_effects.size()); }
    std::shared_ptr<QZEffect> effectAtIndex(qint64 index) const;
    // The first effect of that name (case-sensitive); nullptr for an empty name.
    std::shared_ptr<QZEffect> effectForName(const QString &name) const;
    qint64 indexOfEffect(const QZEffect *effect) const;

    void addNewPresetEffect();
    // A channel effect with one row (channel 1, intensity) and one step of the live levels.
    void addNewChannelEffect();
    void insertEffectAtIndex(std::shared_ptr<QZEffect> effect, qint64 index);
    void removeEffectAtIndex(qint64 index);
    void moveEffectAtIndexToIndex(qint64 from, qint64 to);
    void offsetEffectAtIndexCueNumbers(qint64 index, double offset);
    // False unless the index holds a channel effect.
    bool setBaseChannelOfEffectAtIndexChannel(qint64 index, qint64 channel);
    // A channel inserted at or deleted from the channel number: the channel
    // effects' rows follow it, undoable with the show's undo manager.
    void channelInsertedOrDeleted(qint64 number, bool inserted);

    // Show file: nullptr when the list is empty (no element is written).
    CTXMLObject::Ptr xmlobject() const;
    // Replaces the effects by those of an "effects" element (nullptr: none).
    void readFromXMLObject(const CTXMLObject *element);
    // Effect files.
    // An effect asking for more than the program holds (its step count) is
    // refused: false, the reason logged and left in refused.
    bool addEffectFromPath(const QString &path, QString *refused = nullptr);
    bool exportEffectAtIndexToPath(qint64 index, const QString &path) const;

    // Playback.
    void updateSubBufferCue(QZCue &subbuffer, const QZCue *liveCue) const;
    void setupWithChannelsSetup(QZChannelsSetup *setup);
    void stopAllEffects();
    void clearAllEffects();
    // The show was edited (main thread): running effects take their step
    // cues as they are now, from their next step on.
    void stepCuesMayHaveChanged();
    void documentWillClose();

    // EFX command strings (main thread). A name that no effect has changes
    // nothing and is logged; the script answers why it changed nothing
    // (empty when it acted), for the door that sent it.
    QString executeEFXScript(const QString &script);
    void executeEFXStart(const QString &name);
    void executeEFXStop(const QString &parameter);
    void executeEFXToggle(const QString &name);
    void executeEFXStep(const QString &name);
    void executeEFXClear(const QString &name);
    void executeEFXMaster(const QString &parameter);
    void executeEFXRate(const QString &parameter);
    void executeEFXSubmaster(const QString &parameter);

    // Window refreshes; the effects window installs its handlers. The
    // OnMainThread and slider requests may come from the output thread.
    void reloadEffectsTable();
    void reloadEffectsTableOnMainThread();
    void updateSliderIfNeeded();
    void setReloadHandler(std::function<void()> handler) { m_reloadHandler = std::move(handler); }
    void setSliderHandler(std::function<void()> handler) { m_sliderHandler = std::move(handler); }

private:
    // effectForName, with a log line when no effect has the name.
    std::shared_ptr<QZEffect> namedEffect(const QString &name) const;
    void runEFXScript(const QString &script);
    void refreshesArrived();
    void replaceEffects(Effects effects);

    QZDocumentPlayback &m_playback;
    Effects m_effects;
    std::function<void()> m_reloadHandler;
    std::function<void()> m_sliderHandler;
    // Why the EFX command being run changed nothing (main thread).
    mutable QString m_refusal;
    std::atomic<bool> m_reloadPending{false};
    std::atomic<bool> m_sliderPending{false};
    std::unique_ptr<MainThreadWake> m_wake;
    // The sub buffer's levels during the merge (live-state lock held).
    mutable QZFlatLevels m_flatSubBuffer;
};

} // namespace tessaline
