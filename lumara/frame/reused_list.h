// Lists of frame records keep their storage from frame to frame: a separate count says how many
// elements are in use, a reset sets it to 0, and elements beyond it are stale and never read.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumara {

// Counts one more element in use and returns it, growing the list with value-initialised elements
// when the stored ones run out. The element may hold stale values of an earlier frame.
template <typename Element> Element& takeNextSlot(std::vector<Element>& list, uint32_t& count) {
    ++count;
    if (list.size() < count) list.resize(count);
    return list[count - 1];
}

} // namespace Lumara
