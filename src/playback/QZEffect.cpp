/*
 * Runs a chase by feeding prepared steps to an FX buffer and moving that buffer's master level
 * over time. Edits change the list of step numbers, then rebuild a parallel list of prepared
 * fades, from which the next step is picked by position or at random. Start, stop and clear either
 * act on the buffer at once or record a master fade, which updateOutputForFade then carries
 * forward pass by pass and finishes. Both threads share this state through m_lock, which is not
 * recursive, so methods gather values or decisions under it and act after releasing it.
 */
#include "playback/QZEffect.h"

#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "platform/CopyUnderLock.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffectList.h"
#include "playback/QZFXBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZPlaybackClock.h"
#include "playback/QZPreparedFade.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

constexpr double kDefaultFollowon = 0.5;
// Serves two purposes: as a follow time it is what manual stepping passes on in place of a real
// one, and as an out time it means that none is set, so outTimeForFadeLocked may take one from a
// step.
constexpr double kNoTime = -1;

QString fixedText(double value)
{
    // Six decimals, so 0.5 is written as 0.500000 and anything finer than a millionth is lost on
    // saving.
    return stringWithFormat("%f", value);
}

void addFixed(CTXMLObject &element, const QString &name, double value)
{
    element.addChildWithIdentData(name, fixedText(value));
}

} // namespace

QZEffect::QZEffect(QZEffectList *owner, const QString &title)
    : m_owner(owner),
      m_name(title),
      m_fxtime(QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(0, 0, kDefaultFollowon)),
      m_randomEngine(std::random_device{}())
{
    m_fxtime.setUpDelay(0);
    m_fxtime.setDownDelay(0);
    // The buffer receives a reference to an effect that is still being constructed, and the owner
    // is dereferenced here, so it must not be null and must already have its playback.
    m_fxbuffer = std::make_unique<QZFXBuffer>(*this, owner->playback());
}

QZEffect::~QZEffect()
{
    // Told while all members still exist, because the buffer keeps a reference to this effect and
    // is itself destroyed only after this body has run.
    m_fxbuffer->fxBufferOwnerWillClose();
}

std::shared_ptr<QZEffect> QZEffect::effectWithOwnerTitle(QZEffectList *owner, const QString &title)
{
    return std::make_shared<QZEffect>(owner, title);
}

QZCueDocument &QZEffect::cueDocument() const
{
    return m_owner->playback().document();
}

QZDocumentPlayback &QZEffect::playback() const
{
    return m_owner->playback();
}

void QZEffect::setupWithChannelsSetup(QZChannelsSetup *setup)
{
    m_fxbuffer->setupWithChannelsSetup(setup);
}

void QZEffect::documentWillClose()
{
    // Stopped first, then detached. The destructor detaches again later, so the buffer has to
    // accept that call twice.
    m_fxbuffer->stopEffect();
    m_fxbuffer->fxBufferOwnerWillClose();
}

double QZEffect::now() const
{
    return playback().clock()->now();
}

// ---- accessors ----

#define QZ_EFFECT_FIELD(Type, getter, setter, field)                                                                 \
    Type QZEffect::getter() const                                                                                  \
    {                                                                                                              \
        std::lock_guard<std::mutex> guard(m_lock);                                                                 \
        return field;                                                                                              \
    }                                                                                                              \
    void QZEffect::setter(Type value)                                                                              \
    {                                                                                                              \
        storeUnderLock(m_lock, field, value);                                                                      \
    }

// The fade times are read again on every output pass, so a change takes hold in the middle of a
// fade. One second into a fade-in of 2 s, progress is 0.5; setting inTime to 4 at that moment
// drops it to 0.25.
QZ_EFFECT_FIELD(double, inTime, setInTime, m_inTime)
QZ_EFFECT_FIELD(double, outTime, setOutTime, m_outTime)
QZ_EFFECT_FIELD(double, clearTime, setClearTime, m_clearTime)
QZ_EFFECT_FIELD(double, duration, setDuration, m_duration)
QZ_EFFECT_FIELD(bool, loop, setLoop, m_loop)
QZ_EFFECT_FIELD(bool, random, setRandom, m_random)
QZ_EFFECT_FIELD(bool, overrideTime, setOverrideTime, m_overrideTime)
QZ_EFFECT_FIELD(bool, manualStep, setManualStep, m_manualStep)
QZ_EFFECT_FIELD(bool, clearOnComplete, setClearOnComplete, m_clearOnComplete)
QZ_EFFECT_FIELD(bool, startAtMasterLevel, setStartAtMasterLevel, m_startAtMasterLevel)
QZ_EFFECT_FIELD(bool, nitpmode, setNITPMode, m_nitpmode)
QZ_EFFECT_FIELD(bool, niMasterMode, setNIMasterMode, m_nimastermode)
QZ_EFFECT_FIELD(double, rate, setRate, m_rate)

