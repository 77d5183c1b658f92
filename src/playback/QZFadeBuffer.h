#pragma once

#include "cues/QZCueTime.h"
#include "cues/QZFadeBufferInterface.h"
#include "playback/QZDMXAddressUse.h"
#include "playback/QZPlaybackClock.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tessaline {

class CTXMLObject;
class QZChannelLevelRef;
class QZChannelsSetup;
class QZCue;
class QZDMXOutputInterface;
class QZFadeBufferOwner;
class QZPart;
class QZPreparedFade;

// One playback mix buffer of up to 2048 level slots: the faded cue level, the
// submaster level, per-slot flags and inhibit factors; timed, manual and held
// fades through the target cue's timing parts; the mix with the masters; and
// the DMX written to the outputs on every pass of the Main Output Loop.
//
// Owns: all slot and address arrays (fixed size, so a pass never allocates),
// the main timing part, the parts and level references of the running fade.
// Holds its owner unretained; the owner clears it before it goes.
// Threads: the owner's thread (main) prepares, starts, stops, holds and moves
// fades; the output thread runs the pass operations. Every fade state and
// array is guarded by the buffer's lock (lock order: the document's live
// state, then this lock, then the channels setup's lock, then an output's).
// The owner is always called without this lock held. The fade record is
// swapped under the lock and never changed once published, so a reader
// holds its copy of the pointer without the lock.
class QZFadeBuffer : public QZFadeBufferInterface
{
public:
    static constexpr qint64 kMaxBufferLength = 2048;
    static constexpr qint64 kMaxDimBufferLength = DMXAddressCount;
    using ChannelLevelRefs = QList<std::shared_ptr<QZChannelLevelRef>>;
    using Parts = QList<std::shared_ptr<QZPart>>;

    // A fade as it was set going from the main thread: each slot's level at
    // its start and its target, and its times. Made once per fade (filled in
    // the loop that lays the fade out), so a record of the stage reads it
    // without the buffer's lock or its arrays. Immutable once published.
    struct FadeRecord
    {
        quint64 generation = 0;
        float cueNumber = 0;
        QZCueTime cueTime;
        std::vector<double> from;
        std::vector<double> to;
        // The slots that go to their targets as soon as the fade begins (wheels).
        std::vector<bool> atStart;
    };

