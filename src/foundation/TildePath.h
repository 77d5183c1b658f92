#pragma once

#include <QString>

namespace tessaline {

// "~" and "~/…" become the user's home folder, "~name/…" that user's home;
// any other path (and an unknown user) comes back unchanged. Any thread.
QString stringByExpandingTildeInPath(const QString &path);

} // namespace tessaline
