// A CPU rasteriser of the compatibility render interface, for tests and the benchmark:
// triangles with the top-left fill rule, nearest texel sampling, the scissor rectangle and
// straight-alpha blending (colour: src × α + dst × (1 − α); alpha: α + dst × (1 − α)).
#pragma once

#include "ui/doc/render_interface.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zanth::doc::testing {

class SoftRenderer : public RenderInterfaceCompatibility {
public:
    SoftRenderer(int width, int height, Colour background);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    Colour pixel(int x, int y) const;
    void clear(Colour background);
    // An image that LoadTexture finds by name.
    void add_image(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba);
    int live_textures() const { return static_cast<int>(textures_.size()); }

    void RenderGeometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                        int index_count, TextureHandle texture, Vec2 translation) override;
    void EnableScissorRegion(bool enable) override { scissor_on_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(TextureHandle& handle, Size2i& dimensions, const std::string& source) override;
    bool GenerateTexture(TextureHandle& handle, const std::uint8_t* pixels, Size2i dimensions) override;
    void ReleaseTexture(TextureHandle handle) override { textures_.erase(handle); }
    void SetTransform(const Matrix4f* transform) override;

private:
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, Vec2 translation,
                  const Texture* texture);

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<TextureHandle, Texture> textures_;
    std::unordered_map<std::string, Texture> images_;
    TextureHandle next_handle_ = 1;
    bool scissor_on_ = false;
    int scissor_[4] = {0, 0, 0, 0};
    std::optional<Matrix4f> transform_;
};

// Writes RGBA pixels as a PNG file through libpng; false with a reason in `error`.
bool write_png(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error);

} // namespace zanth::doc::testing
