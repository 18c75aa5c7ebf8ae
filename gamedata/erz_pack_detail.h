// The two method encoders behind zanth::erz::pack; each returns the packed stream
// without the container header.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zanth::erz {

std::vector<uint8_t> pack_method1(std::span<const uint8_t> data);
std::vector<uint8_t> pack_method2(std::span<const uint8_t> data);

} // namespace zanth::erz
