/*
 * Fades an array of percent levels from start levels to targets and turns the outcome into DMX
 * bytes. A prepare call lays out the start level, change, part and flags of each slot, a start
 * call sets the clock origin, and each pass through updateOutputForFade then computes start +
 * change * progress. updateCompositeBufferForOutput merges those levels with the sub buffer,
 * masters and inhibit factors, and the interface calls convert that composite to bytes. One mutex,
 * m_lock, guards the arrays and the fade state. What the owner must hear of a pass is gathered
 * under the lock and delivered after it, because the owner calls back into this buffer.
 */
#include "playback/QZFadeBuffer.h"

#include "cues/QZChannelLevelRef.h"
#include "cues/QZCue.h"
#include "cues/QZPart.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "platform/CopyUnderLock.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZFadeBufferOwner.h"
#include "playback/QZPreparedFade.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaline {

namespace {

// Pairs inside a universe are joined by a bare comma, so the boundary needs its own mark. Texts
// "1=2", "" and "5=1" join to "1=2,U,,U,5=1" and split back into the same three.
const QString kUniverseSeparator = QStringLiteral(",U,");

double clampPercent(double level)
{
    // Written as a negation so that NaN, for which every comparison is false, becomes 0 like a
    // negative level and does not spread through later sums.
    if (!(level > 0))
        return 0;
    return level > 100 ? 100 : level;
}

float clampUnit(float level)
{
    // NaN ends as 0 here too, so a bad master darkens the levels it scales instead of making them
    // NaN.
    if (!(level > 0))
        return 0;
    return level > 1 ? 1 : level;
}

// Addresses count from 1, hence the subtraction: with 512 addresses to a universe, 512 still gives
// bit 0 and 513 gives bit 1. The caller checks that the address is at least 1.
qint32 universeBit(qint64 address)
{
    return qint32(1) << int((address - 1) / DMXUniverseSize);
}

} // namespace

// Without a clock from the caller the fade runs on the steady clock, so the timing code can use
// m_clock without a null check.
QZFadeBuffer::QZFadeBuffer(QZFadeBufferOwner *owner, std::shared_ptr<const QZPlaybackClock> clock)
    : m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock()), m_mpart(std::make_unique<QZPart>())
{
    // Inhibit values multiply the composite, so the neutral value is 1; zeros would black out the
    // output until the first sub-buffer update.
    m_inhibitbuffer.fill(1.0);
    // Raw pointers to the main part stay valid because m_mpart is changed in place by the fades
    // and not replaced by them.
    m_partbuffer.fill(m_mpart.get());
    setOwner(owner);
}

QZFadeBuffer::~QZFadeBuffer() = default;

// The constructor calls this too, so an owner must be able to answer bufferBelongsToEffect while
// it is still being built. The answer is kept when the owner is later set to null, since closing
// needs it to pick the list to leave.
void QZFadeBuffer::setOwner(QZFadeBufferOwner *owner)
{
    m_owner.store(owner);
    if (owner)
        m_belongsToEffect.store(owner->bufferBelongsToEffect());
}

void QZFadeBuffer::fadeBufferOwnerWillClose()
{
    // Stopped while the owner is still set, so that a manual fade can report its end to it.
    stopFade();
    if (auto *manager = QZFadeBufferManager::sharedFadeBufferManager()) {
        // Removal waits for a running pass, so no pass calls the owner after this.
        if (m_belongsToEffect.load())
            manager->removeFXFadeBuffer(this);
        else
            manager->removeFadeBuffer(this);
    }
    // Cleared only after the removal: until then a pass may still load the owner and call it.
    m_owner.store(nullptr);
    setChannelsSetup(nullptr);
}

// Only an effect's buffer closes on a revert; other buffers keep their owner and their place with
// the manager.
void QZFadeBuffer::fadeBufferOwnerWillRevert()
{
    if (m_belongsToEffect.load())
        fadeBufferOwnerWillClose();
}

void QZFadeBuffer::wakeOutputLoop()
{
    QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
}

// ---- buffers ----

qint64 QZFadeBuffer::dmxArraySize() const
{
    return copyUnderLock(m_lock, m_bufferlength);
}

// Slots outside the array read as 0. A slot past the current length but inside the array is still
// readable.
double QZFadeBuffer::cueLevel(qint64 slot) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return slot >= 0 && slot < kMaxBufferLength ? m_cuebuffer[size_t(slot)] : 0;
}

// Shows the last composite made, so it lags behind cueLevel until updateCompositeBufferForOutput
// runs again.
double QZFadeBuffer::compositeLevel(qint64 slot) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return slot >= 0 && slot < kMaxBufferLength ? m_compositebuffer[size_t(slot)] : 0;
}

// Clears the levels but not the start levels and changes of a fade. A fade still running computes
// its levels again at the next pass, so a caller that wants the zeros to stay stops it first, as
// QZFXBuffer::clearEffect does.
void QZFadeBuffer::clearCueBuffer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cuebuffer.fill(0);
    // Readers compare this version to see whether levels moved, and a settled fade compares it to
    // see whether it must compute again; every write to the cue levels has to raise it.
    ++m_cueBufferVersion;
    m_inhibitbuffer.fill(1.0);
}

void QZFadeBuffer::setSubSlotForTesting(qint64 slot, double sub, bool take, double inhibit)
{
    if (slot < 0 || slot >= kMaxBufferLength)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_subbuffer[size_t(slot)] = sub;
    m_takebuffer[size_t(slot)] = take;
    m_inhibitbuffer[size_t(slot)] = inhibit;
}

// Takes over the other buffer's HTP slots and leaves the remaining slots alone. The values are its
// composite levels, so its sub buffer, masters and inhibit factors are already in them.
void QZFadeBuffer::copyHTPFromBuffer(const QZFadeBuffer &other)
{
    // Locking the same mutex twice in the scoped_lock below would be undefined, and there would be
    // nothing to copy.
    if (&other == this)
        return;
    // Takes both locks with deadlock avoidance, so two buffers copying from each other at once
    // cannot block one another.
    std::scoped_lock guard(m_lock, other.m_lock);
    ++m_cueBufferVersion;
    for (size_t i = 0; i < size_t(kMaxBufferLength); ++i)
        if (other.m_htpbuffer[i])
            m_cuebuffer[i] = other.m_compositebuffer[i];
}

