// Which feature records are queried for the found extensions, which are kept for device creation,
// and how they are chained.
#include "ferrin/vulkan/device_features.h"
#include "ferrin/vulkan/extensions.h"

#include <gtest/gtest.h>

namespace device_features_test {

using ferrin::DeviceFeatureRecords;
using ferrin::DeviceFeatureSelection;

// Sets the eight flags that the tests below use both as what was queried and as the starting point
// for what should be kept. A flag left out here would count as not queried, so its record could
// not show up as kept.
DeviceFeatureSelection allQueried() {
    DeviceFeatureSelection all;
    all.descriptorIndexing = all.scalarBlockLayout = all.presentIdWait = all.robustness2 = true;
    all.bufferDeviceAddress = all.portabilitySubset = all.rayTracing = all.dynamicDepthAndBlend = true;
    return all;
}

// Turns on each feature bit that a case further down clears, so that clearing one bit is the only
// difference between a case and the full set. Nothing is set for the portability subset, whose
// flag does not depend on a reported feature.
void supportEverything(DeviceFeatureRecords& records) {
    records.rayTracingPipeline.rayTracingPipeline = VK_TRUE;
    records.accelerationStructure.accelerationStructure = VK_TRUE;
    // These three bits belong to one record and are needed together: with any one of them off,
    // descriptorIndexing is dropped as a whole.
    records.descriptorIndexing.descriptorBindingPartiallyBound = VK_TRUE;
    records.descriptorIndexing.descriptorBindingVariableDescriptorCount = VK_TRUE;
    records.descriptorIndexing.runtimeDescriptorArray = VK_TRUE;
    records.scalarBlockLayout.scalarBlockLayout = VK_TRUE;
    records.presentId.presentId = VK_TRUE;
    records.presentWait.presentWait = VK_TRUE;
    records.robustness2.nullDescriptor = VK_TRUE;
    records.bufferDeviceAddress.bufferDeviceAddress = VK_TRUE;
    records.extendedDynamicState.extendedDynamicState = VK_TRUE;
    records.extendedDynamicState3.extendedDynamicState3ColorBlendEnable = VK_TRUE;
    records.extendedDynamicState3.extendedDynamicState3ColorBlendEquation = VK_TRUE;
}

// One flag can stand for two extensions, and then one name alone must leave it off. Each such pair
// is asked first with one name, expecting false, then with both, expecting true.
TEST(DeviceFeatures, PresentIdWithoutPresentWaitQueriesNeitherRecord) {
    EXPECT_FALSE(ferrin::queriedFeatures({"VK_KHR_present_id"}).presentIdWait);
    EXPECT_TRUE(ferrin::queriedFeatures({"VK_KHR_present_id", "VK_KHR_present_wait"}).presentIdWait);
    // The ray-tracing pipeline extension builds on acceleration structures, so its name alone is
    // not enough.
    EXPECT_FALSE(ferrin::queriedFeatures({"VK_KHR_ray_tracing_pipeline"}).rayTracing);
    EXPECT_TRUE(
        ferrin::queriedFeatures({"VK_KHR_acceleration_structure", "VK_KHR_ray_tracing_pipeline"}).rayTracing);
    // The flag covers depth states from the first extension and blend states from the third, so
    // the third alone does not turn it on.
    EXPECT_FALSE(ferrin::queriedFeatures({"VK_EXT_extended_dynamic_state3"}).dynamicDepthAndBlend);
    EXPECT_TRUE(ferrin::queriedFeatures({"VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state3"})
                    .dynamicDepthAndBlend);
    // Comparing the whole selection shows that no flag is turned on without an extension behind
    // it.
    EXPECT_EQ(ferrin::queriedFeatures({}), DeviceFeatureSelection{});
}

TEST(DeviceFeatures, EachRecordIsKeptOnlyWhenItsFeaturesAreUsable) {
    // Each case clears one reported feature; the record it belongs to is dropped, the rest stay.
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*clear)(DeviceFeatureRecords&);
        // Pointer to the flag that should turn false. It lets one loop serve all cases, whichever
        // flag they concern.
        bool DeviceFeatureSelection::*dropped;
    };
    // Several cases share a flag because its record needs more than one bit: two for rayTracing,
    // three each for descriptorIndexing and dynamicDepthAndBlend.
    const Case cases[] = {
        {"ray-tracing pipeline",
         [](DeviceFeatureRecords& r) { r.rayTracingPipeline.rayTracingPipeline = VK_FALSE; },
         &DeviceFeatureSelection::rayTracing},
        {"acceleration structure",
         [](DeviceFeatureRecords& r) { r.accelerationStructure.accelerationStructure = VK_FALSE; },
         &DeviceFeatureSelection::rayTracing},
        {"partially bound",
         [](DeviceFeatureRecords& r) { r.descriptorIndexing.descriptorBindingPartiallyBound = VK_FALSE; },
         &DeviceFeatureSelection::descriptorIndexing},
        {"variable count",
         [](DeviceFeatureRecords& r) {
             r.descriptorIndexing.descriptorBindingVariableDescriptorCount = VK_FALSE;
         },
         &DeviceFeatureSelection::descriptorIndexing},
        {"runtime array",
         [](DeviceFeatureRecords& r) { r.descriptorIndexing.runtimeDescriptorArray = VK_FALSE; },
         &DeviceFeatureSelection::descriptorIndexing},
        {"scalar block layout",
         [](DeviceFeatureRecords& r) { r.scalarBlockLayout.scalarBlockLayout = VK_FALSE; },
         &DeviceFeatureSelection::scalarBlockLayout},
        {"present wait", [](DeviceFeatureRecords& r) { r.presentWait.presentWait = VK_FALSE; },
         &DeviceFeatureSelection::presentIdWait},
        {"null descriptor", [](DeviceFeatureRecords& r) { r.robustness2.nullDescriptor = VK_FALSE; },
         &DeviceFeatureSelection::robustness2},
        {"buffer device address",
         [](DeviceFeatureRecords& r) { r.bufferDeviceAddress.bufferDeviceAddress = VK_FALSE; },
         &DeviceFeatureSelection::bufferDeviceAddress},
        {"dynamic depth states",
         [](DeviceFeatureRecords& r) { r.extendedDynamicState.extendedDynamicState = VK_FALSE; },
         &DeviceFeatureSelection::dynamicDepthAndBlend},
        {"dynamic blend enable",
         [](DeviceFeatureRecords& r) {
             r.extendedDynamicState3.extendedDynamicState3ColorBlendEnable = VK_FALSE;
         },
         &DeviceFeatureSelection::dynamicDepthAndBlend},
        {"dynamic blend equation",
         [](DeviceFeatureRecords& r) {
             r.extendedDynamicState3.extendedDynamicState3ColorBlendEquation = VK_FALSE;
         },
         &DeviceFeatureSelection::dynamicDepthAndBlend},
    };
    {
        // The baseline comes first: with every bit on, nothing may be dropped. Only then does a
        // flag missing in a later case point to the bit that case cleared.
        DeviceFeatureRecords records;
        supportEverything(records);
        EXPECT_EQ(ferrin::usableFeatures(allQueried(), records), allQueried());
    }
    for (const Case& c : cases) {
        // Fresh records for each case, otherwise the bits cleared by earlier cases would stay off
        // and more than one flag would drop.
        DeviceFeatureRecords records;
        supportEverything(records);
        c.clear(records);
        DeviceFeatureSelection expected = allQueried();
        // For "runtime array" this gives all flags except descriptorIndexing. Since the whole
        // selection is compared, a case also fails when a flag it does not concern is dropped.
        expected.*c.dropped = false;
        EXPECT_EQ(ferrin::usableFeatures(allQueried(), records), expected) << c.what;
    }
    // Supported features do not count for a record that was not queried; the portability subset is
    // kept whenever it was queried.
    DeviceFeatureRecords records;
    supportEverything(records);
    DeviceFeatureSelection portabilityOnly;
    portabilityOnly.portabilitySubset = true;
    // The records report the other features as supported, yet only the queried flag comes back, so
    // the result never holds more than was asked for.
    EXPECT_EQ(ferrin::usableFeatures(portabilityOnly, records), portabilityOnly);
}

