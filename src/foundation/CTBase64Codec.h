#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaline {

// Base64 (RFC 4648 standard alphabet, "=" padding) with a line feed after every
// 76 output characters, so byte data can travel in XML text. Stateless; any thread.
class CTBase64Codec
{
public:
    static constexpr int kLineLength = 76;

    static QString encodeDataAsBase64(const QByteArray &data);
    // The bytes, or nullopt for empty text or a count of significant characters
    // that is not a multiple of four. Characters outside the alphabet are skipped.
    static std::optional<QByteArray> decodeBase64String(const QString &text);
};

} // namespace tessaline
