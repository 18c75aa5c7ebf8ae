// The glyphs layout placed for one element: a text node's words, a select's shown value.
#pragma once

#include "ui/doc/font_engine.h"
#include "ui/doc/geometry.h"

#include <vector>

namespace zanth::doc {

struct PlacedGlyph {
    const Glyph* glyph;
    Vec2 pen; // on the baseline, from the element's own border box
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
};

} // namespace zanth::doc
