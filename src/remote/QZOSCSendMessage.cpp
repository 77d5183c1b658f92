/*
 * Builds the wire bytes of one OSC message in the object's own buffer. Each form writes the padded
 * address first, then a Writer carries on from there with the type tags and the argument bytes,
 * everything aligned to four. m_length is set only once all of it has fitted, so a length of 0
 * means there is nothing to send. A finished message can then be wrapped in a SLIP frame for a
 * byte stream, which gives a new object.
 */
#include "remote/QZOSCSendMessage.h"

#include "foundation/CTLog.h"
#include "remote/QZOSCMessage.h"

#include <cstring>

namespace tessaline {

namespace {
// C0 marks both ends of a frame. Inside the data C0 is sent as DB DC and DB as DB DD, so a bare C0
// cannot be mistaken for content.
constexpr std::uint8_t kSlipEnd = 0xC0;
constexpr std::uint8_t kSlipEsc = 0xDB;
constexpr std::uint8_t kSlipEscEnd = 0xDC;
constexpr std::uint8_t kSlipEscEsc = 0xDD;
// The type tag of each QZOSCArgument::Type, in the enum's order; any other
// type is sent as nil ('N').
constexpr char kTypeTags[] = "ifdtsbTFI";
} // namespace

// Appends to the message buffer, refusing anything past the message capacity.
class QZOSCSendMessage::Writer
{
public:
    // "at" must be a multiple of four, as the address writers leave it, because pad() aligns to
    // the start of the buffer.
    Writer(std::uint8_t *bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_at; }

    void byte(std::uint8_t b)
    {
        if (!room(1))
            return;
        m_bytes[m_at++] = b;
    }
    void pad()
    {
        // Without the m_ok test a refused byte would leave m_at unchanged and the loop would never
        // end.
        while (m_ok && m_at % 4)
            byte(0);
    }
    // The text in UTF-8 (as a receiver reads it), a zero byte, padding.
    void text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The extra one is the ending zero: "abc" takes 4 bytes, "abcd" takes 5 and is padded to
        // 8.
        if (!room(std::size_t(utf8.size()) + 1))
            return;
        std::memcpy(m_bytes + m_at, utf8.constData(), std::size_t(utf8.size()));
        m_at += std::size_t(utf8.size());
        byte(0);
        pad();
    }
    void int32(qint32 v)
    {
        if (room(4)) {
            addIntToBytes(v, m_bytes + m_at);
            m_at += 4;
        }
    }
    void float32(float v)
    {
        if (room(4)) {
            addFloatToBytes(v, m_bytes + m_at);
            m_at += 4;
        }
    }
    void double64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        // High word first, the order in which QZOSCPacketDecoder::decodeDouble puts the halves
        // together.
        int32(qint32(quint32(bits >> 32)));
        int32(qint32(quint32(bits)));
    }
    void blob(const QByteArray &data)
    {
        // The size counts the data without its padding: 5 bytes are announced as 5 and take 4 + 5
        // + 3 = 12 in all.
        int32(qint32(data.size()));
        if (!room(std::size_t(data.size())))
            return;
        std::memcpy(m_bytes + m_at, data.constData(), std::size_t(data.size()));
        m_at += std::size_t(data.size());
        pad();
    }

private:
    bool room(std::size_t n)
    {
        // Once refused, m_ok stays false and every later write does nothing, so a form can chain
        // its writes and ask ok() once at the end. Subtracting, rather than adding n to m_at,
        // keeps a large n from wrapping around; it relies on m_at never passing the capacity.
        if (m_ok && n > kMessageCapacity - m_at)
            m_ok = false;
        return m_ok;
    }

    std::uint8_t *m_bytes;
    std::size_t m_at;
    bool m_ok = true;
};

bool QZOSCSendMessage::fail()
{
    // What is in the buffer may be half written; length 0 keeps it from being sent.
    m_length = 0;
    CTLog::log(QStringLiteral("osc send message too long"));
    return false;
}