#undef QZ_EFFECT_FIELD

bool QZEffect::fading() const
{
    return copyUnderLock(m_lock, m_fading);
}

QString QZEffect::name() const
{
    return copyUnderLock(m_lock, m_name);
}

void QZEffect::setName(const QString &name)
{
    storeUnderLock(m_lock, m_name, name);
}

QZCueTime QZEffect::effectTime() const
{
    return copyUnderLock(m_lock, m_fxtime);
}

void QZEffect::setEffectTime(const QZCueTime &time)
{
    storeUnderLock(m_lock, m_fxtime, time);
}

bool QZEffect::useSubs() const
{
    return copyUnderLock(m_lock, m_usesubs);
}

void QZEffect::setUseSubs(bool on)
{
    storeUnderLock(m_lock, m_usesubs, on);
    // The numbers stay the same but now name subs instead of cues, or the reverse, so each one has
    // to be looked up again.
    refreshPreparedSteps();
}

// ---- steps ----

QList<double> QZEffect::presetReferences() const
{
    return copyUnderLock(m_lock, m_presetReferences);
}

void QZEffect::setPresetReferences(const QList<double> &steps)
{
    storeUnderLock(m_lock, m_presetReferences, steps);
    // Runs after the lock is released, because preparing the steps takes m_lock again through the
    // getters and would deadlock if it were still held. The other step edits close their inner
    // block before refreshing for the same reason.
    refreshPreparedSteps();
}

qint64 QZEffect::numberOfPresetReferences() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_presetReferences.size();
}

std::optional<double> QZEffect::presetReferenceAtIndex(qint64 index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || index >= m_presetReferences.size())
        return std::nullopt;
    return m_presetReferences[index];
}

void QZEffect::addNewPresetReference()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Continues from the last step: after 4.5 comes 5.5, and an empty list starts at 1.
        m_presetReferences.append(m_presetReferences.isEmpty() ? 1.0 : m_presetReferences.last() + 1);
    }
    refreshPreparedSteps();
}

void QZEffect::insertPresetReferenceAtIndex(double step, qint64 index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An index equal to the size is allowed here and appends, unlike in the remove and set
        // methods. A rejected index returns before the refresh, since nothing changed.
        if (index < 0 || index > m_presetReferences.size())
            return;
        m_presetReferences.insert(index, step);
    }
    refreshPreparedSteps();
}

void QZEffect::removePresetReferenceAtIndex(qint64 index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (index < 0 || index >= m_presetReferences.size())
            return;
        m_presetReferences.removeAt(index);
    }
    refreshPreparedSteps();
}

void QZEffect::setPresetReferenceAtIndex(double step, qint64 index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (index < 0 || index >= m_presetReferences.size())
            return;
        m_presetReferences[index] = step;
    }
    refreshPreparedSteps();
}

std::shared_ptr<QZCue> QZEffect::cueForPresetReferenceAtIndex(qint64 index) const
{
    // The lock is taken separately for the step and for the sub flag and is free during the
    // document lookup. The result is null for an index out of range and for a number with no cue
    // behind it.
    const auto step = presetReferenceAtIndex(index);
    if (!step)
        return nullptr;
    const float number = float(*step);
    if (useSubs())
        return cueDocument().subForSubNumber(number);
    // A step plays what GO to its cue plays.
    const auto cue = cueDocument().cueForCueNumber(number);
    return cue ? cueDocument().trackedLevels().playedCue(*cue) : nullptr;
}

void QZEffect::offsetCueNumbers(double offset)
{
    {
        // The new list is built and swapped in under one lock, so no reader sees some steps moved
        // and others not. Rounding also removes binary residue: 1.1 + 0.2 gives
        // 1.3000000000000003, which is stored as 1.3.
        std::lock_guard<std::mutex> guard(m_lock);
        QList<double> moved;
        moved.reserve(m_presetReferences.size());
        // Stored as the one-decimal number text would read back.
        for (const double step : m_presetReferences)
            moved.append(std::round((step + offset) * 10.0) / 10.0);
        m_presetReferences = std::move(moved);
    }
    refreshPreparedSteps();
}

