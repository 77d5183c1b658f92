#include "remote/QZOSCInbox.h"

#include "foundation/CTLog.h"
#include "platform/MainThread.h"
#include "remote/OSCAddressTable.h"
#include "remote/RemoteCommandStrings.h"

#include <QHash>

#include <chrono>
#include <deque>
#include <mutex>

namespace tessaline {

namespace {

bool is(const QString &part, OSCAddress address, int index)
{
    return part == oscAddressWord(address, index);
}

// A command piece that sets a level from the message's argument and does
// nothing else, so that only its newest value matters.
bool isLevelPiece(const QString &piece)
{
    static const char *const masters[] = {"master@", "qmaster@", "smaster@", "manual@", "manup@", "mandown@"};
    for (const char *word : masters)
        if (piece.startsWith(QLatin1String(word)))
            return piece.endsWith(QLatin1String("%p")) || piece.endsWith(QLatin1String("%q"));
    if (piece.startsWith(QLatin1String("SUB-")) || piece.startsWith(QLatin1String("FADER-")))
        return true;
    return stringRepresentsChannelAtCommand(piece) && piece.contains(QLatin1String("%p"));
}

} // namespace

struct QZOSCInbox::State
{
    struct Entry
    {
        QZOSCMessage message;
        QString key; // the address, for a level message
    };

    explicit State(Deliver d) : deliver(std::move(d)) {}

    const Deliver deliver;
    mutable std::mutex lock;
    std::deque<Entry> queue;
    // Number of the queue's front entry; entries are numbered as they come.
    quint64 frontNumber = 0;
    // Level messages queued since the last other one: address to entry number.
    QHash<QString, quint64> levels;
    bool posted = false;
    bool cancelled = false;
    Counts counts;
};

QZOSCInbox::QZOSCInbox(Deliver deliver)
    : m_state(std::make_shared<State>(std::move(deliver)))
{
}

QZOSCInbox::~QZOSCInbox()
{
    cancel();
}

bool QZOSCInbox::isLevelMessage(const QZOSCMessage &message)
{
    const int parts = message.addressCount();
    if (message.argumentCount() < 1 || !message.argumentIsNumberAtIndex(0))
        return false;
    const QString first = message.firstAddressPart();
    if (parts == oscAddressPartCount(OSCAddress::Channel) && is(first, OSCAddress::Channel, 0))
        return true;
    if (parts == oscAddressPartCount(OSCAddress::Fader) && is(first, OSCAddress::Fader, 0)
        && is(message.lastAddressPart(), OSCAddress::Fader, 2))
        return true;
    if (parts == oscAddressPartCount(OSCAddress::Dmx) && is(message.addressPartAt(1), OSCAddress::Dmx, 1))
        return true;
    if (parts == oscAddressPartCount(OSCAddress::Commands) && is(first, OSCAddress::Commands, 0)) {
        const QStringList pieces = commandPiecesOfString(message.lastAddressPart());
        if (pieces.isEmpty())
            return false;
        for (const QString &piece : pieces)
            if (!isLevelPiece(piece))
                return false;
        return true;
    }
    return false;
}

void QZOSCInbox::push(const QZOSCMessage &message)
{
    const bool level = isLevelMessage(message);
    const QString key = level ? message.addressPatternString() : QString();
    bool post = false;
    quint64 refused = 0;
    {
        std::lock_guard guard(m_state->lock);
        State &s = *m_state;
        ++s.counts.received;
        if (s.cancelled) {
            ++s.counts.refused;
            return;
        }
        if (level) {
            const auto found = s.levels.constFind(key);
            if (found != s.levels.cend() && *found >= s.frontNumber) {
                s.queue[std::size_t(*found - s.frontNumber)].message = message;
                ++s.counts.merged;
                return;
            }
        }
        if (s.queue.size() >= std::size_t(kMaxQueued)) {
            refused = ++s.counts.refused;
        } else {
            if (level)
                s.levels.insert(key, s.frontNumber + s.queue.size());
            else
                s.levels.clear(); // a later level must not pass this one
            s.queue.push_back({message, key});
            post = !std::exchange(s.posted, true);
        }
    }
    if (refused && (refused & (refused - 1)) == 0)
        CTLog::log(QStringLiteral("OSC in: %1 messages refused so far, the main thread being too far behind").arg(refused));
    if (post)
        postToMainThread([state = m_state] { drain(state); });
}

void QZOSCInbox::drain(const std::shared_ptr<State> &state)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(kDrainBudgetMs);
    for (;;) {
        QZOSCMessage message;
        {
            std::lock_guard guard(state->lock);
            if (state->queue.empty()) {
                state->posted = false;
                return;
            }
            if (Clock::now() >= end)
                break;
            State::Entry entry = std::move(state->queue.front());
            state->queue.pop_front();
            if (!entry.key.isNull()) {
                const auto found = state->levels.find(entry.key);
                if (found != state->levels.end() && *found == state->frontNumber)
                    state->levels.erase(found);
            }
            ++state->frontNumber;
            ++state->counts.delivered;
            message = std::move(entry.message);
        }
        state->deliver(message);
    }
    // The rest waits for the next turn, behind what else the main thread has to do.
    postToMainThread([state] { drain(state); });
}

void QZOSCInbox::cancel()
{
    std::deque<State::Entry> dropped;
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = true;
    m_state->frontNumber += m_state->queue.size();
    dropped.swap(m_state->queue);
    m_state->levels.clear();
}

void QZOSCInbox::resume()
{
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = false;
}

QZOSCInbox::Counts QZOSCInbox::counts() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->counts;
}

int QZOSCInbox::queued() const
{
    std::lock_guard guard(m_state->lock);
    return int(m_state->queue.size());
}

} // namespace tessaline