// ---- fades ----

void QZFadeBuffer::prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(
    const ChannelLevelRefs &refs, const QZCueTime &cueTime, float cueNumber, const Parts *parts,
    std::shared_ptr<QZChannelsSetup> setup)
{
    // The fade steps copies of the cue's parts: the main thread may edit the
    // cue's part times while the output thread steps the fade.
    const QZPreparedFade prepared(nullptr, refs, parts, setup.get());
    // The record of the fade is sized here, off the lock, and filled in the
    // loop that lays the fade out.
    auto record = std::make_shared<FadeRecord>();
    // Clamped the same way as the length in the prepare call below, so the record has an entry for
    // each slot the fade will use.
    const size_t slots = size_t(std::clamp<qint64>(prepared.numberOfSlots(), 0, kMaxBufferLength));
    record->from.resize(slots);
    record->to.resize(slots);
    record->atStart.resize(slots);
    record->cueNumber = cueNumber;
    record->cueTime = cueTime;
    prepareFadeWithPreparedFadeCueTimeCueNumberChannelsSetup(prepared, cueTime, cueNumber, std::move(setup), record);
    // Reported once the fade is laid out and the lock is free, so the output thread does not wait
    // for the message. The fade itself goes ahead with the slots that fit.
    if (refs.size() > kMaxBufferLength)
        CTLog::reportStatusLevel(
            stringWithFormat("WARNING--size limit exceeded: >%li total subchannels", long(kMaxBufferLength)), StatusLevelError);
}

// Lays out a fade without starting it. Each slot starts from its present level: at 20 with a
// target of 80 it gets start 20 and change 60, with a target of 130 the target counts as 100 and
// the change is 80. Because of this, a fade prepared while another runs continues without a jump.
void QZFadeBuffer::prepareFadeWithPreparedFadeCueTimeCueNumberChannelsSetup(const QZPreparedFade &prepared,
                                                                           const QZCueTime &cueTime, float cueNumber,
                                                                           std::shared_ptr<QZChannelsSetup> setup,
                                                                           const std::shared_ptr<FadeRecord> &record)
{
    const ChannelLevelRefs &refs = prepared.refs();
    const qint64 n = prepared.numberOfSlots();
    std::shared_ptr<QZChannelsSetup> released;
    std::shared_ptr<const FadeRecord> oldRecord;
    Parts oldParts;
    ChannelLevelRefs oldRefs;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        QZPart *mainPart = m_mpart.get();
        // Read before m_bufferlength is overwritten further down; it tells which slots the fade
        // before did not use.
        const size_t previous = size_t(std::clamp<qint64>(m_bufferlength, 0, kMaxBufferLength));
        const size_t length = size_t(std::clamp<qint64>(n, 0, kMaxBufferLength));
        ++m_cueBufferVersion;
        // Slots past the last fade's start from 0.
        for (size_t s = previous; s < length; ++s)
            m_cuebuffer[s] = 0;
        // Starts true and drops to false at the first slot with a part of its own; m_anyAtStart
        // works the other way round. Together they choose the loop in computeLevelsLocked.
        m_slotsOnMainPart = true;
        m_anyAtStart = false;
        for (size_t s = 0; s < length; ++s) {
            m_initialstate[s] = m_cuebuffer[s];
            // Levels are percent: a target outside 0-100 fades to the nearest end.
            m_deltastate[s] = clampPercent(prepared.targetLevel(qint64(s))) - m_initialstate[s];
            m_htpbuffer[s] = prepared.slotIsHTP(qint64(s));
            m_atstartbuffer[s] = prepared.slotChangesAtStart(qint64(s));
            m_anyAtStart = m_anyAtStart || m_atstartbuffer[s];
            QZPart *part = prepared.slotPart(qint64(s));
            m_slotsOnMainPart = m_slotsOnMainPart && !part;
            // A slot without a part follows the main part, which takes the cue's own time below.
            m_partbuffer[s] = part ? part : mainPart;
        }
        if (record)
            for (size_t s = 0; s < length && s < record->from.size(); ++s) {
                record->from[s] = m_initialstate[s];
                // Start plus change gives the clamped target, which is where the fade really ends,
                // not the raw one.
                record->to[s] = m_initialstate[s] + m_deltastate[s];
                record->atStart[s] = m_atstartbuffer[s];
            }
        // The tail is wiped up to the end of the array so that a shorter fade keeps nothing of a
        // longer one. The part pointers must be reset as well: the parts they point to may be
        // freed together with the old list.
        for (size_t s = length; s < size_t(kMaxBufferLength); ++s) {
            m_cuebuffer[s] = m_initialstate[s] = m_deltastate[s] = 0;
            m_htpbuffer[s] = false;
            m_atstartbuffer[s] = false;
            m_partbuffer[s] = mainPart;
        }
        m_bufferlength = qint64(length);
        m_fqnumber = cueNumber;
        m_mpart->setCueTime(cueTime);
        // The old lists go after the lock is released. Shared lists: a
        // prepared fade that lives on keeps them, so nothing is freed here.
        oldParts = std::exchange(m_parts, prepared.parts());
        oldRefs = std::exchange(m_refs, refs);
        // A negative follow-on means there is none; beginAutoFadeLocked and followCountdownString
        // test for that.
        m_fot = cueTime.followon();
        released = std::exchange(m_channelsSetup, std::move(setup));
        // A new fade: the unreported end of a stopped one is stale. A running
        // fade goes on towards the new targets and reports its end as this one.
        if (!m_fading)
            m_autoFadeStarted = false;
        // fetch_add returns the value before the addition, hence the + 1. The number goes out with
        // the end report, so the owner can tell which fade ended.
        m_fadeGeneration = m_generation.fetch_add(1) + 1;
        // Published only from the main thread's fades: a step started on
        // the output thread frees nothing here.
        if (record) {
            record->generation = m_fadeGeneration;
            oldRecord = std::exchange(m_fadeRecord, record);
        }
    }
}

