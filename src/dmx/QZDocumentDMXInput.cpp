/*
 * Takes DMX messages from the notification center into one show. The constructor subscribes,
 * setReadingDMX switches the chosen input, and DMXReceived picks a target cue, fills it through
 * the USB or the network reader and then tells playback. m_readingDMX decides whether messages and
 * errors concern this show, while m_saveReadingDMX carries the state from a stop to its restore.
 * The protocol preference is read anew at each use, so reading has to be stopped before that
 * preference changes.
 */
#include "dmx/QZDocumentDMXInput.h"

#include "cues/QZCue.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSubList.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDMXReceivedMessage.h"
#include "dmx/QZDMXUSBInterface.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

namespace tessaline {

namespace {

constexpr int kUSBProtocol = -1;
constexpr int kSACNProtocol = 2;
constexpr int kSlots = QZDMXReceivedMessage::kSlots;

CTUserDefaults &defaults()
{
    return CTUserDefaults::standardUserDefaults();
}

// Scales a slot to percent: 255 gives 100 and 128 gives about 50.2.
float levelForByte(int value)
{
    return float(value) / 255.0f * 100.0f;
}

} // namespace

// The callbacks capture this, so the object must stay at its address and remove its observations
// before it goes; the deleted copy operations and the destructor see to that.
QZDocumentDMXInput::QZDocumentDMXInput(QZDocumentPlayback &playback, USBInput usbInput)
    : m_playback(playback), m_usbInput(std::move(usbInput))
{
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(DMXReceivedNotification), nullptr, [this](const CTNotification &notification) {
            if (const auto *message = notification.payloadAs<std::shared_ptr<const QZDMXReceivedMessage>>())
                DMXReceived(**message);
        });
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(StopReadingDMXNotification), nullptr,
                                                      [this](const CTNotification &) { stopReadingDMX(); });
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(RestoreReadingDMXNotification), nullptr,
                                                      [this](const CTNotification &) { restoreReadingDMX(); });
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(DMXErrorNotification), nullptr, [this](const CTNotification &notification) {
            DMXConnectionError(notification.userInfo.value(QString::fromLatin1(DMXErrorNumberKey)).toInt());
        });
}

QZDocumentDMXInput::~QZDocumentDMXInput()
{
    // Observations go first, so no notification reaches an object that is being torn down. The
    // input is switched off only if this show was reading, because the network interfaces are
    // shared.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    if (m_readingDMX)
        setReadingDMX(false);
}

void QZDocumentDMXInput::setReadingDMX(bool on)
{
    // The wish is recorded first and taken back below when the input refuses, so callers learn the
    // outcome from readingDMX().
    m_readingDMX = on;
    const qint64 p = defaults().integerForKey(QStringLiteral("dmxin_protocol"));
    if (p >= 0) {
        const auto interface = p == kSACNProtocol ? QZDMXEthernetInterface::sharedSACNInterface()
                                                  : QZDMXEthernetInterface::sharedArtNetInterface();
        if (!interface || !interface->setEnableDMXIn(on)) {
            // Switched on and refused: the operator reads why the mark stays off.
            if (on)
                CTLog::reportStatusLevel(p == kSACNProtocol ? QStringLiteral("sACN DMX input not available.")
                                                            : QStringLiteral("Art-Net DMX input not available."),
                                         StatusLevelError);
            m_readingDMX = false;
        }
    } else if (p == kUSBProtocol) {
        // A missing m_usbInput counts as a refusal when switching on; when switching off there is
        // then nothing to call.
        if (on && !(m_usbInput && m_usbInput(true))) {
            CTLog::reportStatusLevel(QStringLiteral("USB DMX input not available."), StatusLevelError);
            m_readingDMX = false;
        } else if (!on && m_usbInput) {
            m_usbInput(false);
        }
    } else {
        if (on)
            CTLog::reportStatusLevel(QStringLiteral("No DMX input is chosen in the preferences."), StatusLevelError);
        m_readingDMX = false;
    }
}

