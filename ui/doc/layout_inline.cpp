// Lines: words, spaces and inline blocks broken at spaces into line boxes, aligned on their
// baselines; inline elements take the rectangle of what they hold.
#include "ui/doc/layout.h"

#include "ui/doc/ascii_text.h"
#include "ui/doc/text_layout.h"

#include <algorithm>

namespace zanth::doc {

namespace {

// Half-leading split of a line height around a font's ascent and descent.
void line_share(const ComputedValues& v, FontInstance* font, float& above, float& below) {
    // With ascent 16, descent 4 and a line height of 30, each side gets 5 more, giving 21 above
    // and 9 below. A line height smaller than the font makes the leading negative, and the two
    // shares still add up to the line height. Without a font, the font size is split 80 to 20.
    float ascent = font ? font->ascent() : v.font_size * 0.8f;
    float descent = font ? font->descent() : v.font_size * 0.2f;
    float leading = (v.line_height_px() - ascent - descent) / 2;
    above = ascent + leading;
    below = descent + leading;
}

} // namespace

// Flattens an element's subtree into pieces in document order, appended to `out`, with the glyphs
// of its words appended to `shaped`. With `for_layout` set, inline blocks are really laid out;
// otherwise only their intrinsic widths are asked for, so measuring places nothing.
void Layout::collect_pieces(Element& element, float width, bool for_layout, std::vector<Piece>& out,
                            std::vector<ShapedGlyph>& shaped) {
    if (element.is_text()) {
        const ComputedValues& v = element.computed();
        FontInstance* font = font_of(v);
        float above = 0, below = 0;
        line_share(v, font, above, below);
        bool nowrap = v.white_space == WhiteSpace::nowrap;
        const std::string& text = element.text();
        size_t at = 0;
        while (at < text.size()) {
            if (is_space(text[at])) {
                while (at < text.size() && is_space(text[at])) ++at;
                // White space collapses across element borders: the search looks back past open
                // and close pieces, so a space before an inline element and another at its start
                // become one, with the first one's font and width.
                auto last = std::find_if(out.rbegin(), out.rend(), [](const Piece& p) {
                    return p.kind != Piece::Kind::open && p.kind != Piece::Kind::close;
                });
                if (last != out.rend() && last->kind == Piece::Kind::space) continue;
                Piece space{Piece::Kind::space, &element};
                space.font = font;
                space.width = font ? space_width(*font) : 0;
                space.above = above;
                space.below = below;
                space.nowrap = nowrap;
                out.push_back(space);
                continue;
            }
            // A word ends at white space or at the end of its text node. Letters that continue in
            // the next element form a second word piece, which the line breaker keeps attached
            // because no space lies between.
            size_t start = at;
            while (at < text.size() && !is_space(text[at])) ++at;
            Piece word{Piece::Kind::word, &element};
            word.font = font;
            word.above = above;
            word.below = below;
            // Shaped glyphs carry their position from the word's start.
            word.glyph_begin = shaped.size();
            if (font)
                word.width = fonts_.shape(*font, std::string_view(text).substr(start, at - start), shaped);
            word.glyph_end = shaped.size();
            word.min_width = word.width;
            out.push_back(word);
        }
        return;
    }
    if (for_layout ? out_of_flow(element)
                   : element.computed().display == Display::none ||
                         element.computed().position == Position::absolute)
        return;
    const ComputedValues& v = element.computed();
    // Whatever is not inline_flow enters the line as one unbreakable box.
    if (v.display != Display::inline_flow) {
        Piece atomic{Piece::Kind::atomic, &element};
        if (for_layout) {
            layout_element(element, {width, std::nullopt}, std::nullopt, std::nullopt, Sizing::shrink);
            Vec2 outer = element.box().size(BoxArea::margin);
            // The stored baseline counts from the border box, so the top margin is added: baseline
            // 20, margin 5 and outer height 40 give 25 above and 15 below. A box without a
            // baseline stands with its bottom margin edge on the line's baseline. The lookup must
            // follow layout_element, which settles the box's size.
            auto baseline = baselines_.find(&element);
            atomic.width = atomic.min_width = outer.x;
            atomic.above =
                baseline != baselines_.end() ? baseline->second + element.box().margin.top : outer.y;
            atomic.below = outer.y - atomic.above;
        } else {
            Intrinsic in = intrinsic(element);
            atomic.width = in.max;
            atomic.min_width = in.min;
        }
        out.push_back(atomic);
        return;
    }
    // Horizontal edges of an inline element become the widths of its open and close pieces, so
    // they push the neighbouring text aside. Vertical edges add nothing to the line.
    Box edges = edges_of(v, width);
    Piece open{Piece::Kind::open, &element};
    open.width = edges.margin.left + edges.border.left + edges.padding.left;
    out.push_back(open);
    for (int i = 0; i < element.child_count(true); ++i)
        collect_pieces(*element.child(i), width, for_layout, out, shaped);
    Piece close{Piece::Kind::close, &element};
    close.width = edges.margin.right + edges.border.right + edges.padding.right;
    out.push_back(close);
}

// The maximum is the whole run on one line, the minimum its widest single piece: words of 30 and
// 50 with a space of 5 give 85 and 50. Edges are resolved against a width of 0, as the real one is
// not known yet.
Layout::Intrinsic Layout::run_intrinsic(Element& container, const std::vector<Element*>& run) {
    std::vector<Piece> pieces;
    std::vector<ShapedGlyph> shaped;
    for (Element* e : run) collect_pieces(*e, 0, false, pieces, shaped);
    Intrinsic result;
    float line = 0;
    bool content = false;
    for (const Piece& p : pieces) {
        // Leading spaces are left out, as they are when lines are broken.
        if (p.kind == Piece::Kind::space && !content) continue;
        content = content || p.kind == Piece::Kind::word || p.kind == Piece::Kind::atomic;
        line += p.width;
        result.min = std::max(result.min, p.min_width);
    }
    result.max = line;
    // Text that may not wrap cannot become narrower than its full line.
    if (container.computed().white_space == WhiteSpace::nowrap) result.min = result.max;
    return result;
}

// Collects the pieces, assigns each a line and an x, derives line heights and alignment shifts,
// then gathers rectangles in the container's coordinates and hands them to finish_inline. Calling
// it again for the same run, as flex layout does, overwrites the earlier boxes and glyphs.
float Layout::layout_inline_run(Element& container, const std::vector<Element*>& run, Vec2 origin,
                                float width) {
    std::vector<Piece> pieces;
    std::vector<ShapedGlyph> shaped;
    for (Element* e : run) collect_pieces(*e, width, true, pieces, shaped);
    bool any = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) {
        return p.kind == Piece::Kind::word || p.kind == Piece::Kind::atomic;
    });
    if (!any) {
        for (Element* e : run)
            if (e->is_text()) {
                e->set_box({origin.x, origin.y}, Box());
                e->clear_text_layout();
            }
        return 0;
    }

    // Break into lines: a word or inline block that does not fit starts a new line when a
    // space or an inline block comes before it on the line.
    int line = 0;
    float x = 0;
    bool line_has_content = false;
    // The last piece that was not an open or close, so that element borders neither create nor
    // hide a place to break.
    const Piece* previous = nullptr;
    for (Piece& p : pieces) {
        bool content = p.kind == Piece::Kind::word || p.kind == Piece::Kind::atomic;
        // A space at the start of a line takes no width and is marked so that the line's
        // measurements ignore it.
        if (p.kind == Piece::Kind::space && !line_has_content) {
            p.skipped = true;
            p.line = line;
            p.x = x;
            continue;
        }
        // The small tolerance keeps rounding from wrapping a run whose width was computed from
        // these same pieces. A first word wider than the line stays there and overflows, as words
        // are not split.
        if (content && line_has_content && x + p.width > width + 0.01f) {
            // A nowrap space offers no break before a following word, and neither does another
            // word directly before it.
            bool breakable = p.kind == Piece::Kind::atomic ||
                             (previous && ((previous->kind == Piece::Kind::space && !previous->nowrap) ||
                                           previous->kind == Piece::Kind::atomic));
            if (breakable) {
                ++line;
                x = 0;
                line_has_content = false;
            }
        }
        p.line = line;
        p.x = x;
        x += p.width;
        if (content) line_has_content = true;
        if (p.kind != Piece::Kind::open && p.kind != Piece::Kind::close) previous = &p;
    }

    const ComputedValues& cv = container.computed();
    // The container's own font sets the least height of each line, even where the line holds
    // smaller text.
    FontInstance* strut_font = font_of(cv);
    float strut_above = 0, strut_below = 0;
    line_share(cv, strut_font, strut_above, strut_below);
    const int lines = line + 1;
    std::vector<float> above(static_cast<size_t>(lines), strut_above);
    std::vector<float> below(static_cast<size_t>(lines), strut_below);
    std::vector<float> right(static_cast<size_t>(lines), 0);
    for (const Piece& p : pieces) {
        size_t l = static_cast<size_t>(p.line);
        if (p.skipped) continue;
        // Spaces are left out, so a trailing one does not push centred or right-aligned text off
        // its place.
        if (p.kind != Piece::Kind::space) right[l] = std::max(right[l], p.x + p.width);
        if (p.kind == Piece::Kind::open || p.kind == Piece::Kind::close) continue;
        above[l] = std::max(above[l], p.above);
        below[l] = std::max(below[l], p.below);
    }
    std::vector<float> top(static_cast<size_t>(lines), 0);
    std::vector<float> shift(static_cast<size_t>(lines), 0);
    float y = 0;
    float factor = cv.text_align == TextAlign::center  ? 0.5f
                   : cv.text_align == TextAlign::right ? 1.0f
                                                       : 0.0f;
    for (size_t l = 0; l < static_cast<size_t>(lines); ++l) {
        top[l] = y;
        y += above[l] + below[l];
        // A line of 120 in a width of 200 moves by 40 when centred and by 80 when right-aligned. A
        // line that is too wide is not moved, so its start stays in view of the left edge.
        shift[l] = std::max(0.0f, (width - right[l]) * factor);
    }
    float last_baseline = top.back() + above.back();
    float total = y;

    // Rectangles in the container's border box, and the glyphs of each text node there.
    std::unordered_map<const Element*, Rect> rects;
    std::unordered_map<const Element*, std::vector<PlacedGlyph>> glyphs;
    // Merges rectangles, so a text node broken over several lines ends up with one box around all
    // its words.
    auto grow = [&](const Element* e, Rect r) {
        auto [it, fresh] = rects.emplace(e, r);
        if (fresh) return;
        Rect& u = it->second;
        float x1 = std::max(u.x + u.width, r.x + r.width), y1 = std::max(u.y + u.height, r.y + r.height);
        // The far edges were computed before the corner moves; taken afterwards, they would be
        // measured from the wrong origin.
        u.x = std::min(u.x, r.x);
        u.y = std::min(u.y, r.y);
        u.width = x1 - u.x;
        u.height = y1 - u.y;
    };
    for (Piece& p : pieces) {
        size_t l = static_cast<size_t>(p.line);
        float px = origin.x + p.x + shift[l];
        float baseline = origin.y + top[l] + above[l];
        if (p.kind == Piece::Kind::word) {
            float ascent = p.font ? p.font->ascent() : 0;
            float descent = p.font ? p.font->descent() : 0;
            // The box of a word follows the font's ascent and descent, not the line height, so
            // extra leading stays outside it.
            grow(p.element, {px, baseline - ascent, p.width, ascent + descent});
            auto& list = glyphs[p.element];
            for (size_t g = p.glyph_begin; g < p.glyph_end; ++g)
                list.push_back({shaped[g].glyph, {px + shaped[g].x, baseline}});
        } else if (p.kind == Piece::Kind::atomic) {
            Vec2 outer = p.element->box().size(BoxArea::margin);
            // This is the margin box; finish_inline adds the margins to reach the border box.
            grow(p.element, {px, baseline - p.above, outer.x, outer.y});
        } else if (p.kind == Piece::Kind::open) {
            // An empty inline element still sits where it starts.
            rects.emplace(p.element, Rect{px + p.width, origin.y + top[l], 0, 0});
        }
    }
    // The rectangles already count from the container's border box, so the top level has nothing
    // to subtract.
    for (Element* e : run) finish_inline(*e, {0, 0}, rects, glyphs);
    // The last line's baseline stands for the whole container, which matters when it sits as an
    // inline block in another line.
    baselines_[&container] = origin.y + last_baseline;
    return total;
}