// Readers share the record instead of copying its arrays, and theirs stays valid when a later fade
// puts another in its place.
std::shared_ptr<const QZFadeBuffer::FadeRecord> QZFadeBuffer::fadeRecord() const
{
    return copyUnderLock(m_lock, m_fadeRecord);
}

// Gives -1 when no timed fade runs, which includes manual fades. While held it returns the elapsed
// time frozen at the hold, not the running clock.
double QZFadeBuffer::autoFadeElapsed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_fading || m_manual)
        return -1;
    return m_holding ? m_elapsed_t : m_clock->now() - m_start_t;
}

void QZFadeBuffer::resumeFade(std::span<const double> from, std::span<const double> to, const std::vector<bool> &atStart,
                              const QZCueTime &cueTime, float cueNumber, double elapsed, bool held,
                              std::shared_ptr<QZChannelsSetup> setup)
{
    // The shorter of the two lists sets the length; what the longer one has beyond it is ignored.
    const size_t length = std::min({from.size(), to.size(), size_t(kMaxBufferLength)});
    auto record = std::make_shared<FadeRecord>();
    record->cueNumber = cueNumber;
    record->cueTime = cueTime;
    record->from.assign(from.begin(), from.begin() + qsizetype(length));
    record->to.assign(to.begin(), to.begin() + qsizetype(length));
    // Sized to the fade first, so slots missing from a short atStart stay false.
    record->atStart.resize(length);
    for (size_t s = 0; s < length && s < atStart.size(); ++s)
        record->atStart[s] = atStart[s];
    // A negative elapsed time would put the start in the future, so it counts as 0.
    elapsed = std::max(elapsed, 0.0);
    std::shared_ptr<QZChannelsSetup> released;
    std::shared_ptr<const FadeRecord> oldRecord;
    Parts oldParts;
    ChannelLevelRefs oldRefs;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        QZPart *mainPart = m_mpart.get();
        m_anyAtStart = false;
        for (size_t s = 0; s < length; ++s) {
            // The start levels come from the caller here, not from the cue buffer, so they are
            // clamped as well as the targets.
            m_initialstate[s] = clampPercent(from[s]);
            m_deltastate[s] = clampPercent(to[s]) - m_initialstate[s];
            m_atstartbuffer[s] = record->atStart[s];
            m_anyAtStart = m_anyAtStart || m_atstartbuffer[s];
            m_partbuffer[s] = mainPart;
        }
        for (size_t s = length; s < size_t(kMaxBufferLength); ++s) {
            m_cuebuffer[s] = m_initialstate[s] = m_deltastate[s] = 0;
            m_atstartbuffer[s] = false;
            m_partbuffer[s] = mainPart;
        }
        m_slotsOnMainPart = true;
        m_bufferlength = qint64(length);
        ++m_cueBufferVersion;
        m_fqnumber = cueNumber;
        m_mpart->setCueTime(cueTime);
        oldParts = std::exchange(m_parts, Parts());
        oldRefs = std::exchange(m_refs, ChannelLevelRefs());
        m_fot = cueTime.followon();
        released = std::exchange(m_channelsSetup, std::move(setup));
        m_fadeGeneration = m_generation.fetch_add(1) + 1;
        record->generation = m_fadeGeneration;
        oldRecord = std::exchange(m_fadeRecord, record);
        m_manual = false;
        m_fading = true;
        // Needs the cue time and follow-on set above, because it derives the total length and the
        // follow flag from them.
        beginAutoFadeLocked();
        markStartTimeLocked(m_clock->now() - elapsed);
        // Must follow markStartTimeLocked, which zeroes m_elapsed_t. A held fade reports this
        // value, and its release counts back from it.
        m_current = m_elapsed_t = elapsed;
        calculateProgressWithElapsedLocked(elapsed);
        computeLevelsLocked(false);
        // Set last, because beginAutoFadeLocked clears the hold.
        m_holding = held;
    }
    wakeOutputLoop();
    if (auto *owner = m_owner.load())
        owner->fadeHasStarted();
}

void QZFadeBuffer::markStartTimeLocked(double start)
{
    m_start_t = start;
    m_elapsed_t = 0;
}

// Expects the times of a prepared fade to be in place. m_autoFadeStarted means that an end report
// is owed; the pass that sends it clears the flag, so each start reports at most one end.
void QZFadeBuffer::beginAutoFadeLocked()
{
    resetFadeProgressLocked();
    m_hasFollow = m_fot >= 0;
    m_holding = false;
    m_autoFadeStarted = true;
}

void QZFadeBuffer::startFade()
{
    startFadeFrom(m_clock->now());
}

void QZFadeBuffer::startFadeDueAt(double due)
{
    const double now = m_clock->now();
    // Due at 10.00 and started at 10.02, the fade counts from 10.00 and its first step is already
    // 0.02 s in, so a chain loses no time. A due time in the future becomes now, and one too far
    // back is limited, so a long stall does not make the chain skip ahead by all of it.
    startFadeFrom(std::clamp(due, now - kMaxCatchUpSeconds, now));
}

void QZFadeBuffer::startFadeFrom(double start)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        markStartTimeLocked(start);
        m_manual = false;
        if (!m_fading) {
            m_fading = true;
            beginAutoFadeLocked();
        }
    }
    wakeOutputLoop();
    if (auto *owner = m_owner.load())
        owner->fadeHasStarted();
}

// Nothing wakes the output loop here: the levels wait for setManualFade, which flags an update and
// wakes the loop itself.
void QZFadeBuffer::startManualFade()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_fading) {
            m_fading = true;
            // Only the main part is reset, because a manual fade moves all its slots by the main
            // part's progress.
            m_mpart->resetFadeProgress();
        }
        m_manual = true;
    }
    if (auto *owner = m_owner.load())
        owner->fadeHasStarted();
}

