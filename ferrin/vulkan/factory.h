// The Vulkan back end's factory: all the rest of the program needs to choose this back end. It needs
// nothing from the Vulkan headers.
#pragma once

#include "ferrin/render_interface.h"

#include <memory>

namespace ferrin {

// How the interface reaches windows. Xlib asks for the surface extensions that swap chains on X11
// windows need; Headless asks for none (off-screen work, machines without a display), and then for no
// device extension that only serves presentation either.
enum class VulkanWindowing { Xlib, Headless };

// A Vulkan interface, or null (after a line on standard error) when Vulkan cannot be loaded or no
// instance can be created.
std::unique_ptr<RenderInterface> CreateVulkanInterface(VulkanWindowing windowing = VulkanWindowing::Xlib);

} // namespace ferrin
