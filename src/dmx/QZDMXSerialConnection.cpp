/*
 * Carries a widget's bytes over a serial device file with non-blocking calls. openConnection puts
 * the terminal into raw mode and keeps the descriptor; an m_fd of -1 means closed. Writes wait for
 * room up to a deadline, while reads return at once with what is there; both only report a
 * failure, and closing the descriptor is left to the caller.
 */
#include "dmx/QZDMXSerialConnection.h"

#include "foundation/CTLog.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tessaline {

QZDMXSerialConnection::QZDMXSerialConnection(QString path) : m_path(std::move(path)) {}

QZDMXSerialConnection::~QZDMXSerialConnection()
{
    closeConnection();
}

QString QZDMXSerialConnection::connection() const
{
    return QFileInfo(m_path).fileName();
}

bool QZDMXSerialConnection::setRawMode(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem lines, so a missing carrier does not count as a hang-up; CREAD lets
    // input in.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // With the descriptor non-blocking, no input reads as EAGAIN and a read
    // of 0 bytes means the device hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // The widgets talk over USB; the rate only matters to serial adapters,
    // which take the common 115200.
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool QZDMXSerialConnection::openConnection()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = m_path.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!::isatty(fd) || !setRawMode(fd)) {
        CTLog::log(QStringLiteral("Could not open, not a serial device"));
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    return true;
}

void QZDMXSerialConnection::closeConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool QZDMXSerialConnection::writeBytes(std::span<const quint8> bytes)
{
    if (m_fd < 0)
        return false;
    // One deadline covers the whole buffer: if the first part is taken after 60 ms, the rest has
    // 40 ms left to wait for room.
    const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd{m_fd, POLLOUT, 0};
        // An interrupted poll leaves revents at 0, so the loop tries the write again with the time
        // left.
        if (::poll(&pfd, 1, int(left.count())) < 0 && errno != EINTR)
            return false;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

// Returns the byte count, 0 when nothing has arrived and -1 when the device is closed or gone; an
// empty buffer would look like a hang-up.
qint64 QZDMXSerialConnection::readBytes(std::span<quint8> buffer)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return 0;
        // End of file or an error: the device went away (a closed pty says EIO).
        return -1;
    }
}

void QZDMXSerialConnection::flushConnection()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

} // namespace tessaline
