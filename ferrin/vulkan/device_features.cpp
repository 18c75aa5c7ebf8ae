/*
 * Decides which optional Vulkan feature records are queried and later enabled, and chains them
 * together. The flow is queriedFeatures on the found extension names, link to build the query
 * chain, usableFeatures on the answers the device wrote into the records, then link again with the
 * narrowed selection. The same DeviceFeatureRecords object has to serve both links, because the
 * second chain passes on the values that the query filled in.
 */
#include "ferrin/vulkan/device_features.h"

#include "ferrin/vulkan/extensions.h"

namespace ferrin {

// Each initialiser names only the structure type. The remaining members become zero, so a record
// starts with a null pNext and its features off until a query fills it.
DeviceFeatureRecords::DeviceFeatureRecords()
    : core{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2},
      descriptorIndexing{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES},
      scalarBlockLayout{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES},
      presentId{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR},
      presentWait{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR},
      robustness2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT},
      bufferDeviceAddress{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES},
      portabilitySubset{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR},
      rayTracingPipeline{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR},
      accelerationStructure{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR},
      extendedDynamicState{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT},
      extendedDynamicState3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_3_FEATURES_EXT} {}

std::vector<VkBaseOutStructure*> DeviceFeatureRecords::selected(const DeviceFeatureSelection& selection) {
    std::vector<VkBaseOutStructure*> records;
    // The cast goes through void* because the records are unrelated types. It relies on Vulkan's
    // convention that an extensible structure begins with sType and pNext, which is the part
    // VkBaseOutStructure describes.
    auto add = [&records](void* record) { records.push_back(static_cast<VkBaseOutStructure*>(record)); };
    if (selection.descriptorIndexing) add(&descriptorIndexing);
    if (selection.scalarBlockLayout) add(&scalarBlockLayout);
    if (selection.presentIdWait) {
        add(&presentId);
        add(&presentWait);
    }
    if (selection.robustness2) add(&robustness2);
    if (selection.bufferDeviceAddress) add(&bufferDeviceAddress);
    if (selection.portabilitySubset) add(&portabilitySubset);
    if (selection.rayTracing) {
        add(&rayTracingPipeline);
        add(&accelerationStructure);
    }
    if (selection.dynamicDepthAndBlend) {
        add(&extendedDynamicState);
        add(&extendedDynamicState3);
    }
    return records;
}

// Linking writes only pNext and leaves the feature values alone, so it can be repeated. The
// returned pointer and the whole chain point into this object, which must outlive their use.
VkPhysicalDeviceFeatures2* DeviceFeatureRecords::link(const DeviceFeatureSelection& selection) {
    std::vector<VkBaseOutStructure*> records = selected(selection);
    records.insert(records.begin(), reinterpret_cast<VkBaseOutStructure*>(&core));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Each selected record gets a new pNext, so links from an earlier call cannot leak in.
        // After core, descriptorIndexing, robustness2, a second call that selects only robustness2
        // gives core, robustness2, null; descriptorIndexing keeps its old pointer but is no longer
        // reachable.
        records[i]->pNext = i + 1 < records.size() ? records[i + 1] : nullptr;
    }
    return &core;
}

DeviceFeatureSelection queriedFeatures(const std::vector<const char*>& found) {
    DeviceFeatureSelection selection;
    selection.descriptorIndexing = containsExtension(found, "VK_EXT_descriptor_indexing");
    selection.scalarBlockLayout = containsExtension(found, "VK_EXT_scalar_block_layout");
    // One flag stands for two records, so it needs both extensions: with only VK_KHR_present_id
    // found, neither record is chained.
    selection.presentIdWait =
        containsExtension(found, "VK_KHR_present_id") && containsExtension(found, "VK_KHR_present_wait");
    selection.robustness2 = containsExtension(found, "VK_EXT_robustness2");
    selection.bufferDeviceAddress = containsExtension(found, "VK_KHR_buffer_device_address");
    selection.portabilitySubset = containsExtension(found, "VK_KHR_portability_subset");
    selection.rayTracing = containsExtension(found, "VK_KHR_ray_tracing_pipeline") &&
                           containsExtension(found, "VK_KHR_acceleration_structure");
    selection.dynamicDepthAndBlend = containsExtension(found, "VK_EXT_extended_dynamic_state") &&
                                     containsExtension(found, "VK_EXT_extended_dynamic_state3");
    return selection;
}

// Call this after the device has filled the chain linked for queried. Each result starts from the
// queried flag, so a record that was not in the query cannot become usable.
DeviceFeatureSelection usableFeatures(const DeviceFeatureSelection& queried,
                                      const DeviceFeatureRecords& records) {
    DeviceFeatureSelection usable;
    usable.rayTracing = queried.rayTracing && records.rayTracingPipeline.rayTracingPipeline &&
                        records.accelerationStructure.accelerationStructure;
    usable.descriptorIndexing = queried.descriptorIndexing &&
                                records.descriptorIndexing.descriptorBindingPartiallyBound &&
                                records.descriptorIndexing.descriptorBindingVariableDescriptorCount &&
                                records.descriptorIndexing.runtimeDescriptorArray;
    usable.scalarBlockLayout = queried.scalarBlockLayout && records.scalarBlockLayout.scalarBlockLayout;
    usable.presentIdWait =
        queried.presentIdWait && records.presentId.presentId && records.presentWait.presentWait;
    usable.robustness2 = queried.robustness2 && records.robustness2.nullDescriptor;
    usable.bufferDeviceAddress =
        queried.bufferDeviceAddress && records.bufferDeviceAddress.bufferDeviceAddress;
    // No feature bit is tested here, so whatever the device answered in this record is handed on
    // unchanged when the chain is linked again.
    usable.portabilitySubset = queried.portabilitySubset;
    // The first extension has a single feature bit for its states, while the second has one for
    // each state, so blend enable and blend equation are tested separately.
    usable.dynamicDepthAndBlend = queried.dynamicDepthAndBlend &&
                                  records.extendedDynamicState.extendedDynamicState &&
                                  records.extendedDynamicState3.extendedDynamicState3ColorBlendEnable &&
                                  records.extendedDynamicState3.extendedDynamicState3ColorBlendEquation;
    return usable;
}

} // namespace ferrin
