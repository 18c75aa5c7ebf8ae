// One layout pass over a context: every shown document's boxes (block flow, lines of text
// and inline blocks, flex rows and columns, scroll containers, absolutely placed boxes and
// the controls' parts), written into the elements for hit testing, scrolling and drawing.
#pragma once

#include "ui/doc/element.h"
#include "ui/doc/font_engine.h"
#include "ui/doc/text_layout.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace zanth::doc {

class Context;
class InputRange;
class Select;

class Layout {
public:
    Layout(Context& context, FontEngine& fonts);
    void run();

    // Boxes one pass lays out at most: a document whose nesting would make layout take
    // longer is left partly unlaid, with a warning.
    static constexpr long max_layouts = 200000;

    // Pixel width of the plain vertical scrollbar at a dp ratio.
    static float scrollbar_width(float dp_ratio) { return 8.0f * dp_ratio; }

private:
    struct Containing {
        float width = 0;
        std::optional<float> height;
    };
    enum class Sizing { fill, shrink };
    struct Intrinsic {
        float min = 0;
        float max = 0;
    };
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    // One piece of a line: a word, a space, an inline block, or the start or end of an
    // inline element.
    struct Piece {
        enum class Kind { word, space, atomic, open, close } kind;
        Element* element;
        FontInstance* font = nullptr;
        size_t glyph_begin = 0;
        size_t glyph_end = 0;
        float width = 0;
        float min_width = 0;
        float above = 0; // from the baseline to the top of its line box share
        float below = 0;
        bool nowrap = false;
        bool skipped = false;
        int line = 0;
        float x = 0;
    };

    // Sizes an element (its content laid out inside); the caller places it.
    void layout_element(Element& element, const Containing& containing, std::optional<float> forced_width,
                        std::optional<float> forced_height, Sizing sizing);
    float layout_content(Element& element, const Box& box, float width, std::optional<float> height);
    float layout_flow(Element& element, Vec2 inset, float width, std::optional<float> height);
    float layout_flex(Element& element, Vec2 inset, float width, std::optional<float> height);
    float layout_select(Select& select, const Box& box, float width, std::optional<float> height);
    float layout_range(InputRange& range, Vec2 inset, float width, std::optional<float> height);
    // Lines of text and inline blocks of `run` (children of `container`), from `origin` in
    // the container's border box; returns their height.
    float layout_inline_run(Element& container, const std::vector<Element*>& run, Vec2 origin, float width);
    void layout_absolutes();

    void collect_pieces(Element& element, float width, bool for_layout, std::vector<Piece>& out,
                        std::vector<ShapedGlyph>& shaped);
    void finish_inline(Element& element, Vec2 parent_origin, std::unordered_map<const Element*, Rect>& rects,
                       std::unordered_map<const Element*, std::vector<PlacedGlyph>>& glyphs);
    Rect inline_rect(Element& element, std::unordered_map<const Element*, Rect>& rects);

    Intrinsic intrinsic(Element& element);         // the margin box's contribution
    Intrinsic content_intrinsic(Element& element); // the content box alone
    Intrinsic run_intrinsic(Element& container, const std::vector<Element*>& run);

    // Whether a child takes no place in its parent's flow (not displayed, or absolutely
    // placed: then it is laid out after the flow).
    bool out_of_flow(Element& element);
    // Sets the position within the parent, moved by relative offsets.
    void place(Element& element, Vec2 position, float containing_width);
    Box edges_of(const ComputedValues& values, float containing_width) const;
    FontInstance* font_of(const ComputedValues& values);
    float space_width(FontInstance& font);
    std::string select_label(Select& select) const;
    void clear_boxes(Element& element);

    Context& context_;
    FontEngine& fonts_;
    float dp_ratio_;
    std::unordered_map<const Element*, Intrinsic> intrinsic_cache_;
    std::unordered_map<const Element*, float> baselines_; // from the border box's top
    std::unordered_map<std::string, FontInstance*> font_cache_;
    std::unordered_map<const FontInstance*, float> space_cache_;
    std::vector<ShapedGlyph> shaped_;
    std::vector<Element*> absolutes_;
    long layouts_ = 0;
};

} // namespace zanth::doc
