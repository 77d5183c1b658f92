// The D2XX calls the widget connection makes, over one pretend "DMX USB PRO":
// what is written is kept, what the test pushes is there to read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Taken by each function below that touches the shared state, so a test can push or inspect bytes
// while another thread is inside a device call.
std::mutex g_lock;
bool g_present = true;
std::vector<unsigned char> g_sent;
std::vector<unsigned char> g_incoming;
// Counts down: with 2 set, the next two FT_Write calls fail and the third succeeds.
int g_failWrites = 0;
int g_opens = 0;
unsigned g_readTimeout = 0, g_writeTimeout = 0;
char g_device; // stands for the opened device

} // namespace

extern "C" {

std::uint32_t FT_OpenEx(void *arg, std::uint32_t flags, void **handle)
{
    std::lock_guard lock(g_lock);
    // In D2XX, flag 2 means open by description, so arg is read as text only after the flag has
    // been checked.
    if (!g_present || flags != 2 || std::strcmp(static_cast<const char *>(arg), "DMX USB PRO") != 0)
        return 2; // device not found
    ++g_opens;
    *handle = &g_device;
    return 0;
}

std::uint32_t FT_Open(int, void **)
{
    return 2;
}

std::uint32_t FT_Close(void *)
{
    return 0;
}

std::uint32_t FT_SetTimeouts(void *, std::uint32_t read, std::uint32_t write)
{
    std::lock_guard lock(g_lock);
    g_readTimeout = read;
    g_writeTimeout = write;
    return 0;
}

std::uint32_t FT_Write(void *, void *buffer, std::uint32_t count, std::uint32_t *done)
{
    std::lock_guard lock(g_lock);
    if (g_failWrites > 0) {
        // A failed write uses up one count and returns before the insert, so none of its bytes
        // show up in g_sent.
        --g_failWrites;
        *done = 0;
        return 4; // I/O error
    }
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    g_sent.insert(g_sent.end(), bytes, bytes + count);
    *done = count;
    return 0;
}

std::uint32_t FT_GetQueueStatus(void *, std::uint32_t *waiting)
{
    std::lock_guard lock(g_lock);
    *waiting = std::uint32_t(g_incoming.size());
    return 0;
}

std::uint32_t FT_Read(void *, void *buffer, std::uint32_t count, std::uint32_t *done)
{
    std::lock_guard lock(g_lock);
    // Never waits for more: with 5 bytes queued and 3 asked for, 3 are handed over and 2 stay for
    // the next call. An empty queue gives success with a count of 0.
    const auto n = std::min<size_t>(count, g_incoming.size());
    if (n > 0)
        std::memcpy(buffer, g_incoming.data(), n);
    g_incoming.erase(g_incoming.begin(), g_incoming.begin() + long(n));
    *done = std::uint32_t(n);
    return 0;
}

std::uint32_t FT_Purge(void *, std::uint32_t mask)
{
    std::lock_guard lock(g_lock);
    // Bit 1 is the receive side in D2XX. The record in g_sent survives a purge with any mask.
    if (mask & 1)
        g_incoming.clear();
    return 0;
}

// Test controls.
void fake_ft_reset(int present)
{
    std::lock_guard lock(g_lock);
    g_present = present != 0;
    g_sent.clear();
    g_incoming.clear();
    g_failWrites = 0;
    g_opens = 0;
}

void fake_ft_push(const unsigned char *bytes, int count)
{
    std::lock_guard lock(g_lock);
    g_incoming.insert(g_incoming.end(), bytes, bytes + count);
}

int fake_ft_sent(unsigned char *bytes, int max)
{
    std::lock_guard lock(g_lock);
    const int n = std::min(max, int(g_sent.size()));
    if (n > 0)
        std::memcpy(bytes, g_sent.data(), size_t(n));
    // The full count, even when max cut the copy short, so a call with max 0 just asks for the
    // size. Nothing is consumed: the next call starts from the first byte again.
    return int(g_sent.size());
}

void fake_ft_fail_writes(int count)
{
    std::lock_guard lock(g_lock);
    g_failWrites = count;
}

int fake_ft_opens()
{
    std::lock_guard lock(g_lock);
    return g_opens;
}

unsigned fake_ft_write_timeout()
{
    std::lock_guard lock(g_lock);
    return g_writeTimeout;
}

} // extern "C"
