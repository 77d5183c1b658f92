/*
 * Drives the dongle through library functions that are looked up by name where they are needed.
 * openConnection scans the USB busses, checks candidates by number and then by descriptor strings,
 * and keeps the one matching handle in m_handle. Each DMX send copies the slots into m_universe
 * and hands that array to a blocking control transfer. closeConnection gives the handle back, and
 * the destructor calls it.
 */
#include "dmx/QZDMXuDMXConnection.h"

#include "foundation/CTLog.h"

#include <usb.h>

#include <algorithm>

namespace tessaline {

namespace {

constexpr quint64 kLevelFound = 3;
// The top bit of a USB request type is the direction: 0x80 asks the device for a standard
// descriptor, 0x40 sends it a vendor request.
constexpr int kRequestTypeIn = 0x80;
constexpr int kRequestTypeVendorOut = 0x40;
constexpr int kGetDescriptor = 6;
constexpr int kStringDescriptor = 3;
constexpr int kLanguageEnglishUS = 1033;

using Init = void (*)();
using Find = int (*)();
using GetBusses = struct usb_bus *(*)();
using Open = usb_dev_handle *(*)(struct usb_device *);
using Close = int (*)(usb_dev_handle *);
using ControlMsg = int (*)(usb_dev_handle *, int, int, int, int, char *, int, int);
using StrError = char *(*)();

} // namespace

QZDMXuDMXConnection::QZDMXuDMXConnection(QString libraryPath) : m_library(std::move(libraryPath)) {}

QZDMXuDMXConnection::~QZDMXuDMXConnection()
{
    // Runs while m_library still exists, since members are destroyed after this body; closing
    // needs usb_close from it.
    closeConnection();
}

QString QZDMXuDMXConnection::usbError() const
{
    const auto strerror = m_library.symbol<StrError>("usb_strerror");
    const char *text = strerror ? strerror() : nullptr;
    return text ? QString::fromLocal8Bit(text) : QString();
}

// Asks for the descriptor with its type in the high byte of the request value and the index in the
// low byte, so index 1 becomes 0x0301. A failed or malformed answer gives a null string, which
// openConnection tests with isNull().
QString QZDMXuDMXConnection::stringDescriptor(void *handle, int index) const
{
    const auto control = m_library.symbol<ControlMsg>("usb_control_msg");
    std::array<char, 256> buffer{};
    const int n = control ? control(static_cast<usb_dev_handle *>(handle), kRequestTypeIn, kGetDescriptor,
                                    (kStringDescriptor << 8) + index, kLanguageEnglishUS, buffer.data(),
                                    int(buffer.size()), 1000)
                          : -1;
    if (n < 2 || quint8(buffer[1]) != kStringDescriptor)
        return QString();
    // The descriptor's own length, bounded by what arrived.
    const int length = std::min({n, int(quint8(buffer[0])), int(buffer.size())});
    QString text;
    // The first two bytes are length and type, so text starts at 2. "uDMX" arrives as 10 bytes and
    // the loop takes i = 2, 4, 6 and 8. The test on i + 1 leaves out an odd last byte.
    for (int i = 2; i + 1 < length; i += 2)
        text += buffer[size_t(i + 1)] == 0 ? QChar(quint8(buffer[size_t(i)])) : QChar(u'?');
    return text;
}

bool QZDMXuDMXConnection::openConnection()
{
    if (m_handle)
        return true;
    // Without the library or one of its functions the widget cannot open: said once.
    auto missing = [this] {
        // The flag is shared with the "No uDMX device found" alert below, so repeated failures
        // alert once whichever comes first. Finding a dongle clears it and arms the alert again.
        if (!m_reportedMissing)
            CTLog::alertUserToStatusLevel(QStringLiteral("libusb-compat Not found."), StatusLevelError);
        m_reportedMissing = true;
        return false;
    };
    if (!m_library.load())
        return missing();
    const auto init = m_library.symbol<Init>("usb_init");
    const auto findBusses = m_library.symbol<Find>("usb_find_busses");
    const auto findDevices = m_library.symbol<Find>("usb_find_devices");
    const auto getBusses = m_library.symbol<GetBusses>("usb_get_busses");
    const auto open = m_library.symbol<Open>("usb_open");
    const auto close = m_library.symbol<Close>("usb_close");
    if (!init || !findBusses || !findDevices || !getBusses || !open || !close)
        return missing();
    // libusb-compat sets itself up once however often it is asked.
    init();
    findBusses();
    findDevices();
    for (struct usb_bus *bus = getBusses(); bus && !m_handle; bus = bus->next) {
        for (struct usb_device *device = bus->devices; device && !m_handle; device = device->next) {
            // Comparing the numbers first means that unrelated devices are never opened.
            if (device->descriptor.idVendor != kVendor || device->descriptor.idProduct != kProduct)
                continue;
            usb_dev_handle *handle = open(device);
            if (!handle) {
                CTLog::log(QStringLiteral("Warning: cannot open USB device: %1\n").arg(usbError()));
                continue;
            }
            const QString manufacturer = stringDescriptor(handle, device->descriptor.iManufacturer);
            if (manufacturer.isNull())
                CTLog::log(QStringLiteral("warning: cannot query manufacturer for device: %1\n").arg(usbError()));
            // The product is asked for only when the manufacturer matched. Otherwise it stays
            // null, fails the name comparison below, and the handle is closed again.
            const QString product = manufacturer == QLatin1String(kManufacturer)
                                        ? stringDescriptor(handle, device->descriptor.iProduct)
                                        : QString();
            if (manufacturer == QLatin1String(kManufacturer) && product.isNull())
                CTLog::log(QStringLiteral("warning: cannot query product for device: %1\n").arg(usbError()));
            // Storing the handle also ends both loops through their !m_handle conditions, so the
            // first matching dongle is used. A handle that does not match must be closed here, as
            // nothing else keeps it.
            if (product == QLatin1String(kProductName))
                m_handle = handle;
            else
                close(handle);
        }
    }
    if (!m_handle) {
        if (!m_reportedMissing)
            CTLog::alertUserToStatusLevel(
                QStringLiteral("No uDMX device found (see www.anyma.ch/research/udmx)."), StatusLevelError);
        m_reportedMissing = true;
        return false;
    }
    m_reportedMissing = false;
    CTLog::reportStatusLevel(QStringLiteral("uDMX device found."), kLevelFound);
    return true;
}

void QZDMXuDMXConnection::closeConnection()
{
    if (!m_handle)
        return;
    if (const auto close = m_library.symbol<Close>("usb_close"); close && close(static_cast<usb_dev_handle *>(m_handle)) != 0)
        CTLog::log(QStringLiteral("Error closing uDMX Connection"));
    // The handle is dropped even when closing reported an error, so isOpen() turns false and a
    // second close does nothing.
    m_handle = nullptr;
}

bool QZDMXuDMXConnection::sendDMXMessageWithBufferSizeLabel(std::span<const quint8> slots, quint8 label)
{
    // Other labels carry the second port or a widget request: nothing for the dongle.
    if (label != WidgetLabel::SendDMX || !m_handle)
        return true;
    const auto control = m_library.symbol<ControlMsg>("usb_control_msg");
    if (!control)
        return false;
    const size_t n = std::min(slots.size(), m_universe.size());
    std::copy_n(slots.begin(), n, m_universe.begin());
    // Clears what an earlier, longer message left behind: after 100 slots the remaining 412 are
    // set to zero. Slots beyond 512 were already cut off by the minimum above.
    std::fill(m_universe.begin() + long(n), m_universe.end(), quint8(0));
    // The whole array is sent whatever the number of slots given. The call can hold the device
    // thread for up to kTransferTimeoutMs.
    const int result = control(static_cast<usb_dev_handle *>(m_handle), kRequestTypeVendorOut, kSetChannelRange,
                               int(m_universe.size()), 0, reinterpret_cast<char *>(m_universe.data()),
                               int(m_universe.size()), kTransferTimeoutMs);
    if (result < 0) {
        CTLog::reportStatusFlag(QStringLiteral("uDMX error %1").arg(usbError()), true);
        return false;
    }
    return true;
}

} // namespace tessaline
