// A ray-tracing acceleration structure, placed in a buffer of the caller's.
#pragma once

namespace ferrin {

class RenderAccelerationStructure {
public:
    virtual ~RenderAccelerationStructure() = default;
};

} // namespace ferrin
