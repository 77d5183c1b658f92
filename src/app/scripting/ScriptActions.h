#pragma once

#include <QString>

// The application's ways to start a script by hand. Main thread.
namespace tessaline {

inline constexpr const char *kLiveWindowScriptKey = "live_window_script";

// A Scripts menu item: the script of that title, remembered as the last script.
void runScript(const QString &title);
// The "Run …" item: the file at "last_script_path".
void runLastScript();
// The live window's script key: the script titled in "live_window_script".
void runLiveWindowScript();

} // namespace tessaline
