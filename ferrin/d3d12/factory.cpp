/*
 * Reports on standard error that Direct3D 12 is unavailable and returns no interface.
 */
#include "ferrin/d3d12/factory.h"

#include <cstdio>

namespace ferrin {

std::unique_ptr<RenderInterface> CreateD3D12Interface() {
    std::fputs("Direct3D 12 is not available on this platform.\n", stderr);
    std::fflush(stderr);
    return nullptr;
}

} // namespace ferrin