std::size_t QZOSCSendMessage::setBytesWithAddressString(const QString &address)
{
    // The buffer is about to be overwritten, so the old length must not survive a failure.
    m_length = 0;
    // A quick refusal by character count. UTF-8 can need more bytes than that, so the Writer still
    // checks the real size.
    if (address.size() > 4092)
        return 0;
    Writer w(m_messagebytes.data(), 0);
    w.text(address);
    // A written text has at least its zero byte and padding, so even an empty address gives 4 and
    // 0 is free to mean failure.
    return w.ok() ? w.position() : 0;
}

std::size_t QZOSCSendMessage::setBytesWithAddressPattern(const QStringList &parts)
{
    m_length = 0;
    qsizetype total = 0;
    for (const QString &part : parts) {
        total += 1 + part.size();
        // Stops while counting, before a long list of parts is joined into one string.
        if (total > 4091)
            return 0;
    }
    QString text;
    text.reserve(total);
    for (const QString &part : parts) {
        // An empty part still gets its slash, unlike in QZOSCMessage::addressPatternString.
        text += QLatin1Char('/');
        text += part;
    }
    Writer w(m_messagebytes.data(), 0);
    w.text(text);
    return w.ok() ? w.position() : 0;
}

bool QZOSCSendMessage::setBytesWithAddressOnly(const QString &address)
{
    const std::size_t a = setBytesWithAddressString(address);
    if (a == 0)
        return fail();
    m_length = a;
    return true;
}

namespace {

// The tag word of a fixed form: "," and up to two tags, zero padded.
void tagWord(auto &w, char first, char second = 0)
{
    // Exactly four bytes with one tag or two, so the arguments that follow are aligned without a
    // pad() call.
    w.byte(',');
    w.byte(std::uint8_t(first));
    w.byte(std::uint8_t(second));
    w.byte(0);
}

} // namespace

// The shared course of the forms with known arguments: address, then whatever body writes, then
// the length. For "/a" with a float that is 4 + 4 + 4 = 12 bytes. If any step fails, the message
// is left empty.
template <typename Body>
bool QZOSCSendMessage::fixedForm(const QString &address, Body body)
{
    const std::size_t a = setBytesWithAddressString(address);
    if (a == 0)
        return fail();
    Writer w(m_messagebytes.data(), a);
    body(w);
    if (!w.ok())
        return fail();
    m_length = w.position();
    return true;
}

bool QZOSCSendMessage::setBytesWithAddressValue(const QString &address, float value)
{
    return fixedForm(address, [&](Writer &w) { tagWord(w, 'f'); w.float32(value); });
}

bool QZOSCSendMessage::setBytesWithAddressInteger(const QString &address, qint32 value)
{
    return fixedForm(address, [&](Writer &w) { tagWord(w, 'i'); w.int32(value); });
}

bool QZOSCSendMessage::setBytesWithAddressString(const QString &address, const QString &text)
{
    return fixedForm(address, [&](Writer &w) { tagWord(w, 's'); w.text(text); });
}

bool QZOSCSendMessage::setBytesWithAddressString1String2(const QString &address, const QString &first,
                                                         const QString &second)
{
    return fixedForm(address, [&](Writer &w) { tagWord(w, 's', 's'); w.text(first); w.text(second); });
}

bool QZOSCSendMessage::setBytesWithAddressData(const QString &address, const QByteArray &data)
{
    return fixedForm(address, [&](Writer &w) { tagWord(w, 'b'); w.blob(data); });
}


bool QZOSCSendMessage::setBytesWithOSCMessage(const QZOSCMessage &message)
{
    const std::size_t a = setBytesWithAddressPattern(message.addressPattern());
    if (a == 0)
        return fail();
    Writer w(m_messagebytes.data(), a);
    w.byte(',');
    // The order of kTypeTags matters here: the type is used directly as an index, and the test
    // against NullType keeps it inside the table.
    for (const QZOSCArgument &arg : message.arguments())
        w.byte(std::uint8_t(arg.type() < QZOSCArgument::NullType ? kTypeTags[arg.type()] : 'N'));
    // The zero is written before padding, so there is always one: ",f" fills 4 bytes, ",fff" fills
    // 8.
    w.byte(0);
    w.pad();
    // The same order as the tags, since a receiver pairs them by position. Types without a branch
    // here, such as true, false and nil, consist of their tag alone.
    for (const QZOSCArgument &arg : message.arguments()) {
        if (arg.isStringType())
            w.text(arg.sv());
        else if (arg.isFloatType())
            w.float32(arg.floatValue());
        else if (arg.isIntType())
            w.int32(qint32(arg.integerValue()));
        else if (arg.isBlobType())
            w.blob(arg.bv());
        else if (arg.isDoubleType() || arg.isTimestampType())
            w.double64(arg.dv());
    }
    if (!w.ok())
        return fail();
    m_length = w.position();
    return true;
}

