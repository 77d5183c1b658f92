#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// Decoding of request paths and form arguments. Each text is decoded exactly once: a "+" that a browser sent as
// "%2B" stays a plus sign.
// Any thread (pure functions).
namespace tessaline {

using QZHTTPArgs = QMap<QString, QString>;

// Percent escapes removed; nullopt when an escape is broken ("%G1", "%4")
// or the bytes are not UTF-8.
std::optional<QString> percentDecode(QByteArrayView text);
// "+" to a space, then percent escapes removed.
std::optional<QString> formDecode(QByteArrayView text);

// key=value&key=value: a piece without "=" is skipped, and so is a key whose
// escapes are broken; a value whose escapes are broken becomes empty; a later
// key replaces an earlier one.
QZHTTPArgs dictFromArgString(QByteArrayView text);

// The fields of a multipart/form-data body, each value whole; nullopt when
// the body does not hold the boundary.
std::optional<QZHTTPArgs> multipartFormArgs(QByteArrayView body, QByteArrayView boundary);

} // namespace tessaline