// Two flags are set but four structures are expected: the core record, two for presentIdWait and
// one for robustness2.
TEST(DeviceFeatures, TheChainHoldsTheCoreRecordThenTheSelectedOnesInOrder) {
    DeviceFeatureRecords records;
    DeviceFeatureSelection selection;
    selection.robustness2 = true;
    selection.presentIdWait = true;
    VkPhysicalDeviceFeatures2* head = records.link(selection);
    std::vector<VkStructureType> chain;
    // Vulkan's extensible structures all begin with sType and pNext, so the walk can read each
    // record through the base type without knowing which it is. It stops at a null pNext, which
    // the last linked record must therefore have.
    for (auto* record = reinterpret_cast<VkBaseOutStructure*>(head); record; record = record->pNext) {
        chain.push_back(record->sType);
    }
    // Comparing whole vectors checks length as well as order, so an extra record fails too.
    EXPECT_EQ(chain,
              (std::vector<VkStructureType>{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2,
                                            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR,
                                            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR,
                                            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT}));
    // Relinking for creation drops what is no longer selected.
    EXPECT_EQ(records.link({})->pNext, nullptr);
}

// The available names are given in another order than the sets. VK_A is absent and so missing,
// VK_X and VK_Z are found in the order of the optional set, and VK_Q is ignored because neither
// set names it.
TEST(Extensions, MissingRequiredAndFoundOptionalNamesKeepTheirSetsOrder) {
    // The first list holds the required names, the second the optional ones.
    const ferrin::VulkanExtensionSets sets = {{"VK_A", "VK_B"}, {"VK_X", "VK_Y", "VK_Z"}};
    const ferrin::VulkanExtensionMatch match =
        ferrin::matchExtensions(sets, {"VK_Z", "VK_B", "VK_X", "VK_Q"});
    // ASSERT rather than EXPECT: a wrong size ends the test before the element is read.
    ASSERT_EQ(match.missing.size(), 1u);
    // The names are C strings, so their characters are compared and not their addresses.
    EXPECT_STREQ(match.missing[0], "VK_A");
    ASSERT_EQ(match.found.size(), 2u);
    EXPECT_STREQ(match.found[0], "VK_X");
    EXPECT_STREQ(match.found[1], "VK_Z");
    const std::vector<const char*> enabled = ferrin::enabledExtensions(sets, match);
    // Two required names plus two found optional ones. VK_A is counted although it is missing, so
    // this list alone does not tell whether the device can be created; match.missing does.
    EXPECT_EQ(enabled.size(), 4u);
    EXPECT_STREQ(enabled[2], "VK_X");

    // Capturing has to start before the report is written; GetCapturedStderr then ends it and
    // returns the text.
    testing::internal::CaptureStderr();
    ferrin::reportMissingExtensions(match, "Unable to create device. Required extensions are missing.\n");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Missing required extension: VK_A.\nUnable to create device. Required extensions are missing.\n");
}

