/*
 * Wraps dlopen, dlsym and dlclose around one handle: load opens the library once, rawSymbol looks
 * names up in it, and the destructor closes it.
 */
#include "dmx/QZDMXDynamicLibrary.h"

#include <dlfcn.h>

namespace tessaline {

QZDMXDynamicLibrary::QZDMXDynamicLibrary(QString path) : m_path(std::move(path)) {}

QZDMXDynamicLibrary::~QZDMXDynamicLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

bool QZDMXDynamicLibrary::load()
{
    if (m_handle)
        return true;
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    m_handle = ::dlopen(m_path.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!m_handle) {
        const char *error = ::dlerror();
        m_error = error ? QString::fromLocal8Bit(error) : QString();
    }
    return m_handle != nullptr;
}

void *QZDMXDynamicLibrary::rawSymbol(const char *name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

bool QZDMXDynamicLibrary::isAvailable(const QString &path)
{
    QZDMXDynamicLibrary library(path);
    return library.load();
}

} // namespace tessaline
