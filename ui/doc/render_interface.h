// The compatibility render interface the engine draws through: immediate triangles with a
// translation, one scissor rectangle, textures by handle and one transform. The program
// implements it on its renderer; the tests implement it on the CPU.
#pragma once

#include "ui/doc/colour.h"
#include "ui/doc/geometry.h"
#include "ui/doc/matrix.h"

#include <cstdint>
#include <string>

namespace zanth::doc {

// 0 means "no texture": the geometry's vertex colours alone.
using TextureHandle = std::uint64_t;

// 20 bytes: position (2 floats), colour (RGBA8), texture coordinate (2 floats).
struct Vertex {
    Vec2 position;
    Colour colour;
    Vec2 tex_coord;
};
static_assert(sizeof(Vertex) == 20, "the render interface's vertex is 20 bytes");

class RenderInterfaceCompatibility {
public:
    virtual ~RenderInterfaceCompatibility() = default;

    // Draws triangles (32-bit indices into `vertices`) at once, each position moved by
    // `translation`, textured when `texture` is not 0.
    virtual void RenderGeometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                int index_count, TextureHandle texture, Vec2 translation) = 0;
    // Turns clipping to the scissor rectangle on or off.
    virtual void EnableScissorRegion(bool enable) = 0;
    // The scissor rectangle in context pixels.
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
    // A texture from a named image; fills the handle and the image's size. False when none.
    virtual bool LoadTexture(TextureHandle& handle, Size2i& dimensions, const std::string& source) = 0;
    // A texture from RGBA pixels (4 bytes each, rows top to bottom, back to back).
    virtual bool GenerateTexture(TextureHandle& handle, const std::uint8_t* pixels, Size2i dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle handle) = 0;
    // The transform of everything drawn after it; null for none.
    virtual void SetTransform(const Matrix4f* transform) = 0;
};

} // namespace zanth::doc