void QZEffect::resetCounter()
{
    // Rewinds only the position used for playing in order; the last random pick is kept.
    std::lock_guard<std::mutex> guard(m_lock);
    m_current = 0;
}

std::vector<std::shared_ptr<const QZPreparedFade>> QZEffect::prepareSteps() const
{
    std::vector<std::shared_ptr<const QZPreparedFade>> steps;
    const qint64 n = numberOfPresetReferences();
    steps.reserve(size_t(n));
    // A step that resolves to no cue still gets its entry, so positions here match those in
    // m_presetReferences. Without that, m_current would point at the wrong step.
    for (qint64 i = 0; i < n; ++i)
        steps.push_back(QZPreparedFade::stepWithCue(cueForPresetReferenceAtIndex(i)));
    return steps;
}

void QZEffect::refreshPreparedSteps()
{
    // Prepared before the lock is taken, so the output thread waits only for the swap and not for
    // the document lookups.
    auto steps = prepareSteps();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // After the swap, the local list holds the replaced steps. Those nobody else holds are
        // freed when it goes out of scope, outside the lock and on this thread; those still in use
        // move to m_retiredSteps below and are checked again at the next refresh.
        std::swap(m_preparedSteps, steps);
    }
    // A use count of 1 is final: nothing else can reach a step that is
    // neither in the list nor held by the FX buffer.
    std::erase_if(m_retiredSteps, [](const auto &step) { return step.use_count() == 1; });
    for (auto &step : steps)
        if (step && step.use_count() > 1)
            m_retiredSteps.push_back(std::move(step));
}

void QZEffect::stepCuesMayHaveChanged()
{
    if (effectIsRunning())
        refreshPreparedSteps();
}

qint64 QZEffect::nextIndexLocked(qint64 count)
{
    if (count <= 0)
        return -1;
    // Random order does not look at m_loop, so with at least one step it never reports an end;
    // such an effect runs until it is stopped or its duration is over.
    if (m_random) {
        // One step cannot avoid repeating itself: it simply plays again.
        if (count == 1) {
            m_lastrandom = 0;
            return 0;
        }
        // One value fewer than there are steps is drawn, and results from the last pick upwards
        // shift by one. With 4 steps and last pick 1, the draw is 0, 1 or 2, which becomes 0, 2 or
        // 3.
        std::uniform_int_distribution<qint64> pick(0, count - 2);
        qint64 i = pick(m_randomEngine);
        // Drawn from the other steps, so it never equals the last pick.
        if (m_lastrandom >= 0 && m_lastrandom < count && i >= m_lastrandom)
            ++i;
        m_lastrandom = i;
        return i;
    }
    // The counter is reset before the loop test, so an effect that ran to its end begins at the
    // first step next time. Three steps without loop give 0, 1, 2, -1 and then 0 again.
    if (m_current >= quint64(count)) {
        m_current = 0;
        if (!m_loop)
            return -1;
    }
    return qint64(m_current++);
}

std::shared_ptr<const QZPreparedFade> QZEffect::nextStep()
{
    // The returned copy is made under the lock, so its use count has already risen when a refresh
    // swaps the list and decides which steps to retire.
    std::lock_guard<std::mutex> guard(m_lock);
    const qint64 i = nextIndexLocked(qint64(m_preparedSteps.size()));
    return i < 0 ? nullptr : m_preparedSteps[size_t(i)];
}

// ---- running ----

bool QZEffect::effectIsRunning() const
{
    return m_fxbuffer->effectIsRunning();
}

double QZEffect::masterLevel() const
{
    return m_fxbuffer->masterLevel();
}

void QZEffect::setMasterLevel(double level)
{
    m_fxbuffer->setMasterLevel(std::clamp(level, 0.0, 100.0));
}

QZCueTime QZEffect::effectTimeForRunning(const QZCueTime &stepTime) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Override takes all times from the effect. Otherwise the step's own times apply, except that
    // with subs the follow time comes from the effect: a step with follow 2 and an effect with
    // follow 0.5 runs with 0.5. Manual stepping beats both and passes -1.
    const QZCueTime &source = m_overrideTime ? m_fxtime : stepTime;
    double follow = source.followon();
    if (m_manualStep)
        follow = kNoTime;
    else if (!m_overrideTime && m_usesubs)
        follow = m_fxtime.followon();
    return QZCueTime::cueTimeWithCueTimeFollowRate(source, follow, m_rate);
}

