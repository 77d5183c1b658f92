#pragma once

#include "cues/QZCueTime.h"
#include "foundation/CTXMLObject.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace tessaline {

class QZChannelsSetup;
class QZCue;
class QZCueDocument;
class QZDocumentPlayback;
class QZEffectList;
class QZFXBuffer;
class QZPreparedFade;

// A named chase: an ordered list of steps (cue numbers, or sub numbers with
// useSubs) played one after another or at random, each step a timed fade in
// the effect's own FX buffer, merged over the running cue at the effect's
// master level. The effect picks the next step and its time, runs its master
// fades (in on start, out on stop, to zero on clear), stops itself after an
// optional run time, and reads and writes its show-file element.
//
// Owns: its FX buffer, the steps and the prepared fades of the steps.
// Threads: the main thread edits and starts, stops, clears and steps. The
// output thread calls updateOutputForFade (master fades, run time) and, from
// the FX buffer, nextStep, effectTimeForRunning and stopEffect. Everything
// both threads touch (steps, counters, times, flags, master-fade state) is
// guarded by m_lock, which is never held while calling the FX buffer (but
// for reading its atomic master), the list or the show. The steps are resolved to prepared fades on the main
// thread (start, edits), so a step starting on the output thread allocates
// nothing. Steps are replaced whole (a new list swapped in under m_lock) and
// a replaced step is freed on the main thread once the FX buffer let it go.
class QZEffect
{
public:
    static constexpr qint64 kCueStepEffect = 0;
    static constexpr qint64 kChannelEffect = 1;
    enum FadeType { FadeIn = 0, FadeOut = 1, FadeClear = 2 };

    QZEffect(QZEffectList *owner, const QString &title);
    virtual ~QZEffect();
    QZEffect(const QZEffect &) = delete;
    QZEffect &operator=(const QZEffect &) = delete;
    static std::shared_ptr<QZEffect> effectWithOwnerTitle(QZEffectList *owner, const QString &title);
    // A channel effect when the element has "effect_class", else a cue-step effect.
    static std::shared_ptr<QZEffect> effectWithOwnerXmlObject(QZEffectList *owner, const CTXMLObject &element);
    virtual CTXMLObject::Ptr xmlobject() const;

    QZEffectList *owner() const { return m_owner; }
    QZCueDocument &cueDocument() const;
    QZDocumentPlayback &playback() const;
    virtual void setupWithChannelsSetup(QZChannelsSetup *setup);
    void documentWillClose();

    QString name() const;
    void setName(const QString &name);
    qint64 effectType() const { return m_fxtype; }
    QZCueTime effectTime() const;
    void setEffectTime(const QZCueTime &time);
    double inTime() const;
    void setInTime(double t);
    double outTime() const;
    void setOutTime(double t);
    double clearTime() const;
    void setClearTime(double t);
    double rate() const;
    void setRate(double rate);
    double duration() const;
    void setDuration(double seconds);
    bool useSubs() const;
    void setUseSubs(bool on);
    bool loop() const;
    void setLoop(bool on);
    bool random() const;
    void setRandom(bool on);
    bool overrideTime() const;
    void setOverrideTime(bool on);
    bool manualStep() const;
    void setManualStep(bool on);
    bool clearOnComplete() const;
    void setClearOnComplete(bool on);
    bool startAtMasterLevel() const;
    void setStartAtMasterLevel(bool on);
    bool nitpmode() const;
    void setNITPMode(bool on);
    bool niMasterMode() const;
    void setNIMasterMode(bool on);
    bool fading() const;

    // Steps (cue or sub numbers).
    QList<double> presetReferences() const;
    void setPresetReferences(const QList<double> &steps);
    qint64 numberOfPresetReferences() const;
    // nullopt out of range.
    std::optional<double> presetReferenceAtIndex(qint64 index) const;
    void addNewPresetReference();
    void insertPresetReferenceAtIndex(double step, qint64 index);
    void removePresetReferenceAtIndex(qint64 index);
    void setPresetReferenceAtIndex(double step, qint64 index);
    std::shared_ptr<QZCue> cueForPresetReferenceAtIndex(qint64 index) const;
    void offsetCueNumbers(double offset);
    void resetCounter();
    // The cues or subs of the steps may have been edited: a running effect
    // prepares its steps again (main thread), used from the next step on.
    void stepCuesMayHaveChanged();

    // Running.
    void startEffect();
    void stopEffect();
    void clearEffect();
    void clearEffectInstantly();
    void stepEffect();
    bool effectIsRunning() const;
    double masterLevel() const;
    void setMasterLevel(double level);
    QZCueTime effectTimeForRunning(const QZCueTime &stepTime) const;
    double outTimeForFade() const;

    // Called by the FX buffer.
    // Output thread, once per pass: master fades and run time; more work?
    bool updateOutputForFade();
    // The next step; nullptr when the effect ends. Output or main thread.
    virtual std::shared_ptr<const QZPreparedFade> nextStep();
    void updateSubBufferCue(QZCue &subbuffer, const QZCue *liveCue) const;
    void updateSubBufferForFadeProgress();
    virtual void fxFadeHasEnded() {}
    void effectStopped();

    QZFXBuffer &fxBuffer() const { return *m_fxbuffer; }

protected:
    // The steps resolved to prepared fades (main thread); a step without a
    // cue or sub gives nullptr.
    virtual std::vector<std::shared_ptr<const QZPreparedFade>> prepareSteps() const;
    void refreshPreparedSteps();
    // Step index to play next, or -1 at the end of a list that does not loop
    // (m_lock held).
    qint64 nextIndexLocked(qint64 count);
    void writeCommonElements(CTXMLObject &element, bool withUseSubs) const;
    void readCommonElements(const CTXMLObject &element);
    void setEffectType(qint64 type) { m_fxtype = type; }

    mutable std::mutex m_lock;

private:
    void startFade();
    double outTimeForFadeLocked() const;
    void restartOrStartFade(FadeType type, double initial, double difference);
    double now() const;

    QZEffectList *m_owner;
    QString m_name;
    qint64 m_fxtype = kCueStepEffect;
    QZCueTime m_fxtime;
    QList<double> m_presetReferences;
    std::vector<std::shared_ptr<const QZPreparedFade>> m_preparedSteps;
    // Replaced steps the FX buffer may still hold (main thread): kept until
    // only this holds them, so the output thread never frees one.
    std::vector<std::shared_ptr<const QZPreparedFade>> m_retiredSteps;
    quint64 m_current = 0;
    qint64 m_lastrandom = -1;
    double m_inTime = 0;
    double m_outTime = 0;
    double m_clearTime = 0;
    double m_rate = 1.0;
    double m_duration = 0;
    double m_startedAt = 0;
    bool m_usesubs = false;
    bool m_loop = true;
    bool m_random = false;
    bool m_overrideTime = false;
    bool m_manualStep = false;
    bool m_clearOnComplete = false;
    bool m_startAtMasterLevel = false;
    bool m_nitpmode = false;
    bool m_nimastermode = false;
    bool m_fading = false;
    bool m_fadeWasStarted = false;
    double m_initialLevel = 0;
    double m_levelDifference = 0;
    double m_start_t = 0;
    FadeType m_fadeType = FadeIn;
    std::minstd_rand m_randomEngine;
    std::unique_ptr<QZFXBuffer> m_fxbuffer;

};

} // namespace tessaline
