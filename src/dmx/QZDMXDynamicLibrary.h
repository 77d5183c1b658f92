#pragma once

#include <QString>

// A driver library loaded at run time (the FTDI D2XX library, libusb 0.1),
// closed when this goes away. Functions are looked up when they are needed.
// Threads: one owner at a time (a connection on its device thread).
namespace tessaline {

class QZDMXDynamicLibrary
{
public:
    explicit QZDMXDynamicLibrary(QString path);
    ~QZDMXDynamicLibrary();
    QZDMXDynamicLibrary(const QZDMXDynamicLibrary &) = delete;
    QZDMXDynamicLibrary &operator=(const QZDMXDynamicLibrary &) = delete;

    // Loads the library unless loaded; false when it cannot be.
    bool load();
    bool isLoaded() const { return m_handle != nullptr; }
    const QString &path() const { return m_path; }
    QString errorString() const { return m_error; }

    // The function of that name, nullptr when the library lacks it.
    template <typename Function>
    Function symbol(const char *name) const
    {
        return reinterpret_cast<Function>(rawSymbol(name));
    }

    // Whether the library can be found and loaded at all.
    static bool isAvailable(const QString &path);

private:
    void *rawSymbol(const char *name) const;

    const QString m_path;
    void *m_handle = nullptr;
    QString m_error;
};

} // namespace tessaline
