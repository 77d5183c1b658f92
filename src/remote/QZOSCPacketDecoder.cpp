/*
 * Walks a received packet and turns it into QZOSCMessage objects for the delegate. packetReceived
 * calls processMessageAt until the bytes are used up; a "#bundle" address sends that on to
 * processBundleAt, which calls processMessageAt again for each element, so nesting is plain
 * recursion. Both return the position to continue from, or -1, which stops the rest of the packet
 * at every level. Positions are offsets into m_bytes, a borrowed pointer that is set only while
 * packetReceived runs.
 */
#include "remote/QZOSCPacketDecoder.h"

#include "platform/CTNumberText.h"
#include "platform/UdpSocket.h"
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCMessage.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tessaline {

namespace {

// Answer of nextZeroLocation when there is no zero: past any real position.
constexpr qint64 kNoZero = qint64(QZOSCPacketDecoder::kBufferSize) + 10;

// Strings are UTF-8 (ASCII being a part of it); bytes that are not UTF-8
// are read one character each, as Latin-1, rather than lost.
QString oscText(const std::uint8_t *bytes, qint64 from, qint64 to)
{
    const QByteArrayView raw(reinterpret_cast<const char *>(bytes + from), qsizetype(to - from));
    // Stateless makes a UTF-8 sequence broken off at the end count as an error, instead of being
    // held back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so hasError() has to be asked
    // after this line.
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        return QString::fromLatin1(raw);
    return text;
}

// Positions inside a message are padded to multiples of four from its start.
qint64 roundDown(qint64 start, qint64 position)
{
    // Counted from the message's start, not the packet's: with start 20 and position 27 the
    // distance 7 rounds down to 4, giving 24.
    return start + ((position - start) & ~qint64(3));
}

} // namespace

// Big-endian: 00 00 01 02 gives 258. Needs four readable bytes, which callers check first. The
// bytes are widened to unsigned so that a first byte of 0x80 or more can be shifted without signed
// overflow.
qint32 QZOSCPacketDecoder::decodeInt(const std::uint8_t *b)
{
    const quint32 v = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return qint32(v);
}

float QZOSCPacketDecoder::decodeFloat(const std::uint8_t *b)
{
    const qint32 bits = decodeInt(b);
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double QZOSCPacketDecoder::decodeDouble(const std::uint8_t *b)
{
    // The low word must pass through quint32: a negative qint32 would be sign-extended and
    // overwrite the high half with ones.
    const quint64 bits = (quint64(quint32(decodeInt(b))) << 32) | quint32(decodeInt(b + 4));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void QZOSCPacketDecoder::packetReceived(const std::uint8_t *bytes, std::size_t length, bool cutShort)
{
    m_bytes = bytes;
    m_length = qint64(std::min(length, kBufferSize));
    m_cut = cutShort || length > kBufferSize;
    qint64 position = 0;
    while (position < m_length) {
        const qint64 next = processMessageAt(position, m_length - position);
        // Covers -1 as well as a position that did not advance, so the loop always ends.
        if (next <= position)
            break;
        position = next;
    }
    // The bytes belong to the caller and may be gone after the return.
    m_bytes = nullptr;
    m_length = 0;
    m_cut = false;
}

// Searches to the end of the packet, not of the message, so callers compare the result with their
// own end. kNoZero lies past any end and fails that same comparison.
qint64 QZOSCPacketDecoder::nextZeroLocation(qint64 position) const
{
    if (position < 0 || position >= m_length)
        return kNoZero;
    const void *zero = std::memchr(m_bytes + position, 0, std::size_t(m_length - position));
    return zero ? static_cast<const std::uint8_t *>(zero) - m_bytes : kNoZero;
}

void QZOSCPacketDecoder::report(const QString &text, int level) const
{
    if (m_delegate)
        m_delegate->oscInterfaceErrorLevel(text, level);
}

void QZOSCPacketDecoder::reportFormatError(const QString &text, qint64 messageEnd) const
{
    // Only a message that reaches the end of the cut packet can blame the cut; one that ends
    // earlier is malformed in itself.
    if (m_cut && messageEnd >= m_length)
        report(QStringLiteral("OSC message format error: the packet is longer than %1 bytes and its end is cut "
                              "off. (ignored)")
                   .arg(kBufferSize),
               2);
    else
        report(text, 2);
}

qint64 QZOSCPacketDecoder::processMessageAt(qint64 start, qint64 limit)
{
    const qint64 end = std::min(start + limit, m_length);
    const qint64 z = nextZeroLocation(start);
    // An address needs a tag word after it. "/a" alone fills 4 bytes with its zero at 2, and 6 >=
    // 4 refuses it; with an empty tag word it is 8 bytes long and passes.
    if (z + 4 >= end) {
        reportFormatError(QStringLiteral("OSC message format error: at least one argument expected. (ignored)"), end);
        return -1;
    }
    const QString address = oscText(m_bytes, start, z);
    if (!address.startsWith(QLatin1Char('/'))) {
        if (address == QLatin1String("#bundle"))
            return processBundleAt(start, end);
        // With diagnostics on, the details go out at level 0 along with a dump of the packet;
        // otherwise a plain warning is sent.
        if (m_print_diagnostics) {
            report(stringWithFormat("OSC Warning: address pattern null termination error starting at %lli => %s",
                                    static_cast<long long>(start), address.toUtf8().constData()),
                   0);
            printMessage();
        } else {
            report(QStringLiteral("OSC Warning: address pattern null termination error. (ignored)"), 2);
        }
        return -1;
    }

    // Padding counts bytes, not characters.
    const qint64 tags = start + ((z - start) / 4) * 4 + 4;
    const qint64 tagsEnd = nextZeroLocation(tags);
    const qint64 p = roundDown(start, tagsEnd);
    // For "/a" with one int, 12 bytes: tags is 4, tagsEnd 6, p 4 and left 4, so the arguments
    // start at 8. When no zero ends the tags, tagsEnd is kNoZero and left turns negative, so this
    // one test also proves that the tag word lies inside the message.
    const qint64 left = end - (p + 4);
    if (left < 0 || (left >= 1 && left <= 3)) {
        reportFormatError(QStringLiteral("OSC message format error. (ignored)"), end);
        return -1;
    }

    QZOSCMessage message(address);
    message.setSourceAddress(m_sender);
    message.setSourcePort(m_senderPort);
    qint64 t = tags;
    // The comma is optional: a tag word without it is read from its first byte.
    if (m_bytes[t] == ',')
        ++t;
    qint64 pos = p + 4;
    // Either flag ends the walk, and the arguments read so far are still delivered. They differ in
    // the return value: failed gives -1 and stops the packet, cut gives the position reached.
    bool failed = false;
    bool cut = false;
    // A fixed-width argument; a packet cut short ends the walk.
    const auto fixed = [&](qint64 width, auto decode) {
        if (pos + width > end) {
            cut = true;
            return;
        }
        message.addArgument(decode(m_bytes + pos));
        pos += width;
    };
    for (; t < tagsEnd && !failed && !cut; ++t) {
        const char tag = char(m_bytes[t]);
        switch (tag) {
        case 'T':
            message.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::TrueType));
            break;
        case 'F':
            message.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::FalseType));
            break;
        case 'I':
            message.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::ImpulseType));
            break;
        case 'N':
            message.addArgument(QZOSCArgument::argumentWithType(QZOSCArgument::NullType));
            break;
        case 'i':
            fixed(4, [](const std::uint8_t *b) { return QZOSCArgument::argumentWithInt(decodeInt(b)); });
            break;
        case 'f':
            fixed(4, [](const std::uint8_t *b) { return QZOSCArgument::argumentWithFloat(decodeFloat(b)); });
            break;
        case 'd':
            fixed(8, [](const std::uint8_t *b) { return QZOSCArgument::argumentWithDouble(decodeDouble(b)); });
            break;
        case 't':
            fixed(8, [](const std::uint8_t *b) { return QZOSCArgument::argumentWithTimestamp(decodeDouble(b)); });
            break;
        case 's': {
            const qint64 z3 = nextZeroLocation(pos);
            // Catches a missing zero as well as one that belongs to a later message.
            if (z3 >= end) {
                report(QStringLiteral("OSC string argument error"), 0);
                failed = true;
                break;
            }
            message.addArgument(QZOSCArgument::argumentWithString(oscText(m_bytes, pos, z3)));
            // A zero at offset 11 continues at 12, a zero at offset 12 at 16.
            pos = roundDown(start, z3) + 4;
            break;
        }
        case 'b': {
            if (pos + 4 > end) {
                cut = true;
                break;
            }
            const qint32 n = decodeInt(m_bytes + pos);
            // Only the size word is skipped and no argument is added, so the arguments after it
            // move down one index.
            if (n <= 0) {
                pos += 4;
                break;
            }
            // Compared in 64 bits against the bytes left, so a huge size cannot overflow.
            if (qint64(n) > end - pos - 4) {
                report(QStringLiteral("OSC blob size too large for buffer"), 0);
                failed = true;
                break;
            }
            message.addArgument(QZOSCArgument::argumentWithData(
                QByteArray(reinterpret_cast<const char *>(m_bytes + pos + 4), n)));
            // The size leaves out the padding: 5 bytes of data take 4 + 5 + 3 = 12.
            pos += 4 + n + ((n % 4) ? 4 - n % 4 : 0);
            break;
        }
        default:
            return -1; // an unsupported type drops the whole message
        }
    }

    if (m_print_diagnostics) {
        const QString text = message.addressPatternString();
        report(pos == p + 4 ? QStringLiteral("OSC Received (No Arguments)-> ") + text
                            : QStringLiteral("OSC Received-> ") + text,
               0);
    }
    ++m_messagesDecoded;
    if (m_delegate)
        m_delegate->oscMessageReceived(message);
    return failed ? -1 : pos;
}

