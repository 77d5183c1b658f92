#pragma once

#include <QString>

// The live window's script key. Main thread.
namespace tessaline {

inline constexpr const char *kLiveWindowScriptKey = "live_window_script";

// The live window's script key: the script titled in "live_window_script".
void runLiveWindowScript();

} // namespace tessaline
