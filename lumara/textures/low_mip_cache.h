// A pack's low-mip cache ("lumara-low-mip-cache.bin"): small versions of its streamed textures that
// stand in until the full files are streamed. The file is a run of "LOMC" records laid out with the
// GPU's copy alignment (rows at 256-byte pitches, mip data at 512-byte file offsets), so the whole
// file goes up in one upload buffer and every mip is one region copy out of it.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_format.h"
#include "lumara/textures/low_mip_cache_records.h"
#include "lumara/textures/texture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Lumara {

// A small texture by the relative path of the replacement it stands in for; `used` is set once the
// texture-cache thread has moved it to the shader-read layout.
struct LowMipTexture {
    std::unique_ptr<Texture> texture;
    bool used = false;
};
using LowMipCacheTable = std::map<std::string, LowMipTexture>;

// Uploads the file: one upload buffer for it all (stored through uploadBuffer, which the caller keeps
// until the copies ran), one texture per record whose path the table does not hold yet (a path
// repeated within the file keeps its last record), their barriers and then their copies recorded into
// commandList. The textures enter the table, unused, and their sizes are added to byteCount. False,
// with nothing recorded and the table unchanged, for a file with a bad record.
bool loadLowMipCache(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t size, std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer, LowMipCacheTable& table,
                     uint64_t& byteCount);

} // namespace Lumara
