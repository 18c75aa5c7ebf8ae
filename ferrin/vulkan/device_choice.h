// The pure rules of device creation: which physical device is chosen, which queue families serve
// the three kinds of command list, and which platform queue a new command queue shares.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrin {

// discrete 4 > integrated 3 > virtual 2 > CPU 1 > other 0.
std::uint32_t deviceTypeScore(VkPhysicalDeviceType type);

// The index of the chosen device: the first whose name equals preferredName byte for byte, else the
// first of the highest score above 0 (so a device of type OTHER is chosen only by name). Devices of
// a type beyond CPU are skipped. Empty when nothing qualifies.
std::optional<std::size_t> chooseDevice(const std::vector<VkPhysicalDeviceProperties>& devices,
                                        const std::string& preferredName);

// The families of DIRECT, COMPUTE and COPY command lists, in that order, chosen in three passes
// (graphics+compute+transfer, compute+transfer, transfer). Within a pass the family with the fewest
// flag bits wins, then the one with more queues, then one not yet chosen by an earlier pass; family 0
// serves a pass that no family qualifies for.
std::array<std::uint32_t, 3> chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families);

// Which entry of the three a command-list type uses: DIRECT, COMPUTE, COPY are 0, 1, 2; every other
// type uses 0.
std::size_t queueFamilySlot(RenderCommandListType type);

// The platform queue a new command queue is placed on: the one with the fewest users, the first of
// them on a tie.
std::size_t leastLoadedQueue(const std::vector<std::size_t>& loads);

} // namespace ferrin
