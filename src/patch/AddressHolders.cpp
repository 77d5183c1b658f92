/*
 * Patches single addresses while keeping an index from address to the parts that may hold it. The
 * first exclusive patch builds the index by walking the whole setup; each later patch changes the
 * subchannels first and then enters its own result in the index. The references are weak, so a
 * part that has been deleted drops out when it is looked up. The setup's lock covers the walk and
 * the changes to subchannels, not the later update of the index.
 */
#include "patch/AddressHolders.h"

#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZPatchElement.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexRef.h"

#include <algorithm>
#include <mutex>

namespace tessaline {

namespace {

bool isAddress(qint64 address)
{
    return address >= 1 && address <= QZMaximumDMXAddress;
}

} // namespace

void AddressHolders::invalidate()
{
    m_built = false;
    m_holders.clear();
    m_virtualIntensities.clear();
}

void AddressHolders::build(QZChannelsSetup &setup)
{
    std::lock_guard<QZChannelsSetup> lock(setup);
    m_holders.assign(size_t(QZMaximumDMXAddress) + 1, Parts());
    m_virtualIntensities.clear();
    for (const auto &channel : setup.templates()) {
        for (const auto &part : channel->parts()) {
            if (isAddress(part->baseAddress()))
                addHolder(part->baseAddress(), part);
            for (const auto &subchannel : part->subchannels()) {
                if (isAddress(subchannel->address()))
                    addHolder(subchannel->address(), part);
                noteVirtualIntensity(part, *subchannel);
            }
        }
    }
    m_built = true;
}

void AddressHolders::addHolder(qint64 address, const std::shared_ptr<QZChannelPart> &part)
{
    // Comparing with the last entry is enough during the walk, where one part's addresses arrive
    // together. Through patchAlso a part can still be entered twice with another between, and
    // patchExclusively removes such repeats.
    Parts &holders = m_holders[size_t(address)];
    // A part holding the address twice (base and subchannel) is named once.
    if (holders.empty() || holders.back().lock() != part)
        holders.push_back(part);
}

void AddressHolders::noteVirtualIntensity(const std::shared_ptr<QZChannelPart> &part, const QZSubchannel &subchannel)
{
    if (part->intensityIsVirtual() && subchannel.subindex() == QZIntensitySubindex && subchannel.address() != 0)
        m_virtualIntensities.push_back(part);
}

void AddressHolders::patchExclusively(QZChannelsSetup &setup, const std::shared_ptr<QZChannelPart> &part,
                                      QZSubchannel &target, qint64 address, double level)
{
    if (!isAddress(address))
        return;
    if (!m_built)
        build(setup);
    // Every part the exclusive patch can change, each once.
    std::vector<std::shared_ptr<QZChannelPart>> parts{part};
    for (const Parts *list : {&m_holders[size_t(address)], &m_virtualIntensities})
        for (const auto &held : *list)
            if (auto holder = held.lock())
                parts.push_back(std::move(holder));
    // Sorted by pointer to bring equal ones together, since unique drops only neighbours. The
    // target's own part is often listed as a holder too.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    {
        std::lock_guard<QZChannelsSetup> lock(setup);
        for (const auto &p : parts)
            p->patchAddressExclusivelyLevelToSubchannel(address, level, &target);
    }
    // The other holders have just lost the address and the virtual intensities theirs, so the
    // entry starts again with this part alone.
    m_holders[size_t(address)].assign(1, part);
    m_virtualIntensities.clear();
}

void AddressHolders::patchAlso(QZChannelsSetup &setup, const std::shared_ptr<QZChannelPart> &part,
                               QZSubchannel &target, qint64 address, double level)
{
    if (!isAddress(address))
        return;
    {
        std::lock_guard<QZChannelsSetup> lock(setup);
        target.patchAddressLevelToSubchannel(address, level, &target);
    }
    // Not built yet: the walk that builds it will find the address.
    if (!m_built)
        return;
    // The part joins the earlier holders, which keep the address.
    addHolder(address, part);
    noteVirtualIntensity(part, target);
}

} // namespace tessaline
