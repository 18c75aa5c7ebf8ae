/*
 * Turns font bytes and UTF-8 text into positioned glyphs through FreeType. load_face keeps the
 * parsed faces, instance picks one for a family list and returns it at a pixel size, and shape
 * decodes text, resolves each character to a font and glyph index, and advances a pen. Glyphs are
 * rendered into the atlas when first needed and then cached per instance. Instances refer to faces
 * and faces to the library, so teardown follows that order.
 */
#include "ui/doc/font_engine.h"

#include "ui/doc/ascii_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zanth::doc {

namespace {

std::string error_text(FT_Error error) {
    // FT_Error_String returns null when FreeType was built without its error texts.
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

// 26.6 fixed point counts 64ths of a pixel: 96 becomes 1.5.
float from_26_6(FT_Pos value) {
    return static_cast<float>(value) / 64.0f;
}

} // namespace

class FontFace {
public:
    FontFace(std::string bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}
    ~FontFace() {
        if (face_) FT_Done_Face(face_);
    }

    // FreeType reads from this buffer without copying it, so it must stay unchanged until
    // FT_Done_Face. The destructor closes the face before the members are destroyed.
    std::string bytes_;
    std::string name_;
    FT_Face face_ = nullptr;
    std::string family_; // lower case
    int weight_ = 400;
    bool italic_ = false;
    bool fallback_ = false;
    FontEngine::Log* warn_ = nullptr;
};

// Each instance has its own FT_Size, so one face can serve several sizes. If that cannot be made,
// ft_size_ stays unset and glyph() answers with blank glyphs.
FontInstance::FontInstance(FontFace& face, float size) : face_(&face), size_(size) {
    FT_Size ft_size = nullptr;
    if (FT_New_Size(face.face_, &ft_size) != 0) return;
    ft_size_ = ft_size;
    // FT_Set_Char_Size changes the face's active size, so the new one is activated first. At 72
    // dpi a point equals a pixel: size 16 is passed as 1024 and gives 16 pixels per em.
    FT_Activate_Size(ft_size);
    FT_Set_Char_Size(face.face_, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72);
    // The horizontal header's line metrics, as the font states them; FreeType's own choice
    // otherwise.
    FT_Short ascender = face.face_->ascender;
    FT_Short descender = face.face_->descender;
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face.face_, FT_SFNT_HHEA));
        hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
        ascender = hhea->Ascender;
        descender = hhea->Descender;
    }
    ascent_ = from_26_6(FT_MulFix(ascender, ft_size->metrics.y_scale));
    // Descenders lie below the baseline and are normally negative; the sign is turned so that
    // descent_ is a positive distance.
    descent_ = -from_26_6(FT_MulFix(descender, ft_size->metrics.y_scale));
}

FontInstance::~FontInstance() {
    // Must happen while the face is still open, since FT_Done_Face also frees the face's sizes.
    if (ft_size_) FT_Done_Size(static_cast<FT_Size>(ft_size_));
}

