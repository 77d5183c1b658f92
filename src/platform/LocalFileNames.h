#pragma once

#include <QByteArray>
#include <QString>

namespace tessaline {

// File names as the file system holds them are bytes; Qt names files by
// text and stores it as UTF-8, so a name whose bytes are not UTF-8 (a file
// from an older system, a camera, an archive) cannot be named by Qt at all.
// Such a file is reached through a link of a UTF-8 name that leads to its
// bytes: reading follows the link, and writeFileSafely replaces the file
// the link leads to.
// Any thread.

// Whether Qt's text for these bytes names exactly them.
bool isNameableByQt(const QByteArray &localPath);

// A path Qt can open for the file at these bytes: their own text when it
// names them; otherwise a link in linkFolder (made when missing) named like
// the file, its undecodable bytes shown as U+FFFD, in a folder of its own
// per file. Falls back to the bytes' text (which then fails to open, with
// the system's reason) when the link cannot be made.
QString openableFilePath(const QByteArray &localPath, const QString &linkFolder);

// The bytes a path finally leads to through links (the path itself when it
// is no link); at most 40 links are followed.
QByteArray finalLinkTarget(const QByteArray &localPath);

// The longest name a file in the folder (its bytes) may have, in bytes: the
// file system's own limit where it tells one, 255 where it does not.
qsizetype longestLocalFileName(const QByteArray &localFolder);

// The bytes of the file a path reaches through links when Qt cannot name
// them; empty when the path is no link or Qt can name what it leads to.
QByteArray unnameableLinkTarget(const QString &path);

} // namespace tessaline
