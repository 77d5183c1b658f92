// Reads arbitrary bytes as a dimmer profiles file: it must never crash, and a
// rejected file must leave the curves as they were.
#include "patch/QZDimmerProfileManager.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using tessaline::QZDimmerProfileManager;
    QZDimmerProfileManager manager;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!manager.readFromString(text) && manager.curves() != QZDimmerProfileManager::builtInCurves())
        std::abort();
    for (int profile = 0; profile < 12; ++profile)
        (void)manager.outputFor(std::uint8_t(size), std::uint8_t(profile));
    return 0;
}