void QZDocumentDMXInput::stopReadingDMX()
{
    // A second stop before the restore (an input change that restarts
    // network DMX too) keeps what the first one saved.
    m_saveReadingDMX = m_saveReadingDMX || m_readingDMX;
    // A show that is not reading leaves the shared input alone: another
    // show may be reading through it.
    if (m_readingDMX)
        setReadingDMX(false);
}

void QZDocumentDMXInput::DMXConnectionError(int code)
{
    // Only a show that was reading asked for the input; the others keep quiet
    // rather than stacking one alert per open show.
    if (!m_readingDMX)
        return;
    setReadingDMX(false);
    // Also forgets a saved state, so a later "RestoreReadingDMX" does not start the failed input
    // again.
    m_saveReadingDMX = false;
    QString text;
    switch (code) {
    case -10:
        text = QStringLiteral("DMX Packet Error. Try Again.");
        break;
    case 0:
        text = QStringLiteral("Read Error.");
        break;
    case -6:
        text = QStringLiteral("Could Not Open Connection.");
        break;
    default:
        // Other codes have switched reading off as well, but show no alert.
        return;
    }
    AlertRequest alert;
    alert.messageText = QStringLiteral("DMX USB Error");
    alert.informativeText = text;
    alert.buttonTitles = {QStringLiteral("OK")};
    AlertPresenter::current()->runModal(alert);
}

void QZDocumentDMXInput::restoreReadingDMX()
{
    // The saved state is cleared as it is read, so a second restore without a stop in between does
    // nothing.
    if (std::exchange(m_saveReadingDMX, false))
        setReadingDMX(true);
}

// Applies one message in three steps: choose the target, set its levels under the live-state lock,
// then either end a one-shot capture or go on monitoring, and refresh playback.
void QZDocumentDMXInput::DMXReceived(const QZDMXReceivedMessage &message)
{
    QZCueDocument &doc = m_playback.document();
    std::shared_ptr<QZCue> target;
    bool toSub = false;
    const float subNumber = doc.settings().subForDMXImport();
    if (subNumber > 0) {
        if (QZSubList *subs = m_playback.subList())
            target = subs->existingCueForCueNumber(subNumber);
        // An unknown sub number leaves the target empty, and the import falls back to the live cue
        // below.
        toSub = target != nullptr;
    }
    if (!target) {
        // Incoming levels do not interfere with a running live cue. An import into a sub has its
        // target already and goes on during the run.
        if (m_playback.liveCueIsRunning())
            return;
        target = doc.liveCue();
    }
    if (!m_readingDMX || !target)
        return;
    const qint64 p = defaults().integerForKey(QStringLiteral("dmxin_protocol"));
    {
        // The block ends the lock before the preferences are read again and playback is called.
        const std::lock_guard live(doc.liveStateLock());
        if (p < 0) {
            readUSBInput(message, *target);
        } else if (QZDMXEthernetInterface::ethernetEnabled()) {
            readNetworkInput(message, *target);
        }
    }
    // USB input cannot monitor while USB is also the output protocol: with -1 for both preferences
    // the result is false even if "monitor_dmx" is on, and the message becomes a one-shot capture.
    // Network input needs only the preference.
    const bool monitoring = defaults().boolForKey(QStringLiteral("monitor_dmx"))
                            && (p >= 0 || p != defaults().integerForKey(QStringLiteral("send_dmx_protocol")));
    if (!monitoring) {
        setReadingDMX(false);
        // A one-shot capture outside live mode refreshes the channels without sending anything; in
        // live mode it goes on to the output below.
        if (!doc.liveMode()) {
            m_playback.liveChannelsChanged();
            return;
        }
    } else if (toSub) {
        m_playback.updateSubBuffer();
    }
    m_playback.sendCurrentCueToDMXInterface();
    m_playback.liveChannelsChanged();
}

