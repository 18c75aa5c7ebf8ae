// The RGBA pages that rendered glyphs are packed into (white, with the glyph's coverage as
// alpha), and their textures in the render interface, made again when a page changed.
#pragma once

#include "ui/doc/geometry.h"
#include "ui/doc/render_interface.h"

#include <cstdint>
#include <vector>

namespace zanth::doc {

class GlyphAtlas {
public:
    // Pages start at this size and double up to the cap; a full page at the cap starts a
    // new one.
    static constexpr int initial_size = 512;
    static constexpr int max_size = 4096;

    // Copies a coverage bitmap into a page; false when it cannot fit an empty page.
    bool add(int width, int height, const std::uint8_t* coverage, int pitch, int& page, int& x, int& y);

    int page_count() const { return static_cast<int>(pages_.size()); }
    Size2i page_size(int page) const;
    // The page's texture in `render`, made or made again when the page changed since; 0
    // when the render interface could not make it.
    TextureHandle texture(int page, RenderInterfaceCompatibility& render);
    // Releases every texture made in `render` (the pages keep their pixels).
    void release_textures(RenderInterfaceCompatibility& render);

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };
    struct Page {
        int width = initial_size;
        int height = initial_size;
        std::vector<std::uint8_t> rgba;
        std::vector<Shelf> shelves;
        bool changed = true;
        bool has_texture = false;
        TextureHandle handle = 0;
    };

    static bool place(Page& page, int width, int height, int& x, int& y);
    static bool grow(Page& page);
    static Page new_page();

    std::vector<Page> pages_;
};

} // namespace zanth::doc
