// The image files of a dumped task: its textures decoded from guest memory, its composite, and the
// colour image as guest memory held it before the renderer drew the task.
#pragma once

#include "diag/dl_trace_task.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zanth::dltrace {

std::string texture_file_name(std::uint32_t task, const TextureDesc& texture);
std::string composite_file_name(std::uint32_t task, int width, int height);
std::string colour_image_file_name(std::uint32_t task, std::uint32_t address);

// The texture's width x height pixels; palette entries as IA16 when `ia16_palette` is set.
std::vector<std::uint32_t> decode_texture(const std::uint8_t* rdram, const TextureDesc& texture, bool ia16_palette);
// W x (W x 3 / 4) pixels of 16-bit colour at the physical address, opaque.
std::vector<std::uint32_t> decode_colour_image(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t width);

// Writes the task's files into the folder; a file that cannot be written is skipped.
void write_task_dumps(const TaskTrace& trace, std::uint32_t task, const std::filesystem::path& folder);

} // namespace zanth::dltrace