void QZDocumentDMXInput::readUSBInput(const QZDMXReceivedMessage &message, QZCue &target)
{
    // Held to the end of the function, because the span below points into the message's own slots.
    const auto lock = message.slotsLock();
    const int size = message.dmxArraySize();
    // The message holds the slots alone (the widget's status byte and start
    // code were taken off when it was received): every slot is a level.
    const int n = std::clamp(size, 0, kSlots);
    const std::span<const quint8> bytes(message.DMXArrayForRead(), std::size_t(n));
    if (defaults().boolForKey(QStringLiteral("dmx_as_channels"))) {
        target.readLevelsFromDMXArrayInitialIndexMaxlength(bytes, 0, n);
        return;
    }
    const qint64 u = defaults().integerForKey(QStringLiteral("dmxin_sacnuniverse"));
    const auto setup = m_playback.document().channelsSetup();
    std::vector<std::shared_ptr<QZSubindexRef>> refs(kSlots);
    // The preference counts universes from 1 and addresses start at 1 too: universe 1 begins at
    // 512 - 511 = 1, universe 2 at 1024 - 511 = 513.
    setup->fillSubindexRefArrayInitialAddressSize(refs, u * kSlots - (kSlots - 1), kSlots);
    for (int i = 0; i < n; ++i) {
        // An empty entry has no channel for its address, so that slot is skipped.
        if (const auto &ref = refs[std::size_t(i)])
            target.setChannelSubindexLevel(ref->index(), ref->subindex(), levelForByte(bytes[std::size_t(i)]));
    }
}

void QZDocumentDMXInput::readNetworkInput(const QZDMXReceivedMessage &message, QZCue &target)
{
    const auto lock = message.slotsLock();
    const int size = std::clamp(message.dmxArraySize(), 0, kSlots);
    const int universe = message.receivedUniverse();
    // The universe is an address offset: only the 12 universes of the patch.
    if (universe < 0 || universe >= DMXUniverseCount)
        return;
    const quint8 *bytes = message.DMXArrayForRead();
    // Received universes count from 0, unlike the USB preference. Universe 1 gives b = 512, and
    // its first slot is address b + 1 = 513.
    const qint64 b = qint64(universe) * kSlots;
    if (defaults().boolForKey(QStringLiteral("dmx_as_channels"))) {
        m_playback.document().liveCue()->readLevelsFromArrayInitialIndexMaxIndexUniverse(
            std::span<const quint8>(bytes, std::size_t(kSlots)), 0, size, b);
        return;
    }
    const auto setup = m_playback.document().channelsSetup();
    const qint64 h = setup->highestAddressForUniverseStartingAddressMaximumAddresses(b, kSlots);
    // Stops at the highest address returned or at the last slot received, whichever comes first.
    // With b = 512, h = 612 and 512 slots, c is 100; an h below b is clamped to 0 and no level is
    // set.
    const int c = int(std::clamp<qint64>(std::min<qint64>(h - b, size), 0, kSlots));
    auto refs = std::vector<std::shared_ptr<QZSubindexRef>>(std::size_t(c));
    setup->fillSubindexRefArrayInitialAddressSize(refs, b + 1, c);
    for (int i = 0; i < c; ++i) {
        const auto &ref = refs[std::size_t(i)];
        if (!ref)
            continue;
        float level = levelForByte(bytes[i]);
        // A key holds the distance to the slot with the fine byte. The slot itself is the coarse
        // byte: 255 and 255 give 65535, which is 100 percent. A distance of zero or less, or one
        // that leads past slot 512, keeps the 8-bit level.
        if (!ref->key().isNull()) {
            const qint64 k = integerValue(ref->key());
            if (k > 0 && i + k < kSlots)
                level = float(bytes[i] * 256 + bytes[i + k]) / 65535.0f * 100.0f;
        }
        target.setChannelSubindexLevel(ref->index(), ref->subindex(), level);
    }
}

} // namespace tessaline