// Leaves the levels where they stand. A manual fade reports its end from here, on the calling
// thread. A timed one leaves m_autoFadeStarted set, so its end is reported by the next pass;
// QZFXBuffer::startEffect relies on that to chain to the first step.
void QZFadeBuffer::stopFade()
{
    PassReport report;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fading = false;
        m_holding = false;
        if (m_manual)
            finishFadeLocked(report);
    }
    deliver(report);
}

// The clock stops driving the fade from the next pass on; its progress then comes from the manual
// setters.
void QZFadeBuffer::convertToManualFade()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_manual = true;
}

// Only fills in the report, since the caller holds the lock; the caller passes it to deliver after
// unlocking.
void QZFadeBuffer::finishFadeLocked(PassReport &report)
{
    report.ended = true;
    report.number = m_fqnumber;
    report.generation = m_fadeGeneration;
    m_manual = false;
}

// Must be called without m_lock. QZFXBuffer::fadeHasEnded, for one, asks for endDueTime, which
// takes the same non-recursive mutex.
void QZFadeBuffer::deliver(const PassReport &report)
{
    auto *owner = m_owner.load();
    if (!owner)
        return;
    // Progress goes first, so the owner has taken the final levels before it hears of the end and
    // lines up what follows.
    if (report.progress)
        owner->updateFadeProgress();
    if (report.ended)
        owner->fadeHasEnded(report.number, report.generation);
}

bool QZFadeBuffer::fading() const
{
    return copyUnderLock(m_lock, m_fading);
}

bool QZFadeBuffer::autoFading() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fading && !m_manual;
}

bool QZFadeBuffer::inManualMode() const
{
    return copyUnderLock(m_lock, m_manual);
}

bool QZFadeBuffer::holding() const
{
    return copyUnderLock(m_lock, m_holding);
}

// The pass leaves a held fade alone, so m_elapsed_t keeps the value of the last step. Held at 3 s
// and released when the clock reads 20, the start moves to 17 and the fade goes on from 3 s.
// Releasing a fade that is not held changes nothing.
void QZFadeBuffer::setHolding(bool holding)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (holding) {
            m_holding = true;
        } else if (m_holding) {
            // Resume where the fade was held.
            m_start_t = m_clock->now() - m_elapsed_t;
            m_holding = false;
            wake = true;
        }
    }
    if (wake)
        wakeOutputLoop();
}

float QZFadeBuffer::fadeCueNumber() const
{
    return copyUnderLock(m_lock, m_fqnumber);
}

// Refuses only while a fade to the same cue number is running, so a repeated request does not
// restart it; after the end or a stop the cue may be faded to again.
bool QZFadeBuffer::shouldStartFadeToCueNumber(float number) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !(m_fading && QZCueTime::cueNumberMatchesNumber(number, m_fqnumber));
}

void QZFadeBuffer::overrideFadeForChannelIndexLevel(qint64 index, double level)
{
    if (index < 0 || index >= kMaxBufferLength)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t s = size_t(index);
    // The start level is pinned and the change set to 0, so a running fade computes this same
    // level at each pass. Writing the cue level alone would last only until the next one.
    m_initialstate[s] = m_cuebuffer[s] = level;
    m_deltastate[s] = 0;
    ++m_cueBufferVersion;
}

// Shared by the three setters below, which differ only in the part's method they name. Outside
// manual mode the call is dropped, so a moved fader does not disturb a timed fade.
void QZFadeBuffer::setManualFade(void (QZPart::*set)(float), float p)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_manual)
            return;
        (m_mpart.get()->*set)(p);
        // The pass computes a manual fade only when this is set, so a fader at rest costs no work.
        m_manualShouldUpdate = true;
    }
    wakeOutputLoop();
}

void QZFadeBuffer::setManualFadePercentage(float p)
{
    setManualFade(&QZPart::setManualFadePercentage, p);
}

void QZFadeBuffer::setManualFadeUpPercentage(float p)
{
    setManualFade(&QZPart::setManualFadeUpPercentage, p);
}

void QZFadeBuffer::setManualFadeDownPercentage(float p)
{
    setManualFade(&QZPart::setManualFadeDownPercentage, p);
}

double QZFadeBuffer::upFadePercentage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mpart->upProgress();
}

double QZFadeBuffer::downFadePercentage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mpart->downProgress();
}

// The slower of the two directions, as the fade is only as far along as that one.
double QZFadeBuffer::compositeFadePercentage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const double up = m_mpart->upProgress();
    const double down = m_mpart->downProgress();
    // Only up needs the test: std::min returns its first argument when the comparison is false, so
    // a NaN up would come through, while a NaN down gives up.
    if (std::isnan(up))
        return down;
    return std::min(up, down);
}

void QZFadeBuffer::resetFadeProgressLocked()
{
    m_mpart->resetFadeProgress();
    // The total is the longest of all parts: a main part of 5 s with parts of 3 s and 8 s gives 8.
    // It becomes the due length of a fade without follow-on and the base of the progress text.
    m_total_t = m_mpart->cuetime().cueLength();
    for (const auto &part : m_parts) {
        part->resetFadeProgress();
        m_total_t = std::max(m_total_t, part->cuetime().cueLength());
    }
}

// The main part is stepped by m_current, not by the argument, so callers set m_current to the same
// value first.
void QZFadeBuffer::calculateProgressWithElapsedLocked(double elapsed)
{
    m_mpart->calculateProgressWithElapsed(m_current);
    for (const auto &part : m_parts)
        part->calculateProgressWithElapsed(elapsed);
}

bool QZFadeBuffer::fadeIsFinishedLocked() const
{
    if (!m_mpart->fadeIsFinished())
        return false;
    // A manual fade does not step the other parts, so waiting for them would keep it from ending.
    if (m_manual)
        return true;
    for (const auto &part : m_parts)
        if (!part->fadeIsFinished())
            return false;
    return true;
}

bool QZFadeBuffer::fadeIsFinished() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return fadeIsFinishedLocked();
}

double QZFadeBuffer::startTime() const
{
    return copyUnderLock(m_lock, m_start_t);
}

