// The inspector's Vulkan render back end: Dear ImGui's Vulkan back end on the renderer's device and
// the swap chain's queue, drawn inside the render pass the present thread has open on the swap-chain
// image.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_swap_chain.h"
#include "lumara/inspector/inspector_render_backend.h"

#include <cstdint>
#include <memory>

namespace Lumara {

// Null when the device or the swap chain is not a Vulkan one, or its resources cannot be made (the
// inspector then draws nothing). Needs the current ImGui context.
std::unique_ptr<InspectorRenderBackend> createVulkanInspectorBackend(ferrin::RenderDevice& device,
                                                                     ferrin::RenderSwapChain& swapChain);

namespace InspectorVulkan {

// The result checker handed to ImGui's back end: a failed call is printed and nothing else happens.
void checkVulkanResult(std::int32_t result);
// The instance-level function lookup of the loaded Vulkan library; userData points to the instance.
void (*loadVulkanFunction(const char* functionName, void* userData))();

} // namespace InspectorVulkan

} // namespace Lumara
