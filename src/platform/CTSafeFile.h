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

// As writeFileSafely, to the file at these bytes (a name Qt cannot say, such
// as one reached through a link at open): a new file of a plain name in the
// same folder replaces it in one rename. A failure names the file by its
// bytes as text (the undecodable ones as U+FFFD), in its own folder.
bool writeLocalFileSafely(const QByteArray &localPath, const QByteArray &bytes, CTError *error = nullptr,
                          const std::function<void(QSaveFile &)> &beforeCommit = {});

// As writeFileSafely, but the new file takes the old one's place before its
// bytes are flushed to the disk: a process killed a moment later leaves the
// new file (the system holds it), however slow the disk is. syncFileToDisk
// then flushes it, for a power cut; until then a power cut leaves the old
// file or the new one where a rename over an existing file waits for its
// bytes (ext4, btrfs), and may leave it empty elsewhere.
bool writeFileShownFirst(const QString &path, const QByteArray &bytes, CTError *error = nullptr);
// Flushes the file and its folder to the disk: empty, or the system's reason
// for the failure. A file gone meanwhile has nothing left to flush.
QString syncFileToDisk(const QString &path);

// The error domain of file and document failures; the code of a type that cannot
// be read or written, or data that does not parse.
inline constexpr const char *kCTDocumentErrorDomain = "CTDocumentErrorDomain";
inline constexpr qint64 kCTDocumentErrorParam = -4;

} // namespace tessaline