double QZEffect::outTimeForFade() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return outTimeForFadeLocked();
}

double QZEffect::outTimeForFadeLocked() const
{
    if (m_outTime != kNoTime)
        return m_outTime;
    if (!m_manualStep || m_preparedSteps.empty())
        return kNoTime;
    // The down time of the step that played last.
    const qint64 last = qint64(m_current) - 1;
    const size_t index = last >= 0 && last < qint64(m_preparedSteps.size()) ? size_t(last) : 0;
    const auto &step = m_preparedSteps[index];
    return step ? step->cueTime().down() : kNoTime;
}

void QZEffect::startEffect()
{
    // Steps are not kept current while the effect is idle, as stepCuesMayHaveChanged skips it
    // then, so they must be resolved here before the buffer asks for one.
    refreshPreparedSteps();
    const double in = inTime();
    if (in > 0) {
        bool restarted = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_fadeType = FadeIn;
            if (m_fading) {
                const double master = m_fxbuffer->masterLevel();
                m_start_t = now();
                m_initialLevel = m_startAtMasterLevel ? master : 100;
                m_levelDifference = m_startAtMasterLevel ? 100 - master : 0;
                restarted = true;
            }
        }
        if (restarted)
            m_owner->updateSliderIfNeeded();
        else
            startFade();
    } else {
        m_fxbuffer->startEffect();
        if (!startAtMasterLevel()) {
            setMasterLevel(100);
            m_owner->updateSliderIfNeeded();
        }
    }
    {
        // The run time counts from the start and so includes the fade-in, but it is not checked
        // while a fade is running. With an in time of 5 s and a duration of 3 s, the effect
        // expires just after the fade-in has finished.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_duration > 0)
            m_startedAt = now();
    }
    m_owner->reloadEffectsTable();
    // What runs is part of the stage the show keeps a record of.
    m_owner->playback().stageChanged();
}

void QZEffect::restartOrStartFade(FadeType type, double initial, double difference)
{
    bool start = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set before startFade, which reads the type to choose its levels. The initial and
        // difference arguments matter only for a fade already under way; startFade works out its
        // own from the current master. Stopping when a fade-in has reached 60 thus runs from 60 to
        // 0 over the full out time.
        m_fadeType = type;
        if (m_fading) {
            m_start_t = now();
            m_initialLevel = initial;
            m_levelDifference = difference;
            start = false;
        }
    }
    if (start)
        startFade();
}

void QZEffect::stopEffect()
{
    if (!m_fxbuffer->effectIsRunning())
        return;
    // Both 0 and -1 fail this test and stop the effect at once. With a fade, the buffer keeps
    // running, and updateOutputForFade stops it after the fade has reached its end.
    if (outTimeForFade() > 0) {
        const double master = m_fxbuffer->masterLevel();
        restartOrStartFade(FadeOut, master, -master);
        return;
    }
    m_fxbuffer->stopEffect();
    if (clearOnComplete())
        clearEffectInstantly();
    m_owner->playback().stageChanged();
}

void QZEffect::clearEffect()
{
    if (clearTime() > 0) {
        const double master = m_fxbuffer->masterLevel();
        restartOrStartFade(FadeClear, master, -master);
        return;
    }
    clearEffectInstantly();
}

void QZEffect::clearEffectInstantly()
{
    m_fxbuffer->clearEffect();
    // Uses the main-thread variant because stopEffect can arrive here from the output thread when
    // the run time is over.
    m_owner->reloadEffectsTableOnMainThread();
}

void QZEffect::stepEffect()
{
    if (!manualStep())
        return;
    // The first manual step only starts the effect; later ones advance the buffer.
    if (!effectIsRunning()) {
        startEffect();
        return;
    }
    m_fxbuffer->stepEffect();
}