    explicit QZFadeBuffer(QZFadeBufferOwner *owner,
                          std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZFadeBuffer() override;
    QZFadeBuffer(const QZFadeBuffer &) = delete;
    QZFadeBuffer &operator=(const QZFadeBuffer &) = delete;

    QZFadeBufferOwner *owner() const { return m_owner.load(); }
    void setOwner(QZFadeBufferOwner *owner);
    bool belongsToEffect() const { return m_belongsToEffect.load(); }
    void fadeBufferOwnerWillClose();
    void fadeBufferOwnerWillRevert();
    void fadeBufferOwnerDoneReverting() {}

    // Masters, 0-1, stored as given; the mix clamps them.
    float masterLevel() const { return m_master.load(); }
    void setMasterLevel(float level) { m_master.store(level); }
    float cueMasterLevel() const { return m_qmaster.load(); }
    void setCueMasterLevel(float level) { m_qmaster.store(level); }
    float subsMasterLevel() const { return m_smaster.load(); }
    void setSubsMasterLevel(float level) { m_smaster.store(level); }

    // Buffers. The spans are valid for the buffer's life; read or write them
    // only while holding bufferLock().
    std::mutex &bufferLock() const { return m_lock; }
    std::span<double> cueBuffer() { return m_cuebuffer; }
    // Changes whenever the cue buffer's levels may have changed, so a reader
    // can skip reading back levels it already has (under bufferLock()).
    quint64 cueBufferVersion() const { return m_cueBufferVersion; }
    std::span<const double> compositeBuffer() const { return m_compositebuffer; }
    std::span<const bool> htpBuffer() const { return m_htpbuffer; }
    std::span<const quint8, DMXAddressCount> dmxBuffer() const { return m_dmxdimbuffer; }
    qint64 dmxArraySize() const;
    // Locked single reads, for the main thread and tests.
    double cueLevel(qint64 slot) const;
    double compositeLevel(qint64 slot) const;
    void clearCueBuffer();
    // Sets one slot's sub level, take flag and inhibit factor, as a sub buffer
    // update would; for tests and tools that have no show.
    void setSubSlotForTesting(qint64 slot, double sub, bool take, double inhibit);
    void copyHTPFromBuffer(const QZFadeBuffer &other);

    // Fades.
    void prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(const ChannelLevelRefs &refs,
                                                                     const QZCueTime &cueTime, float cueNumber,
                                                                     const Parts *parts,
                                                                     std::shared_ptr<QZChannelsSetup> setup);
    // The same from targets made beforehand; allocates nothing (output thread).
    void prepareFadeWithPreparedFadeCueTimeCueNumberChannelsSetup(const QZPreparedFade &prepared,
                                                                const QZCueTime &cueTime, float cueNumber,
                                                                std::shared_ptr<QZChannelsSetup> setup,
                                                                const std::shared_ptr<FadeRecord> &record = nullptr);
    // The latest fade set going from the main thread (nullptr before any); it
    // describes the running fade only when its generation is generation().
    std::shared_ptr<const FadeRecord> fadeRecord() const;
    // Seconds the running automatic fade has run (held: where it was held);
    // negative while no automatic fade runs.
    double autoFadeElapsed() const;
    // Puts a fade back as it stood elapsed seconds after its start (the
    // stage after a restart): from its levels at the start to its targets,
    // every slot on the main timing part (the slots at start go at once),
    // held when held. Its actions and
    // follow-on are not run again. The levels of that moment are in the cue
    // buffer when this returns. Main thread.
    void resumeFade(std::span<const double> from, std::span<const double> to, const std::vector<bool> &atStart,
                    const QZCueTime &cueTime, float cueNumber, double elapsed, bool held,
                    std::shared_ptr<QZChannelsSetup> setup);
    void startFade();
    // The same, its clock running from the given time (the moment the fade
    // was due, as a chase step or a follow-on that starts a pass or two after
    // the one before ended), so steps keep their spacing and do not drift.
    // A time later than now counts as now; one further back than
    // kMaxCatchUpSeconds (the output stalled) as that much ago.
    void startFadeDueAt(double due);
    static constexpr double kMaxCatchUpSeconds = 0.25;
    void startManualFade();
    void stopFade();
    void convertToManualFade();
    bool fading() const override;
    bool autoFading() const;
    bool inManualMode() const;
    bool holding() const;
    void setHolding(bool holding);
    float fadeCueNumber() const;
    bool shouldStartFadeToCueNumber(float number) const;
    void overrideFadeForChannelIndexLevel(qint64 index, double level) override;
    void setManualFadePercentage(float p);
    void setManualFadeUpPercentage(float p);
    void setManualFadeDownPercentage(float p);
    double upFadePercentage() const;
    double downFadePercentage() const;
    double compositeFadePercentage() const;
    bool fadeIsFinished() const;
    double startTime() const;
    double elapsedTimeSinceStart() const;
    QString fadeProgressString() const;
    QString followCountdownString() const;
    // When the last automatic fade to end was due to end (clock time): its
    // start plus its follow-on time, or plus its length when it has none; the
    // pass time for a stopped fade.
    double endDueTime() const;
    // The number of the fade that runs or ran last; every prepared fade has a new one.
    quint64 generation() const { return m_generation.load(); }
    // The fade whose steps the cue levels last took (any thread); 0 before any.
    quint64 computedGeneration() const { return m_computedGeneration.load(); }

    // Output thread, once per pass.
    bool updateOutputForFade();
    bool updateCueBufferWithCue(const QZCue &liveCue);
    void updateSubBufferWithCueInhibitiveUnlessMarkedInCue(const QZCue &subs, const QZCue &inhibitive,
                                                          const QZCue *markCue);
    void updateCompositeBufferForOutput();
    void writeDMXToInterface(QZDMXOutputInterface &interface);
    void addDMXToInterface(QZDMXOutputInterface &interface);

    // Dimmer check: 1-based address, 0 = off.
    qint64 dimmerToCheck() const;
    void setDimmerToCheck(qint64 address);
    float dimmerCheckLevel() const;
    void setDimmerCheckLevel(float level);
    void nextDimmer();
    void prevDimmer();
    void setDimmerCheckWithCommandString(const QString &command);

    // Dimmer profiles per DMX address.
    void initProfiles() override;
    void initProfilesForUniverse(int universe);
    bool profilesAreDefault() const override;
    quint8 profileForDimmer(qint64 address) const;
    void setProfileForDimmer(quint8 profile, qint64 address);
    QString profilesStringRepresentation() const override;
    QString profilesStringRepresentationForUniverse(int universe) const;
    void setProfilesFromString(const QString &text) override;
    void setProfilesFromStringUniverse(const QString &text, int universe);
    std::shared_ptr<CTXMLObject> xmlobject() const;
    // The profile table: one row per address.
    static qint64 numberOfRowsInTableView() { return kMaxDimBufferLength; }
    static QString addressStringForRow(qint64 row);
    QString profileStringForRow(qint64 row) const { return QString::number(profileForDimmer(row + 1)); }
    // An edit of the profile column: the text's integer value, 0-255.
    void setProfileStringForRow(const QString &text, qint64 row);

    // The show file's "outputstate".
    QString bufferStateString() const override;
    void setBufferStateWithString(const QString &text);

    std::shared_ptr<QZChannelsSetup> channelsSetup() const;
    void setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup);

private:
    struct PassReport
    {
        bool progress = false;
        bool ended = false;
        float number = 0;
        quint64 generation = 0;
    };

