/*
 * Starts an output slot from its first subchannel, which must not be null and whose subindex
 * becomes the slot's own.
 */
#include "patch/QZSubindexSubchannelsRef.h"

#include "patch/QZSubchannel.h"

namespace tessaline {

std::shared_ptr<QZSubindexSubchannelsRef> QZSubindexSubchannelsRef::subindexRefWithSubchannel(
    const std::shared_ptr<QZSubchannel> &subchannel)
{
    auto ref = std::make_shared<QZSubindexSubchannelsRef>(subchannel->subindex());
    ref->addSubchannel(subchannel);
    return ref;
}

} // namespace tessaline
