#pragma once

#include "platform/CTError.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QSaveFile;

namespace tessaline {

// Writes a whole file through QSaveFile: the old file stays byte for byte as
// it was unless every byte reached the disk and the rename succeeded. No direct
// write fallback. On failure the error (when asked for) names the file by its
// path and gives the system's reason ("No space left on device"), and false
// comes back. beforeCommit, when given, runs after the bytes are
// written and before the commit (it may cancel the write).
// Any thread; one call per file at a time.
bool writeFileSafely(const QString &path, const QByteArray &bytes, CTError *error = nullptr,
                     const std::function<void(QSaveFile &)> &beforeCommit = {});

// The error domain of file and document failures; the code of a type that cannot
// be read or written, or data that does not parse.
inline constexpr const char *kCTDocumentErrorDomain = "CTDocumentErrorDomain";
inline constexpr qint64 kCTDocumentErrorParam = -4;

} // namespace tessaline
