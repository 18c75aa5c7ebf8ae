// Device choice, queue-family choice and queue placement, with fake property records.
#include "ferrin/vulkan/device_choice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace device_choice_test {

// The record is zeroed and at most size - 1 characters are copied, so the name stays terminated
// even if it is cut short.
VkPhysicalDeviceProperties device(const char* name, VkPhysicalDeviceType type) {
    VkPhysicalDeviceProperties properties{};
    std::strncpy(properties.deviceName, name, sizeof(properties.deviceName) - 1);
    properties.deviceType = type;
    return properties;
}

constexpr auto discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr auto integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr auto virtualGpu = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
constexpr auto cpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
constexpr auto other = VK_PHYSICAL_DEVICE_TYPE_OTHER;

// Without a matching name the type decides, from discrete through integrated and virtual down to
// CPU, and the earlier device wins a tie. A matching name overrides that ranking.
TEST(DeviceChoice, ScoresByTypeAndAnExactNameWins) {
    struct Case {
        const char* what;
        std::vector<VkPhysicalDeviceProperties> devices;
        std::string preferred;
        std::optional<std::size_t> chosen;
    };
    // The preferred name "Device " has a trailing space and equals neither "Device" nor "Dev", so
    // the choice falls back to the type and takes index 0. OTHER can be had only by asking for its
    // name, while a type value of 5, one past CPU, is refused even then.
    const Case cases[] = {
        {"two discrete: the first", {device("A", discrete), device("B", discrete)}, "", 0},
        {"discrete over integrated", {device("I", integrated), device("D", discrete)}, "", 1},
        {"integrated over virtual over CPU",
         {device("C", cpu), device("V", virtualGpu), device("I", integrated)},
         "",
         2},
        {"virtual over CPU", {device("C", cpu), device("V", virtualGpu)}, "", 1},
        {"name picks integrated after discrete", {device("D", discrete), device("I", integrated)}, "I", 1},
        {"name is matched whole", {device("Device", discrete), device("Dev", integrated)}, "Device ", 0},
        {"only OTHER: nothing", {device("O", other)}, "", std::nullopt},
        {"OTHER only by name", {device("O", other)}, "O", 0},
        {"type beyond CPU skipped even by name",
         {device("X", static_cast<VkPhysicalDeviceType>(5))},
         "X",
         std::nullopt},
        {"no devices", {}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // Both sides are optionals, so a missing choice is distinct from device 0.
        EXPECT_EQ(ferrin::chooseDevice(c.devices, c.preferred), c.chosen) << c.what;
    }
}

VkQueueFamilyProperties family(VkQueueFlags flags, std::uint32_t count) {
    VkQueueFamilyProperties properties{};
    properties.queueFlags = flags;
    properties.queueCount = count;
    return properties;
}

constexpr VkQueueFlags graphics = VK_QUEUE_GRAPHICS_BIT;
constexpr VkQueueFlags compute = VK_QUEUE_COMPUTE_BIT;
constexpr VkQueueFlags transfer = VK_QUEUE_TRANSFER_BIT;
constexpr VkQueueFlags sparse = VK_QUEUE_SPARSE_BINDING_BIT;

// The three results are the families for graphics, compute and transfer, in that order. Candidates
// are compared by fewer flag bits first, then by more queues, then by not having been taken in an
// earlier pass.
TEST(QueueFamilyChoice, ThreePassesPreferFewFlagsManyQueuesAndUnusedFamilies) {
    using Families = std::vector<VkQueueFamilyProperties>;
    struct Case {
        const char* what;
        Families families;
        std::array<std::uint32_t, 3> chosen;
    };
    // In the case with more queues, transfer takes family 1 again although compute already has it,
    // because 4 queues against 1 decide before reuse is considered. In the full tie, compute takes
    // family 1, so transfer moves on to family 2. Where a pass finds no family, its result stays
    // 0.
    const Case cases[] = {
        {"one all-purpose family serves all three",
         {family(graphics | compute | transfer | sparse, 1)},
         {0, 0, 0}},
        {"separate compute-only and transfer-only families",
         {family(graphics | compute | transfer, 16), family(compute | transfer, 8), family(transfer, 2)},
         {0, 1, 2}},
        {"fewer flag bits win",
         {family(graphics | compute | transfer | sparse, 16), family(graphics | compute | transfer, 1)},
         {1, 1, 1}},
        {"more queues win on equal bits",
         {family(compute | transfer, 1), family(compute | transfer, 4)},
         {0, 1, 1}},
        {"an unused family wins a full tie",
         {family(graphics | compute | transfer, 1), family(compute | transfer, 2),
          family(compute | transfer, 2)},
         {0, 1, 2}},
        {"no family qualifies: family 0", {family(graphics, 1)}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ferrin::chooseQueueFamilies(c.families), c.chosen) << c.what;
    }
}

// The slot is an index into the three chosen families. Unknown and out-of-range types go to slot
// 0, so the result can always index that array.
TEST(QueueFamilyChoice, CommandListTypesUseTheirSlotAndOthersTheFirst) {
    using ferrin::RenderCommandListType;
    EXPECT_EQ(ferrin::queueFamilySlot(RenderCommandListType::DIRECT), 0u);
    EXPECT_EQ(ferrin::queueFamilySlot(RenderCommandListType::COMPUTE), 1u);
    EXPECT_EQ(ferrin::queueFamilySlot(RenderCommandListType::COPY), 2u);
    EXPECT_EQ(ferrin::queueFamilySlot(RenderCommandListType::UNKNOWN), 0u);
    EXPECT_EQ(ferrin::queueFamilySlot(static_cast<RenderCommandListType>(9)), 0u);
}

TEST(QueuePlacement, FiveQueuesOnFourShareTheFirst) {
    std::vector<std::size_t> loads(4, 0);
    // The first four rounds fill queues 0 to 3 with one each. On the fifth all loads are equal,
    // and the lowest index wins, which gives queue 0 its second.
    for (int i = 0; i < 5; ++i) ++loads[ferrin::leastLoadedQueue(loads)];
    EXPECT_EQ(loads, (std::vector<std::size_t>{2, 1, 1, 1}));
    // A queue that goes frees its place for the next one.
    --loads[2];
    // The loads are now 2, 1, 0, 1, so the freed queue 2 is the least loaded.
    EXPECT_EQ(ferrin::leastLoadedQueue(loads), 2u);
}

} // namespace device_choice_test
