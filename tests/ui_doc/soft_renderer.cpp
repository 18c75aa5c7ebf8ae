/*
 * Draws indexed triangles into an RGBA byte buffer on the CPU, so that tests can read the
 * resulting pixels. Images are registered by name and become textures under a handle when loaded;
 * generated pixels get handles from the same counter. RenderGeometry resolves the handle and
 * passes each triangle on to be placed, clipped, sampled and blended over what the buffer already
 * holds. The scissor and the transform are state that stays in force for later calls until it is
 * changed, so the order of calls decides the picture.
 */
#include "soft_renderer.h"

#include <algorithm>
#include <cmath>

namespace zanth::doc::testing {

namespace {

// Twice the signed area of a, b, p. With y growing downwards, a = (0,0), b = (10,0), p = (0,10)
// gives 100: positive means the three points run clockwise on the screen.
float edge(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Of two triangles sharing an edge, only one owns the pixel centres on it.
bool owns_edge(Vec2 a, Vec2 b) {
    float dy = b.y - a.y;
    return dy > 0 || (dy == 0 && b.x < a.x);
}

} // namespace

SoftRenderer::SoftRenderer(int width, int height, Colour background) : width_(width), height_(height) {
    clear(background);
}

void SoftRenderer::clear(Colour background) {
    // Also the buffer's first allocation, since the constructor relies on clear() to size it.
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u);
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = background.r;
        pixels_[i + 1] = background.g;
        pixels_[i + 2] = background.b;
        pixels_[i + 3] = background.a;
    }
}

// The caller keeps x and y inside the image; the index is not checked.
Colour SoftRenderer::pixel(int x, int y) const {
    const std::uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u];
    return {p[0], p[1], p[2], p[3]};
}

void SoftRenderer::add_image(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba) {
    // Adding a name again replaces its image, while textures already loaded from it keep their own
    // copy.
    images_[name] = {width, height, std::move(rgba)};
}

void SoftRenderer::SetScissorRegion(int x, int y, int width, int height) {
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = width;
    scissor_[3] = height;
}

bool SoftRenderer::LoadTexture(TextureHandle& handle, Size2i& dimensions, const std::string& source) {
    auto it = images_.find(source);
    if (it == images_.end()) return false;
    // Handles count up from 1 and are not reused after a release, which leaves 0 free to mean "no
    // texture".
    handle = next_handle_++;
    textures_[handle] = it->second;
    dimensions = {it->second.width, it->second.height};
    return true;
}

bool SoftRenderer::GenerateTexture(TextureHandle& handle, const std::uint8_t* pixels, Size2i dimensions) {
    // An empty texture counts as success with handle 0, so geometry using it is drawn in its plain
    // vertex colours.
    if (dimensions.width <= 0 || dimensions.height <= 0) {
        handle = 0;
        return true;
    }
    Texture texture{dimensions.width, dimensions.height, {}};
    // The pixels are copied, so the caller's buffer need only last for this call.
    texture.rgba.assign(pixels, pixels + static_cast<size_t>(dimensions.width) *
                                             static_cast<size_t>(dimensions.height) * 4u);
    handle = next_handle_++;
    textures_[handle] = std::move(texture);
    return true;
}

void SoftRenderer::SetTransform(const Matrix4f* transform) {
    // The matrix is copied, and null goes back to drawing without one.
    if (transform)
        transform_ = *transform;
    else
        transform_.reset();
}

void SoftRenderer::RenderGeometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                  int index_count, TextureHandle texture, Vec2 translation) {
    const Texture* bound = nullptr;
    if (texture != 0) {
        auto it = textures_.find(texture);
        // An unknown or released handle draws nothing, unlike 0, which draws untextured.
        if (it == textures_.end()) return;
        bound = &it->second;
    }
    // Indices left over after the last full group of three are ignored.
    for (int i = 0; i + 2 < index_count; i += 3) {
        std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // An index past the vertices drops only its own triangle.
        if (a >= static_cast<std::uint32_t>(vertex_count) || b >= static_cast<std::uint32_t>(vertex_count) ||
            c >= static_cast<std::uint32_t>(vertex_count))
            continue;
        triangle(vertices[a], vertices[b], vertices[c], translation, bound);
    }
}