TEST(Extensions, HeadlessAsksForNoSurfaceAndNothingThatOnlyServesPresentation) {
    using ferrin::VulkanWindowing;
    const auto& xlib = ferrin::instanceExtensions(VulkanWindowing::Xlib).required;
    EXPECT_TRUE(ferrin::containsExtension(xlib, "VK_KHR_surface"));
    EXPECT_TRUE(ferrin::containsExtension(xlib, "VK_KHR_xlib_surface"));
    EXPECT_TRUE(ferrin::instanceExtensions(VulkanWindowing::Headless).required.empty());
    // This count and the headless one below are tied: 17 less the three presentation extensions
    // named in the loop gives 14. An optional extension added for both windowing kinds changes
    // both numbers.
    EXPECT_EQ(ferrin::deviceExtensions(VulkanWindowing::Xlib).optional.size(), 17u);
    const auto& headless = ferrin::deviceExtensions(VulkanWindowing::Headless);
    EXPECT_TRUE(headless.required.empty());
    // The name is streamed into the message because a failed EXPECT does not stop the loop.
    for (const char* name : {"VK_KHR_present_id", "VK_KHR_present_wait", "VK_GOOGLE_display_timing"}) {
        EXPECT_FALSE(ferrin::containsExtension(headless.optional, name)) << name;
    }
    EXPECT_EQ(headless.optional.size(), 14u);
}

} // namespace device_features_test