// Writes one byte, or two when escaped, and returns the index after them for the next call. The
// index is not checked, so the buffer needs room for 2 * length + 2 bytes when a whole message is
// framed.
std::size_t QZOSCSendMessage::addByteToMessageAtIndexSlipEscape(std::uint8_t byte, std::size_t index,
                                                                bool slipEscape)
{
    if (slipEscape && (byte == kSlipEnd || byte == kSlipEsc)) {
        m_messagebytes[index++] = kSlipEsc;
        byte = byte == kSlipEnd ? kSlipEscEnd : kSlipEscEsc;
    }
    m_messagebytes[index++] = byte;
    return index;
}

// Big-endian, the inverse of QZOSCPacketDecoder::decodeInt: 258 becomes 00 00 01 02.
void QZOSCSendMessage::addIntToBytes(qint32 value, std::uint8_t *bytes)
{
    const quint32 v = quint32(value);
    bytes[0] = std::uint8_t(v >> 24);
    bytes[1] = std::uint8_t(v >> 16);
    bytes[2] = std::uint8_t(v >> 8);
    bytes[3] = std::uint8_t(v);
}

void QZOSCSendMessage::addFloatToBytes(float value, std::uint8_t *bytes)
{
    qint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    addIntToBytes(bits, bytes);
}

QByteArray QZOSCSendMessage::toByteArray() const
{
    // Copies the bytes, so the result outlives this object and later changes to it.
    return QByteArray(reinterpret_cast<const char *>(m_messagebytes.data()), qsizetype(m_length));
}

// The result of the setter is dropped here and in the factories below; a caller sees failure as
// length 0.
QZOSCSendMessage QZOSCSendMessage::messageWithValue(const QString &address, float value)
{
    QZOSCSendMessage m;
    m.setBytesWithAddressValue(address, value);
    return m;
}

QZOSCSendMessage QZOSCSendMessage::messageWithInteger(const QString &address, qint32 value)
{
    QZOSCSendMessage m;
    m.setBytesWithAddressInteger(address, value);
    return m;
}

QZOSCSendMessage QZOSCSendMessage::messageWithString(const QString &address, const QString &text)
{
    QZOSCSendMessage m;
    m.setBytesWithAddressString(address, text);
    return m;
}

QZOSCSendMessage QZOSCSendMessage::messageWithString1String2(const QString &address, const QString &first,
                                                             const QString &second)
{
    QZOSCSendMessage m;
    m.setBytesWithAddressString1String2(address, first, second);
    return m;
}

QZOSCSendMessage QZOSCSendMessage::messageWithData(const QString &address, const QByteArray &data)
{
    QZOSCSendMessage m;
    m.setBytesWithAddressData(address, data);
    return m;
}

QZOSCSendMessage QZOSCSendMessage::messageWith(const QZOSCMessage &message)
{
    QZOSCSendMessage m;
    m.setBytesWithOSCMessage(message);
    return m;
}

// END, the escaped bytes, END: the frame the TCP reader expects. An empty
// message gives an empty frame (length 0), never a lone pair of ENDs.
QZOSCSendMessage QZOSCSendMessage::messageWithSlipEncodedMessage(const QZOSCSendMessage &message)
{
    QZOSCSendMessage m;
    if (message.length() == 0)
        return m;
    // The two frame marks are written unescaped, the content escaped: C0 01 becomes C0 DB DC 01
    // C0, with length 5.
    std::size_t i = m.addByteToMessageAtIndexSlipEscape(kSlipEnd, 0, false);
    for (std::size_t k = 0; k < message.length(); ++k)
        i = m.addByteToMessageAtIndexSlipEscape(message.bytes()[k], i, true);
    m.m_length = m.addByteToMessageAtIndexSlipEscape(kSlipEnd, i, false);
    return m;
}

} // namespace tessaline
