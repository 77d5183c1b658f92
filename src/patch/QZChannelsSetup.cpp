#include "patch/QZChannelsSetup.h"

namespace tessaline {

std::atomic<bool> QZChannelsSetup::s_parkEnabled{false};

QZChannelsSetup::QZChannelsSetup() = default;
QZChannelsSetup::~QZChannelsSetup() = default;

std::shared_ptr<QZChannelsSetup> QZChannelsSetup::channelsSetup()
{
    return std::make_shared<QZChannelsSetup>();
}

std::shared_ptr<QZChannelTemplate> QZChannelsSetup::channelTemplateForNumber(qint64 number) const
{
    if (number < 1 || number > numberOfChannels())
        return nullptr;
    return m_templates[size_t(number - 1)];
}

void QZChannelsSetup::setParkEnabled(bool enabled)
{
    s_parkEnabled.store(enabled, std::memory_order_relaxed);
}

} // namespace tessaline
