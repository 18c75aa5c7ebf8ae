// The dump renderer's drawing: a rough software picture of a dumped task in its composite image.
// Vertices are projected, triangles filled with an optional depth test and perspective-correct
// texturing, texture and fill rectangles copied in; untrusted coordinates are clipped and checked
// before any pixel is touched.
#pragma once

#include "diag/dl_trace_task.h"

namespace zanth::dltrace {

// Colour-image widths that get a composite, whose height is width x 3 / 4.
inline constexpr std::uint32_t min_composite_width = 64;
inline constexpr std::uint32_t max_composite_width = 1024;

// Creates the W x (W x 3 / 4) composite, opaque black, with its depth buffer cleared.
void create_composite(TaskTrace& trace, std::uint32_t width);

// Projects `count` vertices from the physical address into the slots from `first_slot` on (slots
// outside 0..63 are skipped) with the current matrices, viewport and texture scales.
void project_vertices(TaskTrace& trace, std::uint32_t address, int first_slot, std::uint32_t count);

// Draws the triangle of three vertex slots into the composite, counting it as drawn once it passes
// the visibility and area checks.
void draw_triangle(TaskTrace& trace, const VertexSlot& v1, const VertexSlot& v2, const VertexSlot& v3);

// G_TEXRECT (flip not applied): its two words and the second words of the two following commands.
void draw_texrect(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1, std::uint32_t st_word,
                  std::uint32_t step_word);

// G_FILLRECT in fill mode on a 16-bit colour image.
void draw_fillrect(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1);

} // namespace zanth::dltrace