// Gives the moment the last fade was due to end, not the moment a pass noticed it. Handing it to
// startFadeDueAt keeps a chain of fades at its rate.
double QZFadeBuffer::endDueTime() const
{
    return copyUnderLock(m_lock, m_endDue);
}

// Plain clock difference: it keeps growing while the fade is held, unlike autoFadeElapsed.
double QZFadeBuffer::elapsedTimeSinceStart() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_clock->now() - m_start_t;
}

// The loops share one formula: a rising slot uses the up progress and a falling one the down
// progress. From 80 to 20 the change is -60, so at a down progress of 0.5 the level is 50. The
// version rises only when a level really changed, which lets readers skip passes that moved
// nothing.
void QZFadeBuffer::computeLevelsLocked(bool manual)
{
    const QZPart *mainPart = m_mpart.get();
    bool changed = false;
    // Slots that change at the start need their progress looked up one by one, so they get a loop
    // of their own and the common case below stays free of that call.
    if ((manual || m_slotsOnMainPart) && m_anyAtStart) {
        const double up = mainPart->upProgress();
        const double down = mainPart->downProgress();
        for (size_t i = 0; i < size_t(m_bufferlength); ++i) {
            const double delta = m_deltastate[i];
            const double level = m_initialstate[i] + delta * progressOfSlot(i, delta > 0 ? up : down);
            changed = changed || level != m_cuebuffer[i];
            m_cuebuffer[i] = level;
        }
        if (changed)
            ++m_cueBufferVersion;
        return;
    }
    if (manual || m_slotsOnMainPart) {
        // Every slot on the main part: one up and one down progress for all.
        const double up = mainPart->upProgress();
        const double down = mainPart->downProgress();
        // Changed slots are counted in a double, which the compiler vectorises.
        double changes = 0;
        for (size_t i = 0; i < size_t(m_bufferlength); ++i) {
            const double delta = m_deltastate[i];
            const double level = m_initialstate[i] + delta * (delta > 0 ? up : down);
            changes += level != m_cuebuffer[i] ? 1.0 : 0.0;
            m_cuebuffer[i] = level;
        }
        if (changes != 0)
            ++m_cueBufferVersion;
        return;
    }
    // Reached only by a timed fade in which at least one slot has its own part, so progress is
    // read per slot.
    for (size_t i = 0; i < size_t(m_bufferlength); ++i) {
        const QZPart *part = manual || !m_partbuffer[i] ? mainPart : m_partbuffer[i];
        const double delta = m_deltastate[i];
        const double progress = progressOfSlot(i, delta > 0 ? part->upProgress() : part->downProgress());
        const double level = m_initialstate[i] + delta * progress;
        changed = changed || level != m_cuebuffer[i];
        m_cuebuffer[i] = level;
    }
    if (changed)
        ++m_cueBufferVersion;
}

QString QZFadeBuffer::fadeProgressString() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Without further parts, or by hand, the main part tells the whole story: "40%" when both
    // directions round alike, else up and down as "40% / 70%".
    if (m_parts.isEmpty() || m_manual) {
        const qint64 u = roundHalfAway(m_mpart->upProgress() * 100);
        const qint64 d = roundHalfAway(m_mpart->downProgress() * 100);
        if (u == d)
            return stringWithFormat("%i%%", int(u));
        return stringWithFormat("%i%% / %i%%", int(u), int(d));
    }
    // With several parts the text gives the share of the longest one's time: 3 s of 8 s is 37.5
    // and shows as 38%.
    const qint64 p = roundHalfAway(m_elapsed_t / m_total_t * 100);
    // Happens when a follow-on time outlasts the longest part: the levels are there, but the fade
    // is still counting.
    if (p > 100)
        return QStringLiteral("...");
    return stringWithFormat("(...) %i%%", int(p));
}

QString QZFadeBuffer::followCountdownString() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fot >= 0) {
        // A follow-on of 10 s with 7.6 s gone shows 2. Once less than half a second is left the
        // result rounds to 0 and the text is empty.
        const qint64 r = roundHalfAway(m_fot - m_elapsed_t);
        if (r > 0)
            return QZCueTime::cueFormattedTime(double(r));
    }
    return QStringLiteral("");
}

// ---- the pass ----

bool QZFadeBuffer::updateOutputForFade()
{
    // The owner is asked first and without the lock, because it may start a fade here: QZFXBuffer
    // starts its waiting step in this call, and that step then already moves in this same pass.
    auto *owner = m_owner.load();
    const bool r = owner ? owner->updateOutputForFadeBuffer() : false;
    PassReport report;
    bool result = r;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A held fade computes nothing and keeps m_elapsed_t, from which setHolding later resumes.
        if (m_fading && m_holding) {
            result = r;
        } else if (m_fading && m_manual) {
            if (m_manualShouldUpdate) {
                m_manualShouldUpdate = false;
                // True puts every slot on the main part, the only one the manual setters move.
                computeLevelsLocked(true);
                m_computedGeneration.store(m_fadeGeneration);
                report.progress = true;
                if (fadeIsFinishedLocked()) {
                    m_fading = false;
                    finishFadeLocked(report);
                }
                result = true;
            }
        } else if (m_fading) {
            // m_current is set before the progress call, which reads it for the main part.
            m_current = m_elapsed_t = m_clock->now() - m_start_t;
            calculateProgressWithElapsedLocked(m_current);
            // Levels that reached their targets stay there while a follow-on
            // time runs out: nothing to compute again until they change.
            if (m_settledVersion != m_cueBufferVersion || !fadeIsFinishedLocked()) {
                computeLevelsLocked(false);
                if (fadeIsFinishedLocked())
                    m_settledVersion = m_cueBufferVersion;
            }
            m_computedGeneration.store(m_fadeGeneration);
            report.progress = true;
            // A follow-on time ends the fade then, finished or not.
            if (m_hasFollow ? m_current >= m_fot : fadeIsFinishedLocked()) {
                m_fading = false;
                // What follows is timed from here, not from this pass.
                const double length = m_hasFollow ? m_fot : m_total_t;
                // Started at 100.00 with a length of 2 s and noticed by a pass at 102.03, the end
                // is due at 102.00. The min keeps the due time from lying later than this pass.
                m_endDue = std::min(m_start_t + std::max(length, 0.0), m_start_t + m_current);
            }
            // Clearing the flag along with the report keeps later passes from reporting the same
            // end again.
            if (m_autoFadeStarted && !m_fading) {
                m_autoFadeStarted = false;
                finishFadeLocked(report);
            }
            result = true;
        } else if (m_autoFadeStarted) {
            // Stopped: whatever follows starts from now.
            m_endDue = m_clock->now();
            // stopFade left this set for the pass; clearing it makes the stop reported once.
            m_autoFadeStarted = false;
            finishFadeLocked(report);
            result = true;
        }
    }
    deliver(report);
    return result;
}

