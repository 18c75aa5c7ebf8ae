// The program's version as the host hands it to the runtime.
#pragma once

#include <cstdint>
#include <string>

namespace vexil {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string suffix;
};

} // namespace vexil
