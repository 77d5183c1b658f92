#include "remote/QZOSCInbox.h"

#include "foundation/CTLog.h"
#include "platform/CTUndoManager.h"
#include "platform/MainThread.h"
#include "remote/OSCAddressTable.h"
#include "remote/RemoteCommandStrings.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace tessaline {

namespace {

using Clock = std::chrono::steady_clock;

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

// A command piece that only sets levels to a value it names ("2>512@50",
// "1&3@FL"): sent again it says the same, so a newer one may stand for it.
bool isRepeatablePiece(const QString &piece)
{
    static const QRegularExpression channelsAtLevel(QStringLiteral(
        "^[0-9][0-9.&>\\-]*@(FL|[0-9]+(\\.[0-9]*)?|\\.[0-9]+|[dD][0-9]+|[hH][0-9A-Fa-f]+|%[pq])$"));
    return isLevelPiece(piece) || channelsAtLevel.match(piece).hasMatch();
}

// The playback words that act on the running show at once.
bool isLivePiece(const QString &piece)
{
    static const char *const words[] = {"GO", "BACK", "STOP", "HOLD", "PANIC", "QuickGO", "QuickBACK"};
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return piece == QLatin1String(w); });
}

// The command text a message carries, for the addresses that carry one.
std::optional<QString> commandsOf(const QZOSCMessage &message)
{
    const QString first = message.firstAddressPart();
    const int parts = message.addressCount();
    if (is(first, OSCAddress::Commands, 0)) {
        if (parts == oscAddressPartCount(OSCAddress::Commands))
            return message.lastAddressPart();
        if (message.argumentIsStringAtIndex(0))
            return message.stringAtIndex(0);
        return std::nullopt;
    }
    if (parts == oscAddressPartCount(OSCAddress::CommandsOnOne) && is(first, OSCAddress::CommandsOnOne, 0))
        return message.lastAddressPart();
    if (parts == oscAddressPartCount(OSCAddress::TouchCommandButton) && is(first, OSCAddress::TouchCommandButton, 0)
        && is(message.addressPartAt(2), OSCAddress::TouchCommandButton, 2))
        return message.lastAddressPart();
    return std::nullopt;
}

constexpr std::size_t kKinds = 4;

// The least a message is taken to cost, in microseconds: a second's backlog
// of the cheapest messages is still a bounded number of them.
constexpr double kLeastCost = 20;

std::size_t slot(QZOSCInbox::Kind kind)
{
    return std::size_t(kind);
}

} // namespace

struct QZOSCInbox::State
{
    struct Entry
    {
        QZOSCMessage message;
        QString key; // the address, for a level message
        Kind kind = Kind::Other;
        bool dropped = false;
    };

    explicit State(Deliver d) : deliver(std::move(d)) {}

    const Deliver deliver;
    mutable std::mutex lock;
    // Messages in the order they came (GOs among them while the backlog is short).
    std::deque<Entry> queue;
    // Number of the queue's front entry; entries are numbered as they come.
    quint64 frontNumber = 0;
    // Level messages queued since the last other one: address to entry number.
    QHash<QString, quint64> levels;
    // The newest queued entry of each level or repeatable key.
    QHash<QString, quint64> latest;
    // Numbers of queued entries that a newer one of the same key stands for,
    // in the order they were overtaken (some may have gone).
    std::deque<quint64> superseded;
    // GOs and the like that came behind a longer backlog: taken in turns
    // with the queue.
    std::deque<QZOSCMessage> live;
    // The last message delivered came from the live lane.
    bool liveServedLast = false;
    // Undropped entries of each kind in the queue.
    std::array<qint64, kKinds> waiting{};
    // Measured main-thread cost of one message of each kind, in microseconds.
    std::array<double, kKinds> cost{200, 50, 200, 200};
    bool posted = false;
    bool cancelled = false;
    Counts counts;