bool QZFadeBuffer::updateCueBufferWithCue(const QZCue &liveCue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A running timed fade owns the levels and would overwrite these at its next step. False tells
    // the caller that nothing was copied; a manual fade does not block the copy.
    if (m_fading && !m_manual)
        return false;
    ++m_cueBufferVersion;
    m_bufferlength = liveCue.addAllChannelLevelsToCueBufferHtpBufferMax(m_cuebuffer, m_htpbuffer, kMaxBufferLength);
    // Later loops cast the length to an unsigned type, so a negative count would become a huge one
    // and a large one would run past the arrays.
    m_bufferlength = std::clamp<qint64>(m_bufferlength, 0, kMaxBufferLength);
    return true;
}

void QZFadeBuffer::updateSubBufferWithCueInhibitiveUnlessMarkedInCue(const QZCue &subs, const QZCue &inhibitive,
                                                                     const QZCue *markCue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The return value is the number of slots covered; the loop below resets what lies beyond, so
    // slots of an earlier, longer layout do not linger.
    const qint64 k = subs.addAllChannelLevelsToSubBufferTakeBufferMaxUnlessMarkedInCue(m_subbuffer, m_takebuffer,
                                                                                      kMaxBufferLength, markCue);
    for (qint64 i = 0; i < kMaxBufferLength; ++i) {
        const size_t s = size_t(i);
        if (i >= k) {
            m_subbuffer[s] = 0;
            m_takebuffer[s] = false;
        }
        // Every factor goes back to neutral before the inhibitive cue is added, because slots that
        // cue does not touch must not keep an old factor.
        m_inhibitbuffer[s] = 1.0;
    }
    inhibitive.addAllChannelLevelsToInhibitiveSubBufferMaxUnlessMarkedInCue(m_inhibitbuffer, kMaxBufferLength,
                                                                           markCue);
}

void QZFadeBuffer::updateCompositeBufferForOutput()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Masters outside 0-1 would scale levels past full or below zero.
        const float g = clampUnit(m_master.load());
        const float gq = clampUnit(m_master.load()) * clampUnit(m_qmaster.load());
        // The sub level wins when it is flagged as taken or is higher, compared before any
        // scaling. HTP slots skip the masters; others are scaled by the master, and cue levels by
        // the cue master too. Cue 80 against sub 50 with both masters at 0.5 gives 80 * 0.25 = 20,
        // or 80 on an HTP slot.
        for (size_t i = 0; i < size_t(m_bufferlength); ++i) {
            const double s = m_subbuffer[i];
            const double c = m_cuebuffer[i];
            double v;
            if (m_takebuffer[i] || s > c)
                v = m_htpbuffer[i] ? s : s * g;
            else
                v = m_htpbuffer[i] ? c : c * gq;
            // Clamped after the inhibit factor, which also catches levels stored unclamped by
            // overrideFadeForChannelIndexLevel.
            m_compositebuffer[i] = clampPercent(v * m_inhibitbuffer[i]);
        }
    }
    if (auto *owner = m_owner.load())
        owner->setFadeBufferChannelsSetup();
}

// Turns the composite into bytes and returns the highest address and the universes to send. With a
// setup the patch decides the addresses; without one, slot 0 goes to address 1, slot 1 to address
// 2 and so on.
QZDMXAddressUse QZFadeBuffer::fillDimBufferLocked()
{
    QZDMXAddressUse use;
    const std::shared_ptr<QZChannelsSetup> &setup = m_channelsSetup;
    if (setup) {
        // The setup's lock is taken inside m_lock. Code that holds a setup's lock must therefore
        // not call into this buffer, or the two orders could deadlock.
        std::lock_guard<QZChannelsSetup> setupGuard(*setup);
        const quint64 packed =
            setup->setLevelsInArrayWithLevelArrayMaxIndex(m_dmxdimbuffer.data(), m_compositebuffer.data(), m_bufferlength);
        // The low 32 bits carry the highest address and the high 32 bits the universe flags:
        // 0x300000201 means address 513 and flags 3.
        use.addr_max = qint32(packed & 0xffffffffu);
        use.univ_flags = qint32(packed >> 32);
    } else {
        const size_t n = size_t(m_bufferlength);
        for (size_t i = 0; i < n; ++i)
            m_dmxdimbuffer[i] = percentToDmxByte(m_compositebuffer[i]);
        // Zeroes the rest, so bytes from an earlier, longer fill are not sent again.
        std::memset(m_dmxdimbuffer.data() + n, 0, m_dmxdimbuffer.size() - n);
        use.addr_max = qint32(n);
        // Every universe the slots reach goes out, not only the first two.
        use.univ_flags = 3;
        // Rounds up to whole universes: with 512 addresses each, 1025 slots reach 3 universes and
        // give flags 7.
        if (n > 0)
            use.univ_flags |= (qint32(1) << int((n + DMXUniverseSize - 1) / DMXUniverseSize)) - 1;
    }
    // Comes after the levels are written, so the address under check shows its own level whatever
    // the cue says.
    addDimmerCheckToDimBufferLocked();
    if (m_dimmerToCheck >= 1 && m_dimmerToCheck <= kMaxDimBufferLength) {
        // The address under check goes out even beyond the patch, with its universe.
        use.addr_max = std::max<qint32>(use.addr_max, qint32(m_dimmerToCheck));
        use.univ_flags |= universeBit(m_dimmerToCheck);
    }
    return use;
}