// A bundle's time tag is ignored: its elements are delivered at once, in order.
// An element whose size is negative or runs past the bundle ends the bundle;
// the elements before it have been delivered.
qint64 QZOSCPacketDecoder::processBundleAt(qint64 start, qint64 end)
{
    // Skips "#bundle" with its zero (8 bytes) and the time tag (8 bytes). A bundle that ends right
    // there is valid and empty.
    qint64 pos = start + 16;
    if (pos > end) {
        report(QStringLiteral("OSC message format error. (ignored)"), 2);
        return -1;
    }
    while (pos < end) {
        // Fewer than four bytes cannot hold a size and are treated like a negative one.
        const qint32 size = pos + 4 <= end ? decodeInt(m_bytes + pos) : -1;
        if (size < 0 || qint64(size) > end - pos - 4) {
            // A negative size passes 0, which never reaches m_length, so it is not blamed on a cut
            // packet.
            reportFormatError(QStringLiteral("OSC bundle element size error. (ignored)"), size < 0 ? 0 : pos + 4 + size);
            return -1;
        }
        if (processMessageAt(pos + 4, size) < 0)
            return -1;
        // Moves by the declared size, wherever the element's own decoding stopped.
        pos += 4 + size;
    }
    return pos;
}

void QZOSCPacketDecoder::printMessage() const
{
    std::printf(" _____________ received message from %s\n", UdpSocket::ipv4String(m_sender).toLatin1().constData());
    for (qint64 i = 0; i < m_length; ++i) {
        // The signed char cast prints the same number on every platform: byte 200 shows as -56.
        const char c = char(m_bytes[i]);
        std::printf("%lli = %i  %c\n", static_cast<long long>(i), int(static_cast<signed char>(c)), c);
    }
    std::fflush(stdout);
}

} // namespace tessaline
