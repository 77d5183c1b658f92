// The libusb 0.1 calls the uDMX connection makes, over one pretend bus that
// holds a uDMX dongle (or nothing), recording every vendor control transfer.
#include <usb.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Transfer
{
    int requesttype, request, value, index, timeout;
    std::vector<unsigned char> bytes;
};

std::mutex g_lock;
std::vector<Transfer> g_transfers;
bool g_present = true;
std::string g_manufacturer = "www.anyma.ch";
std::string g_product = "uDMX";
int g_failTransfers = 0;
int g_opens = 0;
usb_bus g_bus{};
struct usb_device g_device{};
char g_handle; // stands for the opened device

// Builds a USB string descriptor: total length, type 3, then two bytes per character, low byte
// first. "uDMX" gives 2 + 2 * 4 = 10 bytes. The high byte is 0, so the text must be plain ASCII,
// and size must be at least 2 because the header is written without a check.
int stringDescriptor(const std::string &text, char *bytes, int size)
{
    const int length = std::min(size, int(2 + 2 * text.size()));
    bytes[0] = char(length);
    bytes[1] = 3;
    for (int i = 2; i + 1 < length; i += 2) {
        bytes[i] = text[size_t(i / 2 - 1)];
        bytes[i + 1] = 0;
    }
    return length;
}

} // namespace

extern "C" {

void usb_init() {}
int usb_find_busses() { return 1; }
int usb_find_devices() { return 1; }

struct usb_bus *usb_get_busses()
{
    std::lock_guard lock(g_lock);
    // Filled in afresh at each call, so a change of g_present takes effect at the next scan, while
    // the addresses handed out stay the same.
    g_device = {};
    g_device.descriptor.idVendor = 0x16C0;
    g_device.descriptor.idProduct = 0x05DC;
    // These are the string indexes that usb_control_msg looks for in the low byte of value.
    g_device.descriptor.iManufacturer = 1;
    g_device.descriptor.iProduct = 2;
    g_bus = {};
    g_bus.devices = g_present ? &g_device : nullptr;
    return &g_bus;
}

usb_dev_handle *usb_open(struct usb_device *)
{
    std::lock_guard lock(g_lock);
    ++g_opens;
    return reinterpret_cast<usb_dev_handle *>(&g_handle);
}

int usb_close(usb_dev_handle *) { return 0; }
char *usb_strerror() { return const_cast<char *>("fake failure"); }

int usb_control_msg(usb_dev_handle *, int requesttype, int request, int value, int index, char *bytes, int size,
                    int timeout)
{
    std::lock_guard lock(g_lock);
    // The standard "get descriptor" request. It is answered before the failure count is looked at,
    // so identifying the dongle neither uses up a planned failure nor appears among the recorded
    // transfers.
    if (requesttype == 0x80 && request == 6)
        return stringDescriptor((value & 0xFF) == 1 ? g_manufacturer : g_product, bytes, size);
    if (g_failTransfers > 0) {
        --g_failTransfers;
        // libusb 0.1 reports failure as a negative number. The failed transfer is not recorded.
        return -5;
    }
    // The bytes are copied here, so the record stays valid after the caller reuses its buffer.
    g_transfers.push_back({requesttype, request, value, index, timeout,
                           std::vector<unsigned char>(bytes, bytes + size)});
    return size;
}

// Test controls.
void fake_usb_reset(int present, const char *manufacturer, const char *product)
{
    std::lock_guard lock(g_lock);
    g_transfers.clear();
    g_present = present != 0;
    g_manufacturer = manufacturer;
    g_product = product;
    g_failTransfers = 0;
    g_opens = 0;
}

void fake_usb_fail_transfers(int count)
{
    std::lock_guard lock(g_lock);
    g_failTransfers = count;
}

int fake_usb_opens()
{
    std::lock_guard lock(g_lock);
    return g_opens;
}

int fake_usb_transfer_count()
{
    std::lock_guard lock(g_lock);
    return int(g_transfers.size());
}

// The fields of the last transfer; its bytes copied into bytes (at most max). The byte count.
int fake_usb_last_transfer(int *fields, unsigned char *bytes, int max)
{
    std::lock_guard lock(g_lock);
    // Tells "no transfer yet" from a transfer without bytes, which returns 0. The output arguments
    // are left untouched.
    if (g_transfers.empty())
        return -1;
    const Transfer &t = g_transfers.back();
    // Callers rely on this order, and fields must have room for five ints.
    const int f[5] = {t.requesttype, t.request, t.value, t.index, t.timeout};
    std::memcpy(fields, f, sizeof f);
    const int n = std::min(max, int(t.bytes.size()));
    if (n > 0)
        std::memcpy(bytes, t.bytes.data(), size_t(n));
    return int(t.bytes.size());
}

} // extern "C"