void QZFadeBuffer::addDimmerCheckToDimBufferLocked()
{
    // 0 lies outside the range and means that no address is under check; an empty command sets it.
    if (m_dimmerToCheck >= 1 && m_dimmerToCheck <= kMaxDimBufferLength)
        m_dmxdimbuffer[size_t(m_dimmerToCheck - 1)] = percentToDmxByte(clampPercent(m_dimmerCheckLevel));
}

void QZFadeBuffer::writeDMXToInterface(QZDMXOutputInterface &interface)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const QZDMXAddressUse use = fillDimBufferLocked();
    // The lock is held throughout the call because the interface reads the buffer and profiles in
    // place, so the interface must not call back into this object.
    interface.writeToBufferAddressUseProfiles(m_dmxdimbuffer, use, m_profiles);
}

void QZFadeBuffer::addDMXToInterface(QZDMXOutputInterface &interface)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const QZDMXAddressUse use = fillDimBufferLocked();
    interface.addToBufferAddressUseProfiles(m_dmxdimbuffer, use, m_profiles);
}

// ---- dimmer check ----

qint64 QZFadeBuffer::dimmerToCheck() const
{
    return copyUnderLock(m_lock, m_dimmerToCheck);
}

void QZFadeBuffer::setDimmerToCheck(qint64 address)
{
    storeUnderLock(m_lock, m_dimmerToCheck, address);
    wakeOutputLoop();
}

float QZFadeBuffer::dimmerCheckLevel() const
{
    return copyUnderLock(m_lock, m_dimmerCheckLevel);
}

void QZFadeBuffer::setDimmerCheckLevel(float level)
{
    storeUnderLock(m_lock, m_dimmerCheckLevel, float(clampPercent(level)));
    wakeOutputLoop();
}

void QZFadeBuffer::nextDimmer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Wraps from the last address to 1; with no check active, 0 moves to 1.
    m_dimmerToCheck = m_dimmerToCheck >= kMaxDimBufferLength ? 1 : m_dimmerToCheck + 1;
}

void QZFadeBuffer::prevDimmer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Both 1 and 0 step back to the last address.
    m_dimmerToCheck = m_dimmerToCheck < 2 ? kMaxDimBufferLength : m_dimmerToCheck - 1;
}

// Takes several forms: "12" picks an address, an empty text ends the check, "@50" sets only the
// level in percent, "@++" and "@--" move one address on or back, and "12@" followed by a level
// sets both.
void QZFadeBuffer::setDimmerCheckWithCommandString(const QString &command)
{
    const qsizetype at = command.indexOf(QLatin1Char('@'));
    if (at < 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_dimmerToCheck = command.isEmpty() ? 0 : intValue(command);
        // At level 0 a newly chosen address would show nothing, so it comes up at full.
        if (m_dimmerCheckLevel == 0)
            m_dimmerCheckLevel = 100;
    } else if (at == 0) {
        const QString rest = command.mid(1);
        if (rest == QLatin1String("++")) {
            // Called without the lock, because the stepping methods take it themselves.
            nextDimmer();
        } else if (rest == QLatin1String("--")) {
            prevDimmer();
        } else {
            std::lock_guard<std::mutex> guard(m_lock);
            m_dimmerCheckLevel = float(clampPercent(doubleValue(rest)));
        }
    } else {
        const double level = percentFromLevelString(command.mid(at + 1));
        std::lock_guard<std::mutex> guard(m_lock);
        m_dimmerToCheck = intValue(command.left(at));
        // Level text that yields NaN leaves the level as it was, while the address before the sign
        // is still taken.
        if (!std::isnan(level))
            m_dimmerCheckLevel = float(clampPercent(level));
    }
    wakeOutputLoop();
}

// ---- profiles ----

void QZFadeBuffer::initProfiles()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_profiles.fill(0);
}

void QZFadeBuffer::initProfilesForUniverse(int universe)
{
    if (universe < 0 || universe >= DMXUniverseCount)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    std::fill_n(m_profiles.begin() + universe * DMXUniverseSize, DMXUniverseSize, quint8(0));
}

bool QZFadeBuffer::profilesAreDefault() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::all_of(m_profiles.begin(), m_profiles.end(), [](quint8 p) { return p == 0; });
}

quint8 QZFadeBuffer::profileForDimmer(qint64 address) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An address out of range answers 0, the same value that marks a default profile.
    return address >= 1 && address <= kMaxDimBufferLength ? m_profiles[size_t(address - 1)] : 0;
}

void QZFadeBuffer::setProfileForDimmer(quint8 profile, qint64 address)
{
    if (address < 1 || address > kMaxDimBufferLength)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The exchange returns the old profile, so setting the same one again does not wake the
        // output.
        if (std::exchange(m_profiles[size_t(address - 1)], profile) == profile)
            return;
    }
    // A profile changes what the address sends: it goes out now.
    wakeOutputLoop();
}

// Lists only profiles other than 0, with the address counted from 1 inside its universe: profile 2
// at the third address gives "3=2". The caller holds the lock.
QString QZFadeBuffer::profilesStringRepresentationForUniverseLocked(int universe) const
{
    QStringList pairs;
    for (int a = 0; a < DMXUniverseSize; ++a) {
        const quint8 p = m_profiles[size_t(universe * DMXUniverseSize + a)];
        if (p != 0)
            pairs.append(stringWithFormat("%i=%i", a + 1, int(p)));
    }
    return pairs.join(QLatin1Char(','));
}

QString QZFadeBuffer::profilesStringRepresentationForUniverse(int universe) const
{
    if (universe < 0 || universe >= DMXUniverseCount)
        return QString();
    std::lock_guard<std::mutex> guard(m_lock);
    return profilesStringRepresentationForUniverseLocked(universe);
}

