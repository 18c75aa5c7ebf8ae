// Drawing: each shown element's background, borders, text and control parts as triangles
// through the render interface, clipped to its scroll containers, open select lists last.
#include "ui/doc/context.h"

#include "ui/doc/controls.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/doc/layout.h"
#include "ui/doc/text_layout.h"

#include <algorithm>
#include <cmath>

namespace zanth::doc {

namespace {

// Pixel box with exclusive right and bottom edges, so its width is x1 - x0. While "on" is false,
// drawing is unclipped and the numbers are ignored.
struct Clip {
    bool on = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Edges and glyph positions go
// through it so that equal coordinates land on the same pixel.
int snap(float v) {
    return static_cast<int>(std::lround(v));
}

// Batches geometry: rect() and triangle() append to shared vectors, and flush() draws them in one
// call with one texture and the current translation_. A batch must therefore be flushed before the
// texture, translation_ or clip changes.
class Painter {
public:
    Painter(RenderInterfaceCompatibility& render, Engine& engine) : render_(render), engine_(engine) {}

    // Puts the renderer in the state that scissor_on_ = false stands for; use_clip() skips calls
    // on the strength of that, so this must run before the first element.
    void begin() {
        render_.SetTransform(nullptr);
        render_.EnableScissorRegion(false);
    }

    void element(Element& e, float opacity, const Clip& clip);
    void option_list(Element& select);

private:
    void use_clip(const Clip& clip);
    // A rectangle in pixels relative to the element's snapped origin.
    void rect(int x0, int y0, int x1, int y1, Colour colour, Vec2 uv0 = {0, 0}, Vec2 uv1 = {0, 0});
    void triangle(Vec2 a, Vec2 b, Vec2 c, Colour colour);
    void flush(TextureHandle texture);
    void glyphs(const TextLayout& text, Vec2 origin, Colour colour);
    void scrollbar(Element& e, const ComputedValues& v, float opacity);

