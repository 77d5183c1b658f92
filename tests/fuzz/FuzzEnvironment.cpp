// Start-up shared by every fuzz target: log lines and parse reports, which go
// to standard output, are dropped so the fuzzer's own output stays readable,
// and the XDG folders point at a private folder removed at exit, so no input
// reads or writes the real user's preferences or logs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return 0;
    char folder[] = "/tmp/tessaline_fuzz_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 0;
    g_folder = folder;
    std::atexit(removeFolder);
    setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_folder + "/cache").c_str(), 1);
    return 0;
}
