// The Direct3D 12 back end's factory. Direct3D 12 and DXGI do not exist on this platform, so the
// factory only says so: the back end's platform-free rules (the other headers of this folder) are
// built and tested here, and the classes that call Direct3D 12 are not part of this build.
#pragma once

#include "ferrin/render_interface.h"

#include <memory>

namespace ferrin {

// Prints "Direct3D 12 is not available on this platform.\n" on standard error and answers null, so
// the renderer falls back to Vulkan or reports that no graphics API could be started.
std::unique_ptr<RenderInterface> CreateD3D12Interface();

} // namespace ferrin