void QZEffect::startFade()
{
    FadeType type;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fading)
            return;
        m_start_t = now();
        m_fading = true;
        type = m_fadeType;
    }
    // Read before the fade-in sets the master to 0, since with start-at-master this value is the
    // target: a master of 70 gives a fade from 0 to 70, otherwise it goes to 100.
    const double master = m_fxbuffer->masterLevel();
    if (type == FadeIn) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_levelDifference = m_startAtMasterLevel ? master : 100;
            m_initialLevel = 0;
        }
        // Zeroed before the buffer starts, or the first output could show the effect at its old
        // master level.
        m_fxbuffer->setMasterLevel(0);
        m_fxbuffer->startEffect();
    } else {
        std::lock_guard<std::mutex> guard(m_lock);
        m_initialLevel = master;
        m_levelDifference = -master;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Outlives m_fading by one pass, which is how updateOutputForFade notices that a fade has
        // finished and still needs its closing work.
        m_fadeWasStarted = true;
    }
    if (auto *manager = playback().manager())
        manager->outputLoopNeedsUpdate();
}

bool QZEffect::updateOutputForFade()
{
    FadeType endedType = FadeIn;
    double level = 0;
    // The lock covers only the decision; the action follows in the switch. stopEffect, for one,
    // takes m_lock itself and would deadlock inside the block.
    enum { Nothing, Progress, Ended, Expired } what = Nothing;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fading) {
            const double fadeTime = m_fadeType == FadeIn      ? m_inTime
                                    : m_fadeType == FadeClear ? m_clearTime
                                                              : outTimeForFadeLocked();
            // A fade time of zero or less counts as complete, which also avoids dividing by zero.
            // One second into a 4 s fade from 0 with difference 100, p is 0.25 and the level 25.
            double p = fadeTime > 0 ? (now() - m_start_t) / fadeTime : 1;
            if (p >= 1) {
                // The final level is still sent as Progress in this pass. The next pass finds
                // m_fading false and m_fadeWasStarted true and does the closing work, so the end
                // level goes out before the buffer is stopped.
                m_fading = false;
                p = 1;
            }
            level = std::clamp(m_initialLevel + p * m_levelDifference, 0.0, 100.0);
            what = Progress;
        } else if (m_fadeWasStarted) {
            m_fadeWasStarted = false;
            endedType = m_fadeType;
            level = m_initialLevel;
            what = Ended;
        } else if (m_duration > 0 && m_fxbuffer->effectIsRunning() && now() - m_startedAt > m_duration) {
            what = Expired;
        }
    }
    switch (what) {
    case Progress:
        m_fxbuffer->setMasterLevel(level);
        m_owner->updateSliderIfNeeded();
        return true;
    case Ended:
        if (endedType == FadeClear) {
            m_fxbuffer->stopEffect();
            m_fxbuffer->clearBuffer();
            // Puts back the master from before the fade, for example 80 after fading 80 to 0. This
            // comes after the buffer is emptied, or the old content would reappear at that level.
            m_fxbuffer->setMasterLevel(level);
            m_owner->updateSliderIfNeeded();
        } else if (endedType == FadeOut) {
            m_fxbuffer->stopEffect();
            if (clearOnComplete())
                m_fxbuffer->clearBuffer();
            else
                m_fxbuffer->setActive(false);
        }
        return true;
    case Expired:
        // With an out time this only begins a fade-out. While that runs, the fading branch is
        // taken first, so expiry is not triggered again on each pass.
        stopEffect();
        return false;
    case Nothing:
        break;
    }
    return false;
}

void QZEffect::updateSubBufferCue(QZCue &subbuffer, const QZCue *liveCue) const
{
    bool nitp, niMaster;
    {
        // Both flags are copied under one lock so they belong together, and the lock is released
        // before the buffer is called.
        std::lock_guard<std::mutex> guard(m_lock);
        nitp = m_nitpmode;
        niMaster = m_nimastermode;
    }
    m_fxbuffer->updateSubBufferCueNitpModeNiMasterMode(subbuffer, nitp, niMaster, liveCue);
}

void QZEffect::updateSubBufferForFadeProgress()
{
    playback().updateSubBufferForFadeProgress();
}

void QZEffect::effectStopped()
{
    m_owner->reloadEffectsTableOnMainThread();
}

// ---- show file ----

