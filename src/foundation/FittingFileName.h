#pragma once

#include <QString>

namespace tessaline {

// The longest name a file in the folder may have, in bytes (the file
// system's own limit where it tells one, 255 where it does not).
qsizetype longestFileNameInFolder(const QString &folder);

// stem + ending as one file name that fits the folder: when the whole is
// longer (in the bytes the name is stored as) than the folder allows, the
// stem is cut short at a character boundary, so the ending (the key or the
// date that tells names apart, and the suffix) always stays whole. A stem
// cut to nothing leaves the ending alone.
QString fittingFileName(const QString &folder, const QString &stem, const QString &ending);
// The same against a given limit in bytes.
QString fittingFileName(qsizetype maxBytes, const QString &stem, const QString &ending);

} // namespace tessaline
