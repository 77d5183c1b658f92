/*
 * Keeps the process's current pasteboard in a function-local static, made on first use, which
 * general() hands out and setGeneral() replaces.
 */
#include "platform/Pasteboard.h"

namespace tessaline {

namespace {

std::shared_ptr<Pasteboard> &installed()
{
    static std::shared_ptr<Pasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    return pasteboard;
}

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::general()
{
    return installed();
}

void Pasteboard::setGeneral(std::shared_ptr<Pasteboard> pasteboard)
{
    installed() = pasteboard ? std::move(pasteboard) : std::make_shared<MemoryPasteboard>();
}

} // namespace tessaline
