#pragma once

#include <QByteArray>
#include <QString>

namespace tessaline {

// Decoding of cue-text files from other consoles. UTF-8 first (a text that is
// UTF-8 but for a few damaged bytes loses only those); a file with no UTF-8
// at all comes from a Windows or Linux console and is read as Windows-1252,
// a superset of Latin-1 that maps every byte. A fallback is a read note.
// Stateless; any thread.

// The note logged when a file was not (wholly) UTF-8.
inline constexpr char kNotUtf8Note[] = "ASCII is not UTF-8, used Windows-1252";

// The text of the bytes; *utf8 (when given) tells whether they were UTF-8.
QString asciiTextWithData(const QByteArray &data, bool *utf8 = nullptr);
// Windows-1252 bytes as text.
QString stringWithWindows1252Data(const QByteArray &data);

} // namespace tessaline
