// A context on a recording system interface, and a helper that places fixed boxes where
// layout would.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/doc/font_engine.h"
#include "ui/doc/text_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zanth::doc::testing {

class RecordingSystem : public SystemInterface {
public:
    double elapsed_time() override { return now; }
    void set_mouse_cursor(const std::string& name) override { cursors.push_back(name); }
    void log_message(LogType type, std::string_view message) override {
        (type == LogType::error ? errors : warnings).emplace_back(message);
    }

    double now = 0;
    std::vector<std::string> cursors;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Files served from memory by name; the rest from disk.
class MemoryFiles : public FileInterface {
public:
    bool read_file(const std::string& path, std::string& out, std::string& error) override {
        auto it = texts.find(path);
        if (it == texts.end()) return FileInterface::read_file(path, out, error);
        out = it->second;
        return true;
    }
    std::map<std::string, std::string> texts;
};

class DocTest : public ::testing::Test {
protected:
    // Listeners of a test live on its stack: the documents go first.
    void TearDown() override { context->unload_all_documents(); }

    Document* load(const std::string& text) {
        std::string error;
        Document* document = context->load_document(text, "test.rml", &error);
        EXPECT_NE(document, nullptr) << error;
        return document;
    }
    Element& by_id(Document& document, const std::string& id) {
        Element* element = document.element_by_id(id);
        if (!element) ADD_FAILURE() << "no element #" << id;
        return element ? *element : document;
    }

    RecordingSystem system;
    MemoryFiles files;
    Engine engine{&system, &files};
    Context* context = engine.create_context("test", {1280, 720});
};

// Gives an element a border box at absolute context coordinates.
inline void place(Element& element, float x, float y, float width, float height) {
    Vec2 origin;
    if (Element* parent = element.parent()) {
        origin = parent->absolute_offset(BoxArea::border);
        origin.x -= parent->scroll_offset().x;
        origin.y -= parent->scroll_offset().y;
    }
    Box box;
    box.content = {width, height};
    element.set_box({x - origin.x, y - origin.y}, box);
}

// Whether the glyphs layout last placed for an element (a select's shown value) are those of
// `text` in the element's font.
inline ::testing::AssertionResult shows_text(Engine& engine, const Element& element,
                                             const std::string& text) {
    const ComputedValues& v = element.computed();
    FontInstance* font = engine.fonts().instance(v.font_family, v.font_weight, v.font_style, v.font_size);
    if (!font) return ::testing::AssertionFailure() << "no font face is loaded";
    std::vector<ShapedGlyph> wanted;
    engine.fonts().shape(*font, text, wanted);
    const TextLayout* layout = element.text_layout();
    const size_t placed = layout ? layout->glyphs.size() : 0;
    bool same = placed == wanted.size();
    for (size_t i = 0; same && i < placed; ++i) same = layout->glyphs[i].glyph == wanted[i].glyph;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "#" << element.id() << " shows " << placed << " glyphs that are not the " << wanted.size()
           << " of \"" << text << "\"";
}

} // namespace zanth::doc::testing
