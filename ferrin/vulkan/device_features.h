// The device's feature records: which ones are queried for the extensions a device has, which ones
// are kept for device creation once the device has answered, and the chains that link them.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <vector>

namespace ferrin {

// Which optional feature records take part; filled from the found extensions, then narrowed to the
// usable ones.
struct DeviceFeatureSelection {
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool presentIdWait = false; // both records
    bool robustness2 = false;
    bool bufferDeviceAddress = false;
    bool portabilitySubset = false;
    bool rayTracing = false; // the ray-tracing pipeline and acceleration-structure records
    // The two extended dynamic-state records: depth test, write and function, and the render
    // targets' blending, set when a pipeline is bound.
    bool dynamicDepthAndBlend = false;

    bool operator==(const DeviceFeatureSelection&) const = default;
};

// The records themselves. Not copyable once linked: the chain points into the object.
struct DeviceFeatureRecords {
    DeviceFeatureRecords();
    DeviceFeatureRecords(const DeviceFeatureRecords&) = delete;
    DeviceFeatureRecords& operator=(const DeviceFeatureRecords&) = delete;

    VkPhysicalDeviceFeatures2 core;
    VkPhysicalDeviceDescriptorIndexingFeatures descriptorIndexing;
    VkPhysicalDeviceScalarBlockLayoutFeatures scalarBlockLayout;
    VkPhysicalDevicePresentIdFeaturesKHR presentId;
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait;
    VkPhysicalDeviceRobustness2FeaturesEXT robustness2;
    VkPhysicalDeviceBufferDeviceAddressFeatures bufferDeviceAddress;
    VkPhysicalDevicePortabilitySubsetFeaturesKHR portabilitySubset;
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rayTracingPipeline;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationStructure;
    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT extendedDynamicState;
    VkPhysicalDeviceExtendedDynamicState3FeaturesEXT extendedDynamicState3;

    // Links the selected records behind `core` and answers `core`: the chain that
    // vkGetPhysicalDeviceFeatures2 fills and that VkDeviceCreateInfo enables.
    VkPhysicalDeviceFeatures2* link(const DeviceFeatureSelection& selection);

private:
    std::vector<VkBaseOutStructure*> selected(const DeviceFeatureSelection& selection);
};

// The records to query, from the optional device extensions that were found.
DeviceFeatureSelection queriedFeatures(const std::vector<const char*>& foundExtensions);

// Of the queried records, those whose features are usable: ray tracing when both the pipeline and
// the structures are supported; descriptor indexing with partially bound, variable-count and
// runtime arrays; scalar block layout; present id and wait both; robustness2 with null descriptors;
// buffer device address; the portability subset whenever it was queried; dynamic depth and blending
// with the depth states of the first record and blend enables and equations of the second.
DeviceFeatureSelection usableFeatures(const DeviceFeatureSelection& queried,
                                      const DeviceFeatureRecords& records);

} // namespace ferrin