void QZEffect::writeCommonElements(CTXMLObject &element, bool withUseSubs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only a null name is left out; an empty one is still written.
    if (!m_name.isNull())
        element.addChildWithIdentData(QStringLiteral("name"), m_name);
    addFixed(element, QStringLiteral("up"), m_fxtime.up());
    addFixed(element, QStringLiteral("down"), m_fxtime.down());
    addFixed(element, QStringLiteral("follow"), m_fxtime.followon());
    element.addChildWithIdentBoolData(QStringLiteral("use_fx_time"), m_overrideTime);
    if (withUseSubs)
        element.addChildWithIdentBoolData(QStringLiteral("usesubs"), m_usesubs);
    element.addChildWithIdentBoolData(QStringLiteral("loop"), m_loop);
    element.addChildWithIdentBoolData(QStringLiteral("random"), m_random);
    element.addChildWithIdentBoolData(QStringLiteral("manual"), m_manualStep);
    element.addChildWithIdentBoolData(QStringLiteral("clear_on_complete"), m_clearOnComplete);
    element.addChildWithIdentBoolData(QStringLiteral("start_at_master"), m_startAtMasterLevel);
    element.addChildWithIdentBoolData(QStringLiteral("nitp_mode"), m_nitpmode);
    element.addChildWithIdentBoolData(QStringLiteral("nimaster_mode"), m_nimastermode);
    addFixed(element, QStringLiteral("in"), m_inTime);
    addFixed(element, QStringLiteral("out"), m_outTime);
    addFixed(element, QStringLiteral("clear"), m_clearTime);
    // Left out when there is no limit; on reading, a missing element leaves the field at its
    // default of 0, which means the same.
    if (m_duration > 0)
        addFixed(element, QStringLiteral("dtime"), m_duration);
    addFixed(element, QStringLiteral("rate"), m_rate);
    addFixed(element, QStringLiteral("master"), m_fxbuffer->masterLevel());
}

CTXMLObject::Ptr QZEffect::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("effect"));
    writeCommonElements(*element, true);
    for (const double step : presetReferences())
        addFixed(*element, QStringLiteral("cue"), step);
    return element;
}

void QZEffect::readCommonElements(const CTXMLObject &element)
{
    const auto text = [&](const char *name) { return element.oneChildWithIdent(QLatin1String(name)); };
    // A missing element leaves the field as it was, so older or partial elements keep the defaults
    // of a new effect.
    const auto number = [&](const char *name, double &field) {
        if (const auto child = text(name))
            field = doubleValue(child->data());
    };
    const auto flag = [&](const char *name, bool &field) {
        if (const auto child = text(name))
            field = child->boolData();
    };
    double master = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (const auto child = text("name"))
            m_name = child->data();
        const auto up = text("up"), down = text("down"), follow = text("follow");
        // The three times are taken together or not at all, so an element lacking one of them
        // keeps the complete previous set.
        if (up && down && follow) {
            m_fxtime.setUp(doubleValue(up->data()));
            m_fxtime.setDown(doubleValue(down->data()));
            m_fxtime.setFollowon(doubleValue(follow->data()));
        }
        flag("use_fx_time", m_overrideTime);
        flag("usesubs", m_usesubs);
        flag("loop", m_loop);
        flag("random", m_random);
        flag("manual", m_manualStep);
        flag("clear_on_complete", m_clearOnComplete);
        flag("start_at_master", m_startAtMasterLevel);
        flag("nitp_mode", m_nitpmode);
        flag("nimaster_mode", m_nimastermode);
        number("in", m_inTime);
        number("out", m_outTime);
        number("clear", m_clearTime);
        number("dtime", m_duration);
        number("rate", m_rate);
        number("master", master);
    }
    // Applied after the lock is released, as this calls the buffer, and only if the element was
    // present, so the -1 placeholder is never used. Values outside 0 to 100 are clamped by
    // setMasterLevel.
    if (text("master"))
        setMasterLevel(master);
}

std::shared_ptr<QZEffect> QZEffect::effectWithOwnerXmlObject(QZEffectList *owner, const CTXMLObject &element)
{
    if (element.oneChildWithIdent(QStringLiteral("effect_class")))
        return QZChannelBasedEffect::effectWithOwnerXmlObject(owner, element);
    auto effect = std::make_shared<QZEffect>(owner, QString(""));
    effect->readCommonElements(element);
    QList<double> steps;
    for (const auto &cue : element.allChildrenWithIdent(QStringLiteral("cue")))
        steps.append(doubleValue(cue->data()));
    // Comes after the common elements because it resolves the steps, and useSubs must already be
    // known to choose between cues and subs.
    effect->setPresetReferences(steps);
    return effect;
}

} // namespace tessaline
