/*
 * Counts each log line in a table keyed by its kind and passes on those whose count is a power of
 * two. The one-argument log derives the key with kindOf and hands over to the two-argument one,
 * which decides under the mutex and writes after releasing it. The table outlives each call, so
 * every access to it has to hold that mutex.
 */
#include "foundation/CTRepeatedLog.h"

#include "foundation/CTLog.h"

#include <QHash>

#include <bit>
#include <mutex>

namespace tessaline {

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    quint64 count = 0;
    quint64 written = 0; // the count at the last line written
    Clock::time_point last;
};

std::mutex &runsLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, Run> &runs()
{
    static QHash<QString, Run> kinds;
    return kinds;
}

// Empty when the last line written already told the full count: a run of 4 gives nothing, a run of
// 5, last written at 4, reports 5.
QString unwritten(const QString &kind, const Run &run)
{
    if (run.count == run.written)
        return {};
    return QStringLiteral("%1 [%2 times in all in the run before]").arg(kind).arg(run.count);
}

} // namespace

void CTRepeatedLog::forgetRuns()
{
    std::lock_guard<std::mutex> guard(runsLock());
    runs().clear();
}

QString CTRepeatedLog::kindOf(const QString &text)
{
    QString kind;
    kind.reserve(text.size());
    bool inNumber = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool digit = c.isDigit();
        // A point belongs to the number only when a digit follows, so "1.5" becomes "#" while "Cue
        // 5." becomes "Cue #.".
        const bool pointInNumber = inNumber && c == u'.' && i + 1 < text.size() && text[i + 1].isDigit();
        if (digit || pointInNumber) {
            if (!inNumber)
                kind += u'#';
            inNumber = true;
        } else {
            inNumber = false;
            kind += c;
        }
    }
    return kind;
}

void CTRepeatedLog::log(const QString &text)
{
    log(kindOf(text), text);
}

void CTRepeatedLog::log(const QString &kind, const QString &text)
{
    QString before;
    QString line;
    {
        const std::lock_guard guard(runsLock());
        QHash<QString, Run> &all = runs();
        const Clock::time_point now = Clock::now();
        auto it = all.find(kind);
        if (it == all.end()) {
            if (all.size() >= kMaxKinds) {
                auto oldest = all.begin();
                for (auto k = all.begin(); k != all.end(); ++k)
                    if (k->last < oldest->last)
                        oldest = k;
                // Built before the erase, which destroys the key and counts it reads.
                before = unwritten(oldest.key(), *oldest);
                all.erase(oldest);
            }
            it = all.insert(kind, Run{});
        } else if (now - it->last > kQuiet) {
            before = unwritten(kind, *it);
            *it = Run{};
        }
        Run &run = *it;
        ++run.count;
        run.last = now;
        if (std::has_single_bit(run.count)) {
            run.written = run.count;
            line = run.count == 1 ? text : QStringLiteral("%1 [%2 times so far]").arg(text).arg(run.count);
        }
    }
    // Written with the lock released, so slow logging holds up no other thread here.
    if (!before.isEmpty())
        CTLog::log(before);
    if (!line.isEmpty())
        CTLog::log(line);
}

} // namespace tessaline
