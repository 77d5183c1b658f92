#pragma once

#include <QString>

// The program's own resources (the registered defaults table, subindex list,
// standard colour files): share/tessaline beside the program's bin folder, in
// the build tree as when installed.
// Pure path arithmetic; any thread once the application object exists.
namespace tessaline {

QString resourceFolderPath();

} // namespace tessaline