void SoftRenderer::triangle(const Vertex& va, const Vertex& vb, const Vertex& vc, Vec2 translation,
                            const Texture* texture) {
    auto position = [&](const Vertex& v) {
        // The translation comes first, so the transform acts on window positions, not on
        // element-relative ones.
        Vec2 p{v.position.x + translation.x, v.position.y + translation.y};
        if (transform_) {
            auto out = transform_->transform({p.x, p.y, 0, 1});
            p = {out[0] / out[3], out[1] / out[3]};
        }
        return p;
    };
    Vec2 p[3] = {position(va), position(vb), position(vc)};
    const Vertex* v[3] = {&va, &vb, &vc};
    float area = edge(p[0], p[1], p[2]);
    // A triangle without area covers nothing, and the weights below divide by the area.
    if (area == 0) return;
    if (area < 0) {
        // Both windings are drawn. Positions and vertices are swapped together so that each weight
        // still belongs to its own vertex.
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    // The ranges are half-open and only shrink from here: image, scissor, then the triangle's
    // bounds. Where these do not overlap, the loops do not run at all.
    int x0 = 0, y0 = 0, x1 = width_, y1 = height_;
    if (scissor_on_) {
        x0 = std::max(x0, scissor_[0]);
        y0 = std::max(y0, scissor_[1]);
        x1 = std::min(x1, scissor_[0] + scissor_[2]);
        y1 = std::min(y1, scissor_[1] + scissor_[3]);
    }
    x0 = std::max(x0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    y0 = std::max(y0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    x1 = std::min(x1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    y1 = std::min(y1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    bool owns[3] = {owns_edge(p[1], p[2]), owns_edge(p[2], p[0]), owns_edge(p[0], p[1])};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Each value belongs to the corner opposite its edge. The three add up to the area, so
            // after the division the weights add up to 1.
            float w[3] = {edge(p[1], p[2], centre), edge(p[2], p[0], centre), edge(p[0], p[1], centre)};
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && (w[k] > 0 || (w[k] == 0 && owns[k]));
            if (!inside) continue;
            float l[3] = {w[0] / area, w[1] / area, w[2] / area};
            float src[4];
            // Channels are reached by offset from r, which relies on r, g, b and a lying in that
            // order.
            const std::uint8_t* channels[3] = {&v[0]->colour.r, &v[1]->colour.r, &v[2]->colour.r};
            for (int k = 0; k < 4; ++k)
                src[k] = l[0] * channels[0][k] + l[1] * channels[1][k] + l[2] * channels[2][k];
            if (texture) {
                float u = l[0] * v[0]->tex_coord.x + l[1] * v[1]->tex_coord.x + l[2] * v[2]->tex_coord.x;
                float t = l[0] * v[0]->tex_coord.y + l[1] * v[1]->tex_coord.y + l[2] * v[2]->tex_coord.y;
                // Nearest texel, held inside the texture: u = 1 on a width of 2 gives 2 and is
                // clamped to 1.
                int tx = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(texture->width))), 0,
                                    texture->width - 1);
                int ty = std::clamp(static_cast<int>(std::floor(t * static_cast<float>(texture->height))), 0,
                                    texture->height - 1);
                const std::uint8_t* texel =
                    &texture->rgba[(static_cast<size_t>(ty) * static_cast<size_t>(texture->width) +
                                    static_cast<size_t>(tx)) *
                                   4u];
                // The texel scales the vertex colour, so a white opaque vertex shows the texture
                // unchanged.
                for (int k = 0; k < 4; ++k) src[k] = src[k] * texel[k] / 255.0f;
            }
            std::uint8_t* dst =
                &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                         4u];
            float alpha = src[3] / 255.0f;
            for (int k = 0; k < 3; ++k)
                dst[k] = static_cast<std::uint8_t>(std::lround(src[k] * alpha + dst[k] * (1 - alpha)));
            // Alpha is already the coverage and is not multiplied by itself: 128 over 255 stays
            // 255, and 128 over 0 gives 128.
            dst[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0f, src[3] + dst[3] * (1 - alpha))));
        }
    }
}

} // namespace zanth::doc::testing