// For an inline element, unites the rectangles of its children, recursing into nested inline
// elements; for text and inline blocks, returns what the line pass recorded.
Layout::Rect Layout::inline_rect(Element& element, std::unordered_map<const Element*, Rect>& rects) {
    if (!element.is_text() && element.computed().display == Display::inline_flow) {
        Rect result{};
        bool first = true;
        auto it = rects.find(&element);
        if (it != rects.end()) {
            result = it->second;
            // A zero-sized entry is just the mark left by the open piece. The first child replaces
            // it, since merging would stretch the box to that point.
            first = result.width == 0 && result.height == 0;
        }
        for (int i = 0; i < element.child_count(true); ++i) {
            Element* child = element.child(i);
            if (!child->is_text() && (child->computed().display == Display::none ||
                                      child->computed().position == Position::absolute))
                continue;
            auto found = rects.find(child);
            // Text without words and inline blocks without a record have no rectangle and would
            // pull the union to the origin. Inline elements are still entered, as theirs is
            // computed here.
            if (found == rects.end() &&
                (child->is_text() || child->computed().display != Display::inline_flow))
                continue;
            Rect r = inline_rect(*child, rects);
            if (first) {
                result = r;
                first = false;
                continue;
            }
            float x1 = std::max(result.x + result.width, r.x + r.width);
            float y1 = std::max(result.y + result.height, r.y + r.height);
            result.x = std::min(result.x, r.x);
            result.y = std::min(result.y, r.y);
            result.width = x1 - result.x;
            result.height = y1 - result.y;
        }
        // The union is stored, and a later call for the same element starts from it and arrives at
        // the same result.
        rects[&element] = result;
        return result;
    }
    auto it = rects.find(&element);
    return it == rects.end() ? Rect{} : it->second;
}