QString QZFadeBuffer::profilesStringRepresentation() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    QStringList universes;
    for (int u = 0; u < DMXUniverseCount; ++u)
        universes.append(profilesStringRepresentationForUniverseLocked(u));
    // Universes 1-4 always, as older shows have them; later ones up to the last
    // that holds a profile, so none is lost on save.
    qsizetype count = 4;
    // Searches back from the last universe: with a profile only in universe 6 the count becomes 6,
    // and empty texts hold the places of the five before it.
    for (qsizetype u = universes.size(); u > 4; --u) {
        if (!universes[u - 1].isEmpty()) {
            count = u;
            break;
        }
    }
    return universes.mid(0, count).join(kUniverseSeparator);
}

// Reads either "address=profile" pairs, which change only the addresses named, or a plain list
// with exactly one value per address. Any other text, an empty one included, changes nothing, so
// old profiles stay unless they are reset first. The caller holds the lock and has checked the
// universe.
void QZFadeBuffer::setProfilesFromStringUniverseLocked(QStringView text, int universe)
{
    quint8 *profiles = m_profiles.data() + universe * DMXUniverseSize;
    const auto items = text.split(QLatin1Char(','));
    if (text.contains(QLatin1Char('='))) {
        for (QStringView item : items) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            const int address = intValue(eq < 0 ? item : item.left(eq));
            if (address <= 0)
                continue;
            // Writing past this limit would land in the next universe's profiles, or beyond the
            // array for the last one.
            if (address > DMXUniverseSize) {
                if (!m_loggedProfileOverflow) {
                    m_loggedProfileOverflow = true;
                    CTLog::log(stringWithFormat("Dimmer profile for address %i beyond its universe ignored", address));
                }
                continue;
            }
            // Among pairs, an address without "=" goes back to profile 0, and a value such as 300
            // is limited to 255.
            const int profile = eq < 0 ? 0 : intValue(item.mid(eq + 1));
            profiles[address - 1] = quint8(std::clamp(profile, 0, 255));
        }
    } else if (items.size() == DMXUniverseSize) {
        for (int a = 0; a < DMXUniverseSize; ++a)
            profiles[a] = quint8(std::clamp(intValue(items[a]), 0, 255));
    }
}

void QZFadeBuffer::setProfilesFromStringUniverse(const QString &text, int universe)
{
    if (universe < 0 || universe >= DMXUniverseCount)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        setProfilesFromStringUniverseLocked(text, universe);
    }
    wakeOutputLoop();
}

void QZFadeBuffer::setProfilesFromString(const QString &text)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Universes that the text does not reach keep their profiles, and texts beyond the last
        // universe are ignored. All are set under one lock, so a pass does not see half of them.
        const auto parts = QStringView(text).split(kUniverseSeparator);
        for (qsizetype u = 0; u < parts.size() && u < DMXUniverseCount; ++u)
            setProfilesFromStringUniverseLocked(parts[u], int(u));
    }
    wakeOutputLoop();
}

std::shared_ptr<CTXMLObject> QZFadeBuffer::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("profiles"));
    element->setData(profilesStringRepresentation());
    return element;
}

QString QZFadeBuffer::addressStringForRow(qint64 row)
{
    const qint64 address = row + 1;
    // Rows count from 0 and the division rounds up: with 512 addresses to a universe, row 511 is
    // address 512 and shows as "512", while row 512 is address 513 and shows as "2.1 (513)".
    const qint64 universe = (address + DMXUniverseSize - 1) / DMXUniverseSize;
    if (universe == 1)
        return stringWithFormat("%i", int(address));
    return stringWithFormat("%i.%i (%i)", int(universe), int(address - (universe - 1) * DMXUniverseSize),
                            int(address));
}

void QZFadeBuffer::setProfileStringForRow(const QString &text, qint64 row)
{
    setProfileForDimmer(quint8(std::clamp(intValue(text), 0, 255)), row + 1);
}

// ---- state text ----

QString QZFadeBuffer::bufferStateString() const
{
    // Copied out first: the output thread never waits for the formatting.
    std::array<double, kMaxBufferLength> levels;
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Limited to the size of the local array, into which the copy below goes.
        length = size_t(std::clamp<qint64>(m_bufferlength, 0, kMaxBufferLength));
        std::copy_n(m_cuebuffer.begin(), length, levels.begin());
    }
    QStringList values;
    values.reserve(qsizetype(length));
    // Written on the 0-255 scale with two decimals, so 50 percent becomes 127.50;
    // setBufferStateWithString converts it back.
    for (size_t i = 0; i < length; ++i)
        values.append(stringWithFormat("%3.2f", levels[i] * 255 / 100));
    return values.join(QLatin1Char(','));
}

void QZFadeBuffer::setBufferStateWithString(const QString &text)
{
    // Splitting an empty text would give one empty item and so a length of 1; an empty state has
    // to give 0.
    const auto values = text.isEmpty() ? QList<QStringView>() : QStringView(text).split(QLatin1Char(','));
    std::lock_guard<std::mutex> guard(m_lock);
    qint64 n = values.size();
    if (n > kMaxBufferLength) {
        n = kMaxBufferLength;
        if (!m_loggedStateOverflow) {
            m_loggedStateOverflow = true;
            CTLog::log(stringWithFormat("Output state beyond %li values ignored", long(kMaxBufferLength)));
        }
    }
    // The number of values sets the length. Levels beyond it stay in the array but outside the
    // length, and the next prepared fade zeroes them.
    m_bufferlength = n;
    ++m_cueBufferVersion;
    for (qint64 i = 0; i < n; ++i)
        m_cuebuffer[size_t(i)] = clampPercent(double(floatValue(values[i])) * 100 / 255);
}

std::shared_ptr<QZChannelsSetup> QZFadeBuffer::channelsSetup() const
{
    return copyUnderLock(m_lock, m_channelsSetup);
}

void QZFadeBuffer::setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup)
{
    // Declared outside the locked block: if this was the last reference, the old setup is
    // destroyed after the unlock and the output thread does not wait for it.
    std::shared_ptr<QZChannelsSetup> old;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_channelsSetup == setup)
            return;
        old = std::exchange(m_channelsSetup, std::move(setup));
    }
}

} // namespace tessaline
