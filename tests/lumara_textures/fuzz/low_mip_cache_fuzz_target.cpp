// libFuzzer entry: any bytes through the low-mip cache's record parser. Whatever it accepts must
// describe mips that lie within the input.
#include "lumara/textures/low_mip_cache_records.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Lumara::LowMipRecord> records;
    if (!Lumara::parseLowMipCache(data, size, records)) return 0;
    for (const Lumara::LowMipRecord& record : records) {
        for (const Lumara::LowMipRecord::Mip& mip : record.mips) {
            if (mip.offset > size || size - mip.offset < mip.size) std::abort();
        }
    }
    return 0;
}
