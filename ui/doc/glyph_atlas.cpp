/*
 * Packs glyph bitmaps into RGBA pages and keeps a texture for each page that is asked for. New
 * bitmaps go to the last page, which sorts them into horizontal shelves, doubles in size when they
 * no longer fit, and is followed by a new page once it reaches the cap. Adding or growing sets the
 * page's changed flag, and the next request for its texture uploads the pixels again, so many
 * glyphs can share one upload.
 */
#include "ui/doc/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace zanth::doc {

namespace {

// Empty pixels between glyphs, so that filtering never reads a neighbour.
constexpr int spacing = 1;

// With a height of 1 this is the byte length of a row, which is how growing and copying step
// through a page.
size_t page_bytes(int width, int height) {
    return static_cast<size_t>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u);
}

} // namespace

GlyphAtlas::Page GlyphAtlas::new_page() {
    Page page;
    page.rgba.assign(page_bytes(page.width, page.height), 0);
    // The colour is set to white here because add writes the alpha byte alone.
    for (size_t i = 0; i < page.rgba.size(); i += 4) page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
    return page;
}

bool GlyphAtlas::place(Page& page, int width, int height, int& x, int& y) {
    for (Shelf& shelf : page.shelves) {
        // A shelf takes glyphs from half its height up to its full height, so a shelf of 20
        // accepts 10 to 20 and small glyphs do not waste tall shelves.
        if (height > shelf.height || height * 2 < shelf.height || shelf.x + width > page.width) continue;
        x = shelf.x;
        y = shelf.y;
        shelf.x += width + spacing;
        return true;
    }
    int top = page.shelves.empty() ? 0 : page.shelves.back().y + page.shelves.back().height + spacing;
    if (top + height > page.height || width > page.width) return false;
    page.shelves.push_back({top, height, width + spacing});
    x = 0;
    y = top;
    return true;
}

bool GlyphAtlas::grow(Page& page) {
    int width = page.width;
    int height = page.height;
    // Height doubles first, then width: 512x512, 512x1024, 1024x1024, and so on to 4096x4096.
    if (height < max_size && height <= width)
        height *= 2;
    else if (width < max_size)
        width *= 2;
    else
        return false;
    std::vector<std::uint8_t> rgba(page_bytes(width, height), 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    size_t old_row = page_bytes(page.width, 1);
    size_t new_row = page_bytes(width, 1);
    // Rows are copied one at a time because the row length may have changed. Pixels keep their
    // coordinates, so shelves and glyph positions already handed out stay valid.
    for (int row = 0; row < page.height; ++row)
        std::memcpy(rgba.data() + new_row * static_cast<size_t>(row),
                    page.rgba.data() + old_row * static_cast<size_t>(row), old_row);
    page.rgba = std::move(rgba);
    page.width = width;
    page.height = height;
    page.changed = true;
    return true;
}

bool GlyphAtlas::add(int width, int height, const std::uint8_t* coverage, int pitch, int& page_index, int& x,
                     int& y) {
    if (width <= 0 || height <= 0 || width > max_size || height > max_size) return false;
    if (pages_.empty()) pages_.push_back(new_page());
    Page* page = &pages_.back();
    while (!place(*page, width, height, x, y)) {
        if (!grow(*page)) {
            pages_.push_back(new_page());
            // The push may have moved the pages in memory, so the pointer is taken again.
            page = &pages_.back();
            while (page->width < width || page->height < height)
                if (!grow(*page)) return false;
        }
    }
    size_t row_bytes = page_bytes(page->width, 1);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* out =
            page->rgba.data() + row_bytes * static_cast<size_t>(y + row) + static_cast<size_t>(x) * 4u;
        // The offset is signed, so a negative pitch steps backwards through the bitmap from its
        // first row.
        const std::uint8_t* in = coverage + static_cast<std::ptrdiff_t>(row) * pitch;
        for (int column = 0; column < width; ++column) out[column * 4 + 3] = in[column];
    }
    page->changed = true;
    page_index = static_cast<int>(page - pages_.data());
    return true;
}

Size2i GlyphAtlas::page_size(int page) const {
    const Page& p = pages_[static_cast<size_t>(page)];
    return {p.width, p.height};
}

TextureHandle GlyphAtlas::texture(int page_index, RenderInterfaceCompatibility& render) {
    Page& page = pages_[static_cast<size_t>(page_index)];
    if (!page.changed) return page.handle;
    if (page.has_texture) render.ReleaseTexture(page.handle);
    page.handle = 0;
    page.has_texture = render.GenerateTexture(page.handle, page.rgba.data(), {page.width, page.height});
    if (!page.has_texture) page.handle = 0;
    // The flag is cleared after a failure too, so the call returns 0 without another try until the
    // page changes or the textures are released.
    page.changed = false;
    return page.handle;
}

void GlyphAtlas::release_textures(RenderInterfaceCompatibility& render) {
    for (Page& page : pages_) {
        if (page.has_texture) render.ReleaseTexture(page.handle);
        page.has_texture = false;
        page.handle = 0;
        // Marks the page for upload, so the next request makes its texture from the kept pixels.
        page.changed = true;
    }
}

} // namespace zanth::doc
