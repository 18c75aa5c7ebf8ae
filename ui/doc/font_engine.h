// Font faces through FreeType: faces registered with a fallback flag, instances of a face
// at one size with their metrics and glyphs (rendered into the glyph atlas on first use),
// and the turning of text into positioned glyphs with the font's kerning.
#pragma once

#include "ui/doc/computed_values.h"
#include "ui/doc/glyph_atlas.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zanth::doc {

struct Glyph {
    float advance = 0; // pixels, unhinted: the font's advance scaled to the size
    int left = 0;      // bitmap offset from the pen position on the baseline; top grows up
    int top = 0;
    int width = 0;
    int height = 0;
    int page = -1; // atlas page, -1 for a glyph without ink
    int x = 0;
    int y = 0;
};

class FontFace;

// One face at one pixel size.
class FontInstance {
public:
    FontInstance(FontFace& face, float size);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    FontFace& face() const { return *face_; }
    float size() const { return size_; }
    // Distances from the baseline to the top and the bottom of the face's line.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    // The glyph by the face's glyph index; rendered into `atlas` on first use.
    const Glyph& glyph(unsigned index, GlyphAtlas& atlas);
    // Pixels to add between two glyphs of this face.
    float kerning(unsigned left, unsigned right) const;

private:
    friend class FontEngine;
    FontFace* face_;
    float size_;
    float ascent_ = 0;
    float descent_ = 0;
    void* ft_size_ = nullptr; // FT_Size
    std::unordered_map<unsigned, Glyph> glyphs_;
    // Characters already resolved to a face (this one or a fallback) and a glyph index.
    std::unordered_map<char32_t, std::pair<FontInstance*, unsigned>> characters_;
};

struct ShapedGlyph {
    const Glyph* glyph;
    float x; // pen position from the start of the run
};

class FontEngine {
public:
    using Log = std::function<void(const std::string&)>;
    // `warn` receives the engine's font problems (they are never fatal).
    explicit FontEngine(Log warn);
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Registers a face from the bytes of a font file; `weight` 0 takes the face's own
    // weight. A fallback face serves the glyphs that the chosen face lacks. False, with the
    // reason in `error`, when FreeType cannot read it.
    bool load_face(std::string bytes, const std::string& name, bool fallback, int weight, std::string& error);

    // The face that best serves a family list ("Lato, sans-serif"), weight and style, at a
    // size in whole pixels (rounded); any face when no family matches; null when no face
    // is loaded.
    FontInstance* instance(const std::string& families, int weight, FontStyle style, float size);

    // Appends the glyphs of UTF-8 text, each at its pen position from `x`, and returns the
    // pen position after the last. Characters the face lacks come from a fallback face, or
    // else draw as the face's notdef glyph.
    float shape(FontInstance& font, std::string_view text, std::vector<ShapedGlyph>& out, float x = 0);
    // The advance of text without keeping its glyphs.
    float measure(FontInstance& font, std::string_view text);

    GlyphAtlas& atlas() { return atlas_; }

private:
    struct Resolved {
        FontInstance* font;
        unsigned index;
    };
    Resolved resolve(FontInstance& font, char32_t code);
    FontInstance* sized(FontFace& face, float size);

    Log warn_;
    void* library_ = nullptr; // FT_Library
    std::vector<std::unique_ptr<FontFace>> faces_;
    std::unordered_map<std::string, std::unique_ptr<FontInstance>> instances_;
    GlyphAtlas atlas_;
    std::vector<ShapedGlyph> scratch_;
};

// The next code point of UTF-8 text at `at` (advanced past it); U+FFFD for bad bytes.
char32_t next_code_point(std::string_view text, size_t& at);

} // namespace zanth::doc
