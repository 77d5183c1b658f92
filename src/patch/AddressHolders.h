#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace tessaline {

class QZChannelPart;
class QZChannelsSetup;
class QZSubchannel;

// Which parts of a patch may hold each DMX address (a subchannel on it, or
// their base address), so that a reader patching address after address
// exclusively visits those parts instead of the whole patch: the same result
// as QZChannelsSetup::patchAddressStringExclusivelyToSubchannel, in time that
// does not grow with the patch.
//
// Built from the patch in one walk at its first use, then kept up to date by
// the patching done through it. It may name parts that no longer hold an
// address, never miss one that does: taking addresses away (unpatching) keeps
// it sound, but anything else that gives out addresses or replaces parts
// must call invalidate().
//
// Threads: main thread, as the reader that owns it; the patching takes the
// setup's lock, as the setup's own patch operations do.
class AddressHolders
{
public:
    void invalidate();

    // The target, a subchannel of part in setup, takes the address (1-6144)
    // and level; every other subchannel loses the address, a part based on it
    // loses its base, and virtual intensities lose theirs.
    void patchExclusively(QZChannelsSetup &setup, const std::shared_ptr<QZChannelPart> &part,
                          QZSubchannel &target, qint64 address, double level);
    // The target takes the address (1-6144) and level; whoever else holds the
    // address keeps it.
    void patchAlso(QZChannelsSetup &setup, const std::shared_ptr<QZChannelPart> &part, QZSubchannel &target,
                   qint64 address, double level);

private:
    using Parts = std::vector<std::weak_ptr<QZChannelPart>>;

    void build(QZChannelsSetup &setup);
    void addHolder(qint64 address, const std::shared_ptr<QZChannelPart> &part);
    void noteVirtualIntensity(const std::shared_ptr<QZChannelPart> &part, const QZSubchannel &subchannel);

    bool m_built = false;
    // Indexed by address; entry 0 unused.
    std::vector<Parts> m_holders;
    // Parts whose virtual intensity has an address: an exclusive patch of any
    // address clears it.
    Parts m_virtualIntensities;
};

} // namespace tessaline