    void resetFadeProgressLocked();
    void calculateProgressWithElapsedLocked(double elapsed);
    bool fadeIsFinishedLocked() const;
    void computeLevelsLocked(bool manual);
    // A wheel's slot is all the way to its target as soon as its fade has begun.
    double progressOfSlot(size_t slot, double progress) const
    {
        return m_atstartbuffer[slot] && progress > 0 ? 1.0 : progress;
    }
    void beginAutoFadeLocked();
    void markStartTimeLocked(double start);
    void startFadeFrom(double start);
    void finishFadeLocked(PassReport &report);
    void deliver(const PassReport &report);
    QZDMXAddressUse fillDimBufferLocked();
    void addDimmerCheckToDimBufferLocked();
    void setProfilesFromStringUniverseLocked(QStringView text, int universe);
    QString profilesStringRepresentationForUniverseLocked(int universe) const;
    // A manual fade's setter of the part, under the lock; the pass picks it up.
    void setManualFade(void (QZPart::*set)(float), float p);
    static void wakeOutputLoop();

    std::array<double, kMaxBufferLength> m_cuebuffer{};
    std::array<double, kMaxBufferLength> m_compositebuffer{};
    std::array<double, kMaxBufferLength> m_subbuffer{};
    std::array<bool, kMaxBufferLength> m_htpbuffer{};
    std::array<bool, kMaxBufferLength> m_takebuffer{};
    // The slot's parameter is a wheel: it changes at the start of its fade.
    std::array<bool, kMaxBufferLength> m_atstartbuffer{};
    bool m_anyAtStart = false;
    std::array<quint8, kMaxDimBufferLength> m_profiles{};
    std::array<double, kMaxBufferLength> m_inhibitbuffer{};
    std::array<QZPart *, kMaxBufferLength> m_partbuffer{};
    // No slot of the fade has a part of its own (so all step with m_mpart).
    bool m_slotsOnMainPart = true;
    std::array<quint8, kMaxDimBufferLength> m_dmxdimbuffer{};
    std::array<double, kMaxBufferLength> m_initialstate{};
    std::array<double, kMaxBufferLength> m_deltastate{};
    qint64 m_bufferlength = 0;
    quint64 m_cueBufferVersion = 0;
    // The version whose levels are a finished fade's targets (none: ~0).
    quint64 m_settledVersion = ~quint64(0);

    std::atomic<QZFadeBufferOwner *> m_owner{nullptr};
    std::atomic<bool> m_belongsToEffect{false};
    const std::shared_ptr<const QZPlaybackClock> m_clock;
    mutable std::mutex m_lock;

    // Fade state (under m_lock).
    bool m_fading = false;
    bool m_manual = false;
    bool m_manualShouldUpdate = false;
    bool m_holding = false;
    bool m_hasFollow = false;
    bool m_autoFadeStarted = false;
    double m_current = 0;
    float m_fqnumber = 0;
    std::unique_ptr<QZPart> m_mpart;
    Parts m_parts;
    ChannelLevelRefs m_refs;
    double m_fot = -1;
    double m_start_t = 0;
    double m_elapsed_t = 0;
    double m_total_t = 0;
    double m_endDue = 0;
    std::atomic<quint64> m_generation{0};
    quint64 m_fadeGeneration = 0;
    std::atomic<quint64> m_computedGeneration{0};
    std::shared_ptr<const FadeRecord> m_fadeRecord;

    qint64 m_dimmerToCheck = 0;
    float m_dimmerCheckLevel = 100;
    std::atomic<float> m_master{1.0f};
    std::atomic<float> m_qmaster{1.0f};
    std::atomic<float> m_smaster{1.0f};
    std::shared_ptr<QZChannelsSetup> m_channelsSetup;
    bool m_loggedStateOverflow = false;
    bool m_loggedProfileOverflow = false;
};

} // namespace tessaline
