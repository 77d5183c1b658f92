/*
 * Keeps one bit per failure source, so that a broken send is logged once and not at each attempt.
 * A failing send goes through record, which stores its error and address and marks it pending;
 * report later takes the pending bits, turns them into flags and logs them, and success clears the
 * flags so that the next failure counts as new.
 */
#include "dmx/QZDMXSendFailures.h"

#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"
#include "platform/UdpSocket.h"

#include <cerrno>
#include <cstring>

namespace tessaline {

bool QZDMXSendFailures::record(int bit, int error, quint32 address)
{
    const quint64 mask = quint64(1) << bit;
    if (m_flags.load() & mask)
        return false;
    m_errno[size_t(bit)] = error;
    m_address[size_t(bit)] = address;
    // Set last, so that report finds the error and address once it sees the bit.
    m_pending.fetch_or(mask);
    return true;
}

void QZDMXSendFailures::success(int page)
{
    const quint64 mask = (quint64(1) << page) | (quint64(1) << kNoPageFailureBit);
    if (m_flags.load() & mask)
        m_flags.fetch_and(~mask);
}

void QZDMXSendFailures::report(bool suspended)
{
    const quint64 pending = m_pending.exchange(0);
    // While suspended the taken bits are dropped without setting their flags, so a failure that
    // persists is recorded again.
    if (!pending || suspended)
        return;
    bool reported = false;
    for (int bit = 0; bit <= kNoPageFailureBit; ++bit) {
        const quint64 mask = quint64(1) << bit;
        if (!(pending & mask) || (m_flags.fetch_or(mask) & mask))
            continue;
        const int error = m_errno[size_t(bit)];
        if (error == 0) {
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet send failure."), StatusLevelLogLine);
        } else {
            const QByteArray to = UdpSocket::ipv4String(m_address[size_t(bit)]).toLatin1();
            const QString message = error == EBADF
                ? stringWithFormat("sending to: %s, connection not valid.", to.constData())
                : stringWithFormat("sending to: %s error: %s", to.constData(), std::strerror(error));
            CTLog::reportStatusLevel(QStringLiteral("DMX Ethernet send failure: %1").arg(message),
                                     bit == kNoPageFailureBit ? StatusLevelProgressFailure : StatusLevelInformUserError);
        }
        reported = true;
    }
    if (reported)
        CTLog::alertUserIfNeeded();
}

} // namespace tessaline