    RenderInterfaceCompatibility& render_;
    Engine& engine_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    // Snapped border origin of the element being drawn. It holds whole numbers, so the casts to
    // int lose no fraction.
    Vec2 translation_;
    bool scissor_on_ = false;
    Clip scissor_;
};

void Painter::use_clip(const Clip& clip) {
    if (!clip.on) {
        if (scissor_on_) render_.EnableScissorRegion(false);
        scissor_on_ = false;
        return;
    }
    if (!scissor_on_) render_.EnableScissorRegion(true);
    // The region is sent again when clipping has just been turned on or an edge moved; siblings
    // with the same clip cost no further calls. The sizes are held at zero or more because
    // intersected clips can be inverted.
    if (!scissor_on_ || clip.x0 != scissor_.x0 || clip.y0 != scissor_.y0 || clip.x1 != scissor_.x1 ||
        clip.y1 != scissor_.y1)
        render_.SetScissorRegion(clip.x0, clip.y0, std::max(0, clip.x1 - clip.x0),
                                 std::max(0, clip.y1 - clip.y0));
    scissor_on_ = true;
    scissor_ = clip;
}

void Painter::rect(int x0, int y0, int x1, int y1, Colour colour, Vec2 uv0, Vec2 uv1) {
    if (x1 <= x0 || y1 <= y0 || colour.a == 0) return;
    // Indices count from the start of the batch: a second rectangle has base 4 and adds 4, 5, 6
    // and 4, 6, 7.
    auto base = static_cast<std::uint32_t>(vertices_.size());
    float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    vertices_.push_back({{fx0, fy0}, colour, {uv0.x, uv0.y}});
    vertices_.push_back({{fx1, fy0}, colour, {uv1.x, uv0.y}});
    vertices_.push_back({{fx1, fy1}, colour, {uv1.x, uv1.y}});
    vertices_.push_back({{fx0, fy1}, colour, {uv0.x, uv1.y}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
}

void Painter::triangle(Vec2 a, Vec2 b, Vec2 c, Colour colour) {
    auto base = static_cast<std::uint32_t>(vertices_.size());
    for (Vec2 p : {a, b, c}) vertices_.push_back({p, colour, {0, 0}});
    for (std::uint32_t i : {0u, 1u, 2u}) indices_.push_back(base + i);
}

void Painter::flush(TextureHandle texture) {
    if (!indices_.empty())
        render_.RenderGeometry(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                               static_cast<int>(indices_.size()), texture, translation_);
    vertices_.clear();
    indices_.clear();
}

// Draws one batch for each atlas page the text uses, because a batch has a single texture. Pending
// shapes must be flushed beforehand, or they would be drawn with the glyph texture.
void Painter::glyphs(const TextLayout& text, Vec2 origin, Colour colour) {
    if (colour.a == 0) return;
    GlyphAtlas& atlas = engine_.fonts().atlas();
    for (int page = 0; page < atlas.page_count(); ++page) {
        bool any = false;
        for (const PlacedGlyph& g : text.glyphs) any = any || g.glyph->page == page;
        if (!any) continue;
        TextureHandle texture = atlas.texture(page, render_);
        if (texture == 0) continue;
        Size2i size = atlas.page_size(page);
        float pw = static_cast<float>(size.width), ph = static_cast<float>(size.height);
        for (const PlacedGlyph& placed : text.glyphs) {
            const Glyph& g = *placed.glyph;
            if (g.page != page) continue;
            // Snaps the absolute pen position, then takes off the translation that flush() passes
            // along. With origin 10.4 and pen 3.3 the glyph goes to snap(13.7) - 10 = 4 plus its
            // left bearing; snapping 3.3 alone would give 3.
            int x = snap(origin.x + placed.pen.x) + g.left - static_cast<int>(translation_.x);
            int y = snap(origin.y + placed.pen.y) - g.top - static_cast<int>(translation_.y);
            rect(x, y, x + g.width, y + g.height, colour,
                 {static_cast<float>(g.x) / pw, static_cast<float>(g.y) / ph},
                 {static_cast<float>(g.x + g.width) / pw, static_cast<float>(g.y + g.height) / ph});
        }
        flush(texture);
    }
}

// Draws track and thumb relative to translation_, which the caller must have set to this element.
// With a client height of 200, a total of 800 and a bar width of 10, the thumb is max(50, 20) = 50
// and travels 150; a scroll offset of 300 puts it at 150 * 300 / 600 = 75.
void Painter::scrollbar(Element& e, const ComputedValues& v, float opacity) {
    Vec2 padding_origin = e.box().inset(BoxArea::padding);
    Vec2 client = e.box().size(BoxArea::padding);
    float total = e.scroll_size().y;
    // Content that fits needs no bar, and leaving here also keeps the divisor total - client.y
    // above zero.
    if (client.y <= 0 || total <= client.y) return;
    float bar = Layout::scrollbar_width(e.context().dp_ratio());
    float thumb = std::max(client.y * client.y / total, 2 * bar);
    float travel = client.y - thumb;
    float at = travel * e.scroll_offset().y / (total - client.y);
    int x0 = snap(padding_origin.x + client.x - bar), x1 = snap(padding_origin.x + client.x);
    int top = snap(padding_origin.y);
    rect(x0, top, x1, snap(padding_origin.y + client.y), v.colour.faded(0.15f * opacity));
    rect(x0, snap(padding_origin.y + at), x1, snap(padding_origin.y + at + thumb),
         v.colour.faded(0.5f * opacity));
    flush(0);
}

// Paints back to front: background, borders, control parts, own text, children, scrollbar. Opacity
// multiplies down the tree, so 0.5 inside 0.5 draws at 0.25, and an element that is invisible or
// at zero opacity takes its whole subtree with it.
void Painter::element(Element& e, float opacity, const Clip& clip) {
    if (!e.is_visible()) return;
    const ComputedValues& v = e.computed();
    Vec2 absolute = e.absolute_offset(BoxArea::border);
    translation_ = {static_cast<float>(snap(absolute.x)), static_cast<float>(snap(absolute.y))};
    use_clip(clip);
    if (e.is_text()) {
        if (const TextLayout* text = e.text_layout()) glyphs(*text, absolute, v.colour.faded(opacity));
        return;
    }
    opacity *= v.opacity;
    if (opacity <= 0) return;
    Vec2 size = e.box().size(BoxArea::border);
    // The size comes from the snapped far edge, not from the snapped width. At x 10.4 with width
    // 20.4 the right edge is snap(30.8) = 31 and w is 21, so a neighbour starting at 30.8 meets it
    // without a gap.
    const int w = snap(absolute.x + size.x) - static_cast<int>(translation_.x);
    const int h = snap(absolute.y + size.y) - static_cast<int>(translation_.y);
    rect(0, 0, w, h, v.background_colour.faded(opacity));
    // A border of positive width keeps at least one pixel: 0.3 gives 1, not 0.
    auto edge = [](float width) { return width <= 0 ? 0 : std::max(1, snap(width)); };
    const int top = edge(v.border_width[0]), right = edge(v.border_width[1]);
    const int bottom = edge(v.border_width[2]), left = edge(v.border_width[3]);
    // Top and bottom edges span the full width and the side edges fit between them, so translucent
    // colours do not blend twice at the corners.
    rect(0, 0, w, top, v.border_colour[0].faded(opacity));
    rect(w - right, top, w, h - bottom, v.border_colour[1].faded(opacity));
    rect(0, h - bottom, w, h, v.border_colour[2].faded(opacity));
    rect(0, top, left, h - bottom, v.border_colour[3].faded(opacity));

    Vec2 content = e.box().inset(BoxArea::content);
    Vec2 content_size = e.box().size(BoxArea::content);
    Colour ink = v.colour.faded(opacity);
    if (auto* checkbox = dynamic_cast<InputCheckbox*>(&e); checkbox && checkbox->checked()) {
        // The mark fills the middle half of the content box: 16 pixels wide gives an inset of 4
        // and a mark of 8.
        float inset_x = content_size.x / 4, inset_y = content_size.y / 4;
        rect(snap(content.x + inset_x), snap(content.y + inset_y), snap(content.x + content_size.x - inset_x),
             snap(content.y + content_size.y - inset_y), ink);
    }
    auto* select = dynamic_cast<Select*>(&e);
    if (select) {
        // A small downward triangle at the right of the content box.
        float s = 0.25f * v.font_size;
        float cx = content.x + content_size.x - 1.5f * s, cy = content.y + content_size.y / 2;
        triangle({cx - s, cy - s / 2}, {cx + s, cy - s / 2}, {cx, cy + s / 2}, ink);
    }
    if (e.tag() == "img") {
        TextureHandle texture = engine_.image_texture(e.attribute_or("src", ""));
        if (texture != 0) {
            // Sends the background and borders untextured first; left in the batch, they would be
            // drawn with the image.
            flush(0);
            rect(snap(content.x), snap(content.y), snap(content.x + content_size.x),
                 snap(content.y + content_size.y), Colour{255, 255, 255, 255}.faded(opacity), {0, 0}, {1, 1});
            flush(texture);
        }
    }
    flush(0);
    if (const TextLayout* text = e.text_layout()) glyphs(*text, absolute, ink);
    if (select) return; // its options are drawn with the overlays while it is open

    Clip inner = clip;
    // Overflow other than visible on either axis clips the children on both, to the padding box.
    if (v.overflow_x != Overflow::visible || v.overflow_y != Overflow::visible) {
        Vec2 padding = e.absolute_offset(BoxArea::padding);
        Vec2 padding_size = e.box().size(BoxArea::padding);
        Clip own{true, snap(padding.x), snap(padding.y), snap(padding.x + padding_size.x),
                 snap(padding.y + padding_size.y)};
        // Intersects with the inherited clip, so nested containers can only narrow it: 50 to 150
        // inside 0 to 100 leaves 50 to 100. Boxes that do not overlap give an inverted clip, for
        // which the children are skipped below.
        if (clip.on) {
            own.x0 = std::max(own.x0, clip.x0);
            own.y0 = std::max(own.y0, clip.y0);
            own.x1 = std::min(own.x1, clip.x1);
            own.y1 = std::min(own.y1, clip.y1);
        }
        inner = own;
    }
    if (!inner.on || (inner.x1 > inner.x0 && inner.y1 > inner.y0))
        for (int i = 0; i < e.child_count(true); ++i) element(*e.child(i), opacity, inner);
    if (e.has_vertical_scrollbar()) {
        // Drawing the children moved translation_ and may have changed the scissor. Both are set
        // back, and the bar uses the outer clip because it belongs to the container and not to its
        // scrolled content.
        translation_ = {static_cast<float>(snap(absolute.x)), static_cast<float>(snap(absolute.y))};
        use_clip(clip);
        scrollbar(e, v, opacity);
    }
}

// Options start from full opacity and no clip, so the select's scroll containers do not cut off
// the open list.
void Painter::option_list(Element& select) {
    if (!select.is_visible(true)) return;
    for (int i = 0; i < select.child_count(true); ++i) element(*select.child(i), 1.0f, Clip{});
}

} // namespace

void Context::render() {
    RenderInterfaceCompatibility* render = engine_->render_interface();
    if (!render) return;
    // Layout must be current before painting, since the painter reads boxes, offsets and text
    // layouts as they stand.
    if (layout_dirty_) run_layout();
    Painter painter(*render, *engine_);
    painter.begin();
    for (int i = 0; i < document_count(); ++i) {
        Document* doc = document(i);
        if (doc->is_shown()) painter.element(*doc, 1.0f, Clip{});
    }
    for (Element* list : overlays_) painter.option_list(*list);
}

} // namespace zanth::doc
