// Raising an atomic high-water mark from several threads at once.
#pragma once

#include <atomic>

namespace zanth::drawdist {

template <typename T> void raise_max(std::atomic<T>& mark, T value) {
    T seen = mark.load();
    while (value > seen && !mark.compare_exchange_weak(seen, value)) {
    }
}

} // namespace zanth::drawdist