const Glyph& FontInstance::glyph(unsigned index, GlyphAtlas& atlas) {
    auto found = glyphs_.find(index);
    if (found != glyphs_.end()) return found->second;
    // The entry is made before loading, so a glyph that fails is cached blank and its warning
    // comes once per instance.
    Glyph& glyph = glyphs_[index];
    if (!ft_size_) return glyph;
    FT_Face face = face_->face_;
    // Another instance of the same face may have been active since, and FT_Load_Glyph renders at
    // the active size.
    FT_Activate_Size(static_cast<FT_Size>(ft_size_));
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
    if (error != 0) {
        (*face_->warn_)("font " + face_->name_ + ": glyph " + std::to_string(index) + ": " +
                        error_text(error));
        return glyph;
    }
    FT_GlyphSlot slot = face->glyph;
    // The linear advance is 16.16 fixed point and keeps fractions of a pixel: 557056 becomes 8.5.
    glyph.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const FT_Bitmap& bitmap = slot->bitmap;
    int width = static_cast<int>(bitmap.width);
    int height = static_cast<int>(bitmap.rows);
    // A space has no bitmap but keeps the advance set above.
    if (width == 0 || height == 0) return glyph;
    std::vector<std::uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // Rows are stepped by pitch because they may be padded beyond the width.
        const unsigned char* in = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (int column = 0; column < width; ++column) {
            // Coverage is one byte per pixel. Mono bitmaps pack eight pixels into a byte, highest
            // bit first: column 10 tests bit 0x20 of byte 1. Other pixel modes stay at 0.
            std::uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = in[column];
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (in[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            coverage[static_cast<size_t>(row * width + column)] = value;
        }
    }
    int page = -1, x = 0, y = 0;
    // On failure the advance is already set, so the text keeps its spacing although this glyph has
    // no place in the atlas.
    if (!atlas.add(width, height, coverage.data(), width, page, x, y)) {
        (*face_->warn_)("font " + face_->name_ + ": glyph " + std::to_string(index) +
                        " does not fit the glyph atlas");
        return glyph;
    }
    glyph.width = width;
    glyph.height = height;
    glyph.page = page;
    glyph.x = x;
    glyph.y = y;
    return glyph;
}

float FontInstance::kerning(unsigned left, unsigned right) const {
    FT_Face face = face_->face_;
    if (!ft_size_ || !FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    // The delta is in font units: -100 at size 16 with 2000 units per em gives -0.8 pixels.
    return static_cast<float>(delta.x) * size_ / static_cast<float>(face->units_per_EM);
}

FontEngine::FontEngine(Log warn) : warn_(std::move(warn)) {
    FT_Library library = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error != 0)
        warn_("FreeType could not start: " + error_text(error) + "; text will not be drawn");
    else
        library_ = library;
}

FontEngine::~FontEngine() {
    // FT_Done_Size needs an open face and FT_Done_Face a running library, hence instances, faces,
    // library.
    instances_.clear();
    faces_.clear();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool FontEngine::load_face(std::string bytes, const std::string& name, bool fallback, int weight,
                           std::string& error) {
    if (!library_) {
        error = "FreeType is not available";
        return false;
    }
    // The bytes move into the heap object before FreeType sees them. Only the unique_ptr moves
    // later, so the address FreeType holds stays valid.
    auto face = std::make_unique<FontFace>(std::move(bytes), name);
    FT_Face ft_face = nullptr;
    FT_Error ft_error = FT_New_Memory_Face(static_cast<FT_Library>(library_),
                                           reinterpret_cast<const FT_Byte*>(face->bytes_.data()),
                                           static_cast<FT_Long>(face->bytes_.size()), 0, &ft_face);
    if (ft_error != 0) {
        error = error_text(ft_error);
        return false;
    }
    // Stored at once so that the early return below also closes the face.
    face->face_ = ft_face;
    // kerning() divides by units_per_EM, so zero is refused here.
    if (!FT_IS_SCALABLE(ft_face) || ft_face->units_per_EM == 0) {
        error = "not a scalable font";
        return false;
    }
    face->family_ = lower(ft_face->family_name ? ft_face->family_name : "");
    face->italic_ = (ft_face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->fallback_ = fallback;
    face->warn_ = &warn_;
    // The caller's weight wins, then the OS/2 table's if it is above zero, then 700 or 400 from
    // the bold flag.
    if (weight > 0) {
        face->weight_ = weight;
    } else if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft_face, FT_SFNT_OS2));
               os2 && os2->version != 0xFFFF && os2->usWeightClass > 0) {
        face->weight_ = os2->usWeightClass;
    } else {
        face->weight_ = (ft_face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    }
    faces_.push_back(std::move(face));
    return true;
}

FontInstance* FontEngine::sized(FontFace& face, float size) {
    // The face's address can serve as a key because faces_ holds pointers, so growing it does not
    // move a face. Sizes are keyed in 64ths: 16 gives 1024.
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&face)) + "/" +
                      std::to_string(std::lround(size * 64.0f));
    auto& slot = instances_[key];
    if (!slot) slot = std::make_unique<FontInstance>(face, size);
    return slot.get();
}

