// A sampler: filtering, addressing and comparison state bound through descriptor sets.
#pragma once

namespace ferrin {

class RenderSampler {
public:
    virtual ~RenderSampler() = default;
};

} // namespace ferrin
