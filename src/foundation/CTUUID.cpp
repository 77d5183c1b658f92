/*
 * Makes 16-byte identifiers at random or from text, raw bytes or a keyed archive, and gives them
 * back as text or bytes. Text passes through parseUuid and bytes through uuidFromBytes, so
 * constructors and factories accept the same forms. They differ on bad input: for unusable text
 * the constructor yields the nil UUID, while the factories return nullptr for such text or a null
 * pointer.
 */
#include "foundation/CTUUID.h"

#include "platform/KeyedArchive.h"

namespace tessaline {

namespace {

QUuid uuidFromBytes(const unsigned char *bytes)
{
    // No length travels with the pointer, so the caller must see to it that 16 bytes can be read.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), CTUUID::kByteCount));
}

QUuid parseUuid(const QString &text)
{
    // Only the plain 8-4-4-4-12 form (braces are tolerated, as the platform does).
    const QString trimmed = text.trimmed();
    // 32 digits and 4 hyphens make 36 characters, and a pair of braces makes 38.
    if (trimmed.size() != 36 && trimmed.size() != 38)
        return QUuid();
    return QUuid::fromString(trimmed);
}

} // namespace

CTUUID::CTUUID()
    : m_uuid(QUuid::createUuid())
{
}

CTUUID::CTUUID(const QString &text)
    : m_uuid(parseUuid(text))
{
}

CTUUID::CTUUID(const unsigned char *bytes)
    : m_uuid(uuidFromBytes(bytes))
{
}

CTUUID::CTUUID(const KeyedUnarchiver &coder)
{
    const QString key = QString::fromLatin1(kUUIDDataKey);
    const QByteArray bytes = coder.decodeDataForKey(key);
    // Only the first 16 bytes count when more are stored.
    if (coder.containsValueForKey(key) && bytes.size() >= kByteCount)
        m_uuid = uuidFromBytes(reinterpret_cast<const unsigned char *>(bytes.constData()));
    else
        m_uuid = QUuid::createUuid(); // missing or short data: a fresh identity
}

void CTUUID::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeDataForKey(data(), QString::fromLatin1(kUUIDDataKey));
}

std::shared_ptr<CTUUID> CTUUID::ctuuid()
{
    return std::make_shared<CTUUID>();
}

std::shared_ptr<CTUUID> CTUUID::ctuuidWithString(const QString &text)
{
    const QUuid uuid = parseUuid(text);
    if (uuid.isNull()) {
        // The nil UUID itself is a valid text; anything else that parses to nil is not.
        static const QString kNilText = QStringLiteral("00000000-0000-0000-0000-000000000000");
        if (text.trimmed().remove(u'{').remove(u'}') != kNilText)
            return nullptr;
    }
    auto result = std::make_shared<CTUUID>();
    // Overwrites the random value drawn by the default constructor.
    result->m_uuid = uuid;
    return result;
}

std::shared_ptr<CTUUID> CTUUID::ctuuidWithBytes(const unsigned char *bytes)
{
    if (bytes == nullptr)
        return nullptr;
    return std::make_shared<CTUUID>(bytes);
}

QString CTUUID::generateUUIDString()
{
    return CTUUID().stringValue();
}

QString CTUUID::stringValue() const
{
    return m_uuid.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray CTUUID::data() const
{
    return m_uuid.toRfc4122();
}

} // namespace tessaline