// Turns container coordinates into positions relative to each parent, going down the tree with the
// corner of the current box as the next origin.
void Layout::finish_inline(Element& element, Vec2 parent_origin,
                           std::unordered_map<const Element*, Rect>& rects,
                           std::unordered_map<const Element*, std::vector<PlacedGlyph>>& glyphs) {
    if (!element.is_text()) {
        const ComputedValues& v = element.computed();
        if (v.display == Display::none || v.position == Position::absolute) return;
        if (v.display != Display::inline_flow) {
            Rect r = inline_rect(element, rects);
            const Box& box = element.box();
            // An inline block was sized when its piece was collected, so only its position is set;
            // its content is not entered.
            place(element, {r.x + box.margin.left - parent_origin.x, r.y + box.margin.top - parent_origin.y},
                  0);
            return;
        }
    }
    Rect r = inline_rect(element, rects);
    Box box;
    box.content = {r.width, r.height};
    element.set_box({r.x - parent_origin.x, r.y - parent_origin.y}, box);
    if (element.is_text()) {
        // Clearing comes before the lookup, so text that has no glyphs this time does not keep old
        // ones.
        element.clear_text_layout();
        auto found = glyphs.find(&element);
        if (found == glyphs.end()) return;
        TextLayout& text = element.writable_text_layout();
        text.glyphs = std::move(found->second);
        for (PlacedGlyph& g : text.glyphs) {
            // Pens become relative to the text's own box: a box at y 10 with its baseline at 26
            // gets a pen y of 16. Moving the element later then needs no change to its glyphs.
            g.pen.x -= r.x;
            g.pen.y -= r.y;
        }
        return;
    }
    element.clear_text_layout();
    for (int i = 0; i < element.child_count(true); ++i)
        finish_inline(*element.child(i), {r.x, r.y}, rects, glyphs);
}

} // namespace zanth::doc
