#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>

namespace tessaline {

class KeyedArchiver;
class KeyedUnarchiver;

// A 16-byte universally unique identifier with its text and byte forms and
// keyed coding (the 16 bytes under "uidata"). An immutable value after
// construction; any thread may read it.
class CTUUID
{
public:
    static constexpr const char *kUUIDDataKey = "uidata";
    static constexpr int kByteCount = 16;

    CTUUID();                                    // a new random UUID
    explicit CTUUID(const QString &text);        // the nil UUID when the text is not a UUID
    explicit CTUUID(const unsigned char *bytes); // the 16 bytes in order
    explicit CTUUID(const KeyedUnarchiver &coder);

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(KeyedArchiver &coder) const;

    static std::shared_ptr<CTUUID> ctuuid();
    // nullptr when the text is not in the 8-4-4-4-12 hexadecimal form.
    static std::shared_ptr<CTUUID> ctuuidWithString(const QString &text);
    static std::shared_ptr<CTUUID> ctuuidWithBytes(const unsigned char *bytes);
    static QString generateUUIDString();

    QUuid uuidref() const { return m_uuid; }
    QString stringValue() const;
    QByteArray data() const;
    bool isEqualToCTUUID(const CTUUID &other) const { return m_uuid == other.m_uuid; }
    bool operator==(const CTUUID &other) const { return isEqualToCTUUID(other); }

private:
    QUuid m_uuid;
};

} // namespace tessaline
