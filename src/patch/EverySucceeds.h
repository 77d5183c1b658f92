#pragma once

namespace tessaline {

// Calls apply on every item, going on past a failure (a patch that cannot
// take one address still takes the others), and answers whether every call
// succeeded.
template <typename Items, typename Apply>
bool everySucceeds(const Items &items, Apply apply)
{
    bool ok = true;
    for (const auto &item : items)
        ok = apply(item) && ok;
    return ok;
}

} // namespace tessaline