    // The work waiting in the queue; the live lane has a bound of its own.
    double queueMicroseconds() const
    {
        double total = 0;
        for (std::size_t k = 0; k < kKinds; ++k)
            total += double(waiting[k]) * cost[k];
        return total;
    }
    double backlogMicroseconds() const
    {
        return queueMicroseconds() + double(live.size()) * cost[slot(Kind::Live)];
    }
    // Drops the longest overtaken entry still queued; false when none is:
    // a value no newer one stands for is never dropped.
    bool dropSuperseded()
    {
        while (!superseded.empty()) {
            const quint64 number = superseded.front();
            superseded.pop_front();
            if (number < frontNumber)
                continue;
            Entry &entry = queue[std::size_t(number - frontNumber)];
            if (entry.dropped)
                continue;
            entry.dropped = true;
            entry.message = QZOSCMessage();
            --waiting[slot(entry.kind)];
            ++counts.dropped;
            return true;
        }
        return false;
    }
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
    // A value that is no number is refused when it is read: it must not
    // stand for a valid one queued before it.
    if (message.argumentCount() < 1 || !message.argumentIsNumberAtIndex(0) || !std::isfinite(message.floatAtIndex(0)))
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

QZOSCInbox::Kind QZOSCInbox::kindOfMessage(const QZOSCMessage &message)
{
    const QString first = message.firstAddressPart();
    const int parts = message.addressCount();
    static constexpr OSCAddress liveAddresses[] = {OSCAddress::ShowGo, OSCAddress::ShowStop, OSCAddress::ShowPause,
                                                   OSCAddress::ShowTogglePause, OSCAddress::ShowPanic};
    if (std::any_of(std::begin(liveAddresses), std::end(liveAddresses), [&](OSCAddress a) { return is(first, a, 0); }))
        return Kind::Live;
    if (parts == oscAddressPartCount(OSCAddress::ShowCueStart) && is(first, OSCAddress::ShowCueStart, 0)) {
        const QString what = message.lastAddressPart();
        if (is(what, OSCAddress::ShowCueStart, 2) || is(what, OSCAddress::ShowCuePause, 2)
            || is(what, OSCAddress::ShowCueStop, 2))
            return Kind::Live;
    }
    if (isLevelMessage(message))
        return Kind::Level;
    const std::optional<QString> commands = commandsOf(message);
    if (!commands)
        return Kind::Other;
    const QStringList pieces = commandPiecesOfString(*commands);
    if (std::all_of(pieces.begin(), pieces.end(), isLivePiece))
        return Kind::Live;
    if (std::all_of(pieces.begin(), pieces.end(), isRepeatablePiece))
        return Kind::Repeatable;
    return Kind::Other;
}

void QZOSCInbox::push(const QZOSCMessage &message)
{
    const Kind kind = kindOfMessage(message);
    const QString key = kind == Kind::Level        ? message.addressPatternString()
                        : kind == Kind::Repeatable ? message.addressPatternString() + u'\n' + *commandsOf(message)
                                                   : QString();
    bool post = false;
    quint64 refused = 0;
    quint64 dropped = 0;
    {
        std::lock_guard guard(m_state->lock);
        State &s = *m_state;
        ++s.counts.received;
        if (s.cancelled) {
            ++s.counts.refused;
            return;
        }
        if (kind == Kind::Level) {
            const auto found = s.levels.constFind(key);
            if (found != s.levels.cend() && *found >= s.frontNumber) {
                State::Entry &entry = s.queue[std::size_t(*found - s.frontNumber)];
                if (!entry.dropped) {
                    entry.message = message;
                    ++s.counts.merged;
                    return;
                }
            }
        }
        const quint64 droppedBefore = s.counts.dropped;
        bool queued = true;
        if (kind == Kind::Live) {
            // Behind a short backlog a GO keeps its place (after a "q5", say);
            // behind a longer one it goes ahead.
            if (s.live.empty()
                && s.backlogMicroseconds() < double(std::chrono::microseconds(kInOrderBacklog).count())) {
                s.levels.clear(); // a later level must not pass it
                s.queue.push_back({message, QString(), kind, false});
                ++s.waiting[slot(kind)];
            } else if (s.live.size() < std::size_t(kMaxLiveQueued)) {
                s.live.push_back(message);
                ++s.counts.overtook;
            } else {
                queued = false;
            }
        } else {
            // Commands leave a share of the budget to levels, so that a
            // level sent once finds room however many commands come.
            double budget = double(std::chrono::microseconds(kBacklogBudget).count());
            if (kind != Kind::Level)
                budget *= kCommandShare;
            const double own = s.cost[slot(kind)];
            while (s.queueMicroseconds() + own > budget && s.dropSuperseded()) {
            }
            if (s.queueMicroseconds() + own > budget) {
                queued = false;
            } else {
                const quint64 number = s.frontNumber + s.queue.size();
                if (kind == Kind::Level)
                    s.levels.insert(key, number);
                else
                    s.levels.clear(); // a later level must not pass this one
                if (!key.isNull()) {
                    // The entry before, for the same key, may now go for this one.
                    if (const auto older = s.latest.constFind(key); older != s.latest.cend() && *older >= s.frontNumber)
                        s.superseded.push_back(*older);
                    s.latest.insert(key, number);
                }
                s.queue.push_back({message, key, kind, false});
                ++s.waiting[slot(kind)];
            }
        }
        if (!queued)
            refused = ++s.counts.refused;
        // Logged when the count reaches a power of two.
        if (s.counts.dropped != droppedBefore && std::bit_floor(s.counts.dropped) > droppedBefore)
            dropped = s.counts.dropped;
        if (queued)
            post = !std::exchange(s.posted, true);
    }
    if (refused && (refused & (refused - 1)) == 0)
        CTLog::log(QStringLiteral("OSC in: %1 messages refused so far, the main thread being over %2 ms behind")
                       .arg(refused)
                       .arg(kBacklogBudget.count()));
    if (dropped)
        CTLog::log(QStringLiteral("OSC in: %1 messages dropped so far for newer ones of the same address, the main "
                                  "thread being over %2 ms behind")
                       .arg(dropped)
                       .arg(kBacklogBudget.count()));
    if (post)
        postToMainThread([state = m_state] { drain(state); });
}

bool QZOSCInbox::deliverFor(const std::shared_ptr<State> &state, std::chrono::microseconds budget)
{
    const auto end = Clock::now() + budget;
    for (;;) {
        QZOSCMessage message;
        Kind kind = Kind::Live;
        {
            std::lock_guard guard(state->lock);
            if (Clock::now() >= end && (!state->live.empty() || !state->queue.empty()))
                return true;
            // The live lane and the queue take turns: a GO waits for one
            // queued message at most, and a stream of GOs never holds the
            // levels back.
            const bool queueWaits = std::any_of(state->waiting.begin(), state->waiting.end(),
                                                [](qint64 n) { return n > 0; });
            if (!state->live.empty() && !(state->liveServedLast && queueWaits)) {
                message = std::move(state->live.front());
                state->live.pop_front();
                state->liveServedLast = true;
            } else {
                state->liveServedLast = false;
                // Dropped entries are skipped.
                bool found = false;
                while (!found && !state->queue.empty()) {
                    State::Entry entry = std::move(state->queue.front());
                    state->queue.pop_front();
                    if (!entry.key.isNull()) {
                        for (QHash<QString, quint64> *index : {&state->levels, &state->latest}) {
                            const auto at = index->find(entry.key);
                            if (at != index->end() && *at == state->frontNumber)
                                index->erase(at);
                        }
                    }
                    ++state->frontNumber;
                    while (!state->superseded.empty() && state->superseded.front() < state->frontNumber)
                        state->superseded.pop_front();
                    if (entry.dropped)
                        continue;
                    --state->waiting[slot(entry.kind)];
                    kind = entry.kind;
                    message = std::move(entry.message);
                    found = true;
                }
                if (!found) {
                    state->posted = false;
                    return false;
                }
            }
            ++state->counts.delivered;
        }
        const auto started = Clock::now();
        state->deliver(message);
        // One message held up by a question or a nested event loop says
        // little of what the next one costs.
        const double took =
            std::min(50000.0, std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        std::lock_guard guard(state->lock);
        double &cost = state->cost[slot(kind)];
        cost = std::max(kLeastCost, cost + (took - cost) / 8);
    }
}

void QZOSCInbox::drain(const std::shared_ptr<State> &state)
{
    // The turn's messages are one undo step, closed when the turn ends (as
    // for every closure posted to the main thread; a drain that goes on in a
    // later turn comes from Qt's own queue).
    const CTUndoManager::EventPass pass;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // No event loop to go back to.
        while (deliverFor(state, kDrainBudget)) {
        }
        return;
    }
    if (!deliverFor(state, kDrainBudget))
        return;
    // The rest waits for the next turn of the event loop, behind what the
    // other doors have sent meanwhile. The call goes through Qt's own queue
    // (from the main thread to itself): closures posted through
    // postToMainThread run in one go, which would give the loop no turn.
    QMetaObject::invokeMethod(app, [state] { drain(state); }, Qt::QueuedConnection);
}

void QZOSCInbox::cancel()
{
    std::deque<State::Entry> dropped;
    std::deque<QZOSCMessage> live;
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = true;
    m_state->frontNumber += m_state->queue.size();
    dropped.swap(m_state->queue);
    live.swap(m_state->live);
    m_state->levels.clear();
    m_state->latest.clear();
    m_state->superseded.clear();
    m_state->waiting.fill(0);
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
    qint64 total = qint64(m_state->live.size());
    for (qint64 n : m_state->waiting)
        total += n;
    return int(total);
}

std::chrono::microseconds QZOSCInbox::backlog() const
{
    std::lock_guard guard(m_state->lock);
    return std::chrono::microseconds(qint64(m_state->backlogMicroseconds()));
}

} // namespace tessaline