FontInstance* FontEngine::instance(const std::string& families, int weight, FontStyle style, float size) {
    // Written as a negation so that NaN is refused too. The smallest accepted size, 0.5, rounds up
    // to 1.
    if (faces_.empty() || !(size >= 0.5f)) return nullptr;
    size = std::round(size);
    bool italic = style == FontStyle::italic;
    // The lowest score wins, and on a tie the face loaded first. Asked for 700 upright, a 400
    // upright face scores 300 and a 700 italic one 10000, so slant outweighs weight, and being a
    // fallback outweighs both.
    auto best_of = [&](auto&& accept) {
        FontFace* best = nullptr;
        int best_score = 0;
        for (const auto& face : faces_) {
            if (!accept(*face)) continue;
            int score = std::abs(face->weight_ - weight) + (face->italic_ != italic ? 10000 : 0) +
                        (face->fallback_ ? 20000 : 0);
            if (!best || score < best_score) {
                best = face.get();
                best_score = score;
            }
        }
        return best;
    };
    size_t at = 0;
    // Names are tried in order, and the first with any loaded face decides, however far its weight
    // is off. In "Lato, Serif" the first comma is at 4, so the name spans 0 to 3 and the search
    // resumes at 5. Blank entries are skipped.
    while (at <= families.size()) {
        size_t comma = families.find(',', at);
        if (comma == std::string::npos) comma = families.size();
        size_t a = families.find_first_not_of(" \t", at);
        size_t b = families.find_last_not_of(" \t", comma == 0 ? 0 : comma - 1);
        at = comma + 1;
        if (a == std::string::npos || a >= comma || b < a) continue;
        std::string family = lower(std::string_view(families).substr(a, b - a + 1));
        if (FontFace* face = best_of([&](const FontFace& f) { return f.family_ == family; }))
            return sized(*face, size);
    }
    // No name matched: any ordinary face is better than a fallback one. If only fallbacks are
    // loaded, the first of them serves, and the check at the top ensures there is one.
    FontFace* face = best_of([](const FontFace& f) { return !f.fallback_; });
    if (!face) face = faces_.front().get();
    return sized(*face, size);
}

FontEngine::Resolved FontEngine::resolve(FontInstance& font, char32_t code) {
    auto cached = font.characters_.find(code);
    if (cached != font.characters_.end()) return {cached->second.first, cached->second.second};
    // Index 0 is the font's missing-glyph shape, used when no fallback has the character either.
    Resolved result{&font, 0};
    if (unsigned index = FT_Get_Char_Index(font.face().face_, code); index != 0) {
        result.index = index;
    } else {
        for (const auto& face : faces_) {
            // Fallbacks are asked in the order they were loaded, and the first that has the
            // character is used at the size of the requested font.
            if (!face->fallback_ || face.get() == &font.face()) continue;
            if (unsigned fallback_index = FT_Get_Char_Index(face->face_, code); fallback_index != 0) {
                result = {sized(*face, font.size()), fallback_index};
                break;
            }
        }
    }
    // Cached per instance, misses included, so the fallback search runs once for each character.
    font.characters_.emplace(code, std::make_pair(result.font, result.index));
    return result;
}

// Appends to out without clearing it and returns the pen position after the last glyph, so a
// caller can pass that back as x to continue a line.
float FontEngine::shape(FontInstance& font, std::string_view text, std::vector<ShapedGlyph>& out, float x) {
    size_t at = 0;
    FontInstance* previous_font = nullptr;
    unsigned previous_index = 0;
    while (at < text.size()) {
        char32_t code = next_code_point(text, at);
        Resolved r = resolve(font, code);
        // Kerning pairs exist only within one font, so none applies at the start or where a
        // fallback takes over.
        if (previous_font == r.font) x += r.font->kerning(previous_index, r.index);
        const Glyph& glyph = r.font->glyph(r.index, atlas_);
        out.push_back({&glyph, x});
        x += glyph.advance;
        previous_font = r.font;
        previous_index = r.index;
    }
    return x;
}

float FontEngine::measure(FontInstance& font, std::string_view text) {
    // shape appends, so the last measurement's glyphs must go. Measuring also renders the glyphs
    // into the atlas.
    scratch_.clear();
    return shape(font, text, scratch_);
}

// Needs at < text.size(). It moves at forward by at least one byte even on bad input, which is
// what lets shape's loop end.
char32_t next_code_point(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // A stray continuation byte or a sequence cut off by the end of the text costs one byte and
    // gives U+FFFD.
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2 to 4. E2
    // 82 AC starts as 2, then becomes 0x82 and finally 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            // Steps past the lead byte alone, so the byte that broke the sequence is read again as
            // a possible start.
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += static_cast<size_t>(length);
    return code;
}

} // namespace zanth::doc
