// libFuzzer entry for the BPS applier. The first two bytes give the size of the source image, so
// that patches naming that size get past the header into their actions; the rest is the patch.
#include "mods/bps_patch.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::vector<std::uint8_t> source(data[0] | data[1] << 8);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::vector<std::uint8_t> before{1, 2, 3};
    std::vector<std::uint8_t> target = before;
    const int result = vexil::mods::apply_bps_patch(source, {data + 2, size - 2}, target);
    if (result < 0 || result > 2) std::abort();
    if (result != 0 && target != before) std::abort(); // a failure must leave the result alone
    if (target.size() > vexil::mods::bps_target_limit) std::abort();
    return 0;
}
