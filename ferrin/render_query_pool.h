// A pool of timestamp queries.
#pragma once

#include <cstdint>

namespace ferrin {

class RenderQueryPool {
public:
    virtual ~RenderQueryPool() = default;

    // Reads every query back and converts it to nanoseconds.
    virtual void queryResults() = 0;
    // getCount values, in nanoseconds after queryResults.
    virtual const std::uint64_t* getResults() const = 0;
    virtual std::uint32_t getCount() const = 0;
};

} // namespace ferrin
