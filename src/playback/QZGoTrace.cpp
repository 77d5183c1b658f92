#include "playback/QZGoTrace.h"

namespace tessaline {

Q_LOGGING_CATEGORY(lcGo, "tessaline.go", QtInfoMsg)

const QLoggingCategory &QZGoTrace::category()
{
    return lcGo();
}

void QZGoTrace::answered(const QString &door, const QString &answer, quint64 generation, double now)
{
    // A pass may have sent the last GO before the main thread heard of it:
    // its line comes first, before this GO takes over the awaited one.
    reportWritten();
    ++m_count;
    qCDebug(lcGo).noquote() << QStringLiteral("GO %1 from %2: %3").arg(m_count).arg(door, answer);
    if (generation == 0)
        return;
    m_awaitedGo = m_count;
    m_answeredAt = now;
    m_writtenPass.store(0);
    m_awaited.store(generation);
}

bool QZGoTrace::levelsWritten(quint64 generation, quint64 pass, double now)
{
    quint64 awaited = m_awaited.load();
    if (awaited == 0 || generation < awaited)
        return false;
    // Only the first pass that writes it claims the GO.
    if (!m_awaited.compare_exchange_strong(awaited, 0))
        return false;
    m_writtenAt.store(now);
    m_writtenPass.store(pass);
    return true;
}

void QZGoTrace::reportWritten()
{
    const quint64 pass = m_writtenPass.exchange(0);
    if (pass == 0)
        return;
    qCDebug(lcGo).noquote() << QStringLiteral("GO %1 first sent in output pass %2, %3 s after its answer")
                                   .arg(m_awaitedGo)
                                   .arg(pass)
                                   .arg(m_writtenAt.load() - m_answeredAt, 0, 'f', 3);
}

} // namespace tessaline
