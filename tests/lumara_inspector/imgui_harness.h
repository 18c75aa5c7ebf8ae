// A headless Dear ImGui context for driving editors in tests as a person would: a display, a built
// font atlas, mouse and keyboard input through the IO record, and the text each frame showed, read
// back from the glyph quads of its draw lists, so that a widget is found by its visible label.
#pragma once

#include "lumara/inspector/imgui_compat.h"

#include <imgui.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zanth::test {

class ImGuiHarness {
public:
    struct Text {
        std::string text;
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    };

    // `body` is drawn every frame inside a fixed window over the left part of the display; a body may
    // open further windows with sideWindow.
    explicit ImGuiHarness(std::function<void()> body) : draw(std::move(body)) {
        context = ImGui::CreateContext();
        setUp();
    }

    // Frames drawn whole by `driver`, which begins and ends each one itself on the current context
    // (an inspector's); the harness reads them and feeds their input.
    struct DrivenFrames {};
    ImGuiHarness(DrivenFrames, std::function<void()> driver) : draw(std::move(driver)), driven(true) { setUp(); }

    void setUp() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 1024.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = away;
        Lumara::imgui::mapNamedKeys(io);
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        font = io.Fonts->Fonts[0];
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) glyphs[{glyph.U0, glyph.V0}] = &glyph;
        }
    }

    // A fixed window, by default right of the main one, for a further panel such as a property
    // editor; a later window lies over an earlier one.
    static void sideWindow(const char* name, const std::function<void()>& panel, ImVec2 at = ImVec2(660.0f, 0.0f),
                           ImVec2 size = ImVec2(620.0f, 780.0f)) {
        ImGui::SetNextWindowPos(at);
        ImGui::SetNextWindowSize(size);
        ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
        panel();
        ImGui::End();
    }

    ~ImGuiHarness() {
        if (!driven) ImGui::DestroyContext(context);
    }
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // Draws one frame with the input as it stands, and reads back what it showed.
    void frame() {
        if (driven) {
            draw();
        } else {
            ownFrame();
        }
        readTexts();
        ImGuiIO& io = ImGui::GetIO();
        for (int key = 0; key < ImGuiKey_COUNT; ++key) {
            if (releaseAfterFrame[key]) Lumara::imgui::addKeyEvent(io, static_cast<ImGuiKey>(key), false);
            releaseAfterFrame[key] = false;
        }
    }

    // The first text of the last frame equal to `label` (or, given `row`, the one on the same line as
    // the text `row`).
    std::optional<Text> find(std::string_view label, std::string_view row = {}) const {
        std::optional<Text> rowText;
        if (!row.empty()) {
            rowText = find(row);
            if (!rowText) return std::nullopt;
        }
        for (const Text& text : texts) {
            if (text.text != label) continue;
            if (rowText && std::fabs(text.centre().y - rowText->centre().y) > 4.0f) continue;
            return text;
        }
        return std::nullopt;
    }

    // The last text of the last frame equal to `label`: the one on top, as draw lists come back to
    // front (a combo's list over the window that opened it).
    std::optional<Text> findTopmost(std::string_view label) const {
        for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
            if (text->text == label) return *text;
        }
        return std::nullopt;
    }

    bool shows(std::string_view label) const { return find(label).has_value(); }

    // Moves the mouse to `at`, then presses and releases the left button over three frames.
    void clickAt(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        idle(); // keep the next click from counting as a double click
    }

    // Clicks the middle of the text `label`; false when no such text is shown.
    bool click(std::string_view label, std::string_view row = {}) {
        const auto text = find(label, row);
        if (!text) return false;
        clickAt(text->centre());
        return true;
    }

    // Holds the button at `from`, moves the mouse by `delta` in `steps` frames, and lets go.
    void drag(ImVec2 from, ImVec2 delta, int steps = 10) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        frame();
        io.MouseDown[0] = true;
        frame();
        for (int i = 1; i <= steps; ++i) {
            io.MousePos = ImVec2(from.x + delta.x * static_cast<float>(i) / static_cast<float>(steps),
                                 from.y + delta.y * static_cast<float>(i) / static_cast<float>(steps));
            frame();
        }
        io.MouseDown[0] = false;
        frame();
        idle();
    }

    // The value field of a drag or input widget whose label is drawn to its right: a point just
    // left of the label.
    std::optional<ImVec2> fieldLeftOf(std::string_view label) const {
        const auto text = find(label);
        if (!text) return std::nullopt;
        return ImVec2(text->min.x - 20.0f, text->centre().y);
    }

    // Selects everything in the focused text field and types `typed` in one frame; then lets windows
    // that fit their content settle.
    void replaceText(std::string_view typed) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        pressKey(ImGuiKey_A);
        frame();
        io.KeyCtrl = false;
        frame();
        for (char c : typed) io.AddInputCharacter(static_cast<unsigned char>(c));
        frame();
        frame();
        frame();
    }

    // The key is down for the next frame and released after it.
    void pressKey(ImGuiKey key) {
        Lumara::imgui::addKeyEvent(ImGui::GetIO(), key, true);
        releaseAfterFrame[key] = true;
    }

    void idle(int frames = 30) {
        ImGui::GetIO().MousePos = away;
        for (int i = 0; i < frames; ++i) frame();
    }

    const std::vector<Text>& shown() const { return texts; }

private:
    // One frame of the harness's own: the body inside a fixed window.
    void ownFrame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(650.0f, 780.0f));
        ImGui::Begin("Harness", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings);
        draw();
        ImGui::End();
        ImGui::Render();
    }

    // Rebuilds the shown texts from the glyph quads: a glyph continues the text before it when it
    // sits on the same line at the pen position the earlier glyphs (and skipped spaces) left.
    void readTexts() {
        texts.clear();
        const ImDrawData* data = ImGui::GetDrawData();
        const float space = font->FindGlyph(' ')->AdvanceX;
        for (int list = 0; list < data->CmdListsCount; ++list) {
            const ImDrawList* drawList = data->CmdLists[list];
            const auto& indices = drawList->IdxBuffer;
            const auto& vertices = drawList->VtxBuffer;
            float pen = 0.0f;
            float lineTop = 0.0f;
            long current = -1;
            for (int i = 0; i + 2 < indices.Size;) {
                const ImDrawIdx a = indices[i];
                const bool quad = i + 5 < indices.Size && indices[i + 1] == a + 1 && indices[i + 2] == a + 2 &&
                                  indices[i + 3] == a && indices[i + 4] == a + 2 && indices[i + 5] == a + 3;
                const auto glyph = quad ? glyphs.find({vertices[a].uv.x, vertices[a].uv.y}) : glyphs.end();
                if (glyph == glyphs.end()) {
                    current = -1;
                    i += 3;
                    continue;
                }
                const ImFontGlyph& g = *glyph->second;
                const float x = vertices[a].pos.x - g.X0;
                const float top = vertices[a].pos.y - g.Y0;
                bool continues = current >= 0 && std::fabs(top - lineTop) < 0.5f && x >= pen - 0.5f;
                int spaces = 0;
                if (continues) {
                    const float gap = (x - pen) / space;
                    spaces = static_cast<int>(std::lround(gap));
                    continues = std::fabs(gap - static_cast<float>(spaces)) < 0.1f && spaces <= 2;
                }
                if (!continues) {
                    spaces = 0;
                    texts.push_back({std::string(), ImVec2(x, top), ImVec2(x, top + font->FontSize)});
                    current = static_cast<long>(texts.size()) - 1;
                    lineTop = top;
                }
                Text& text = texts[static_cast<size_t>(current)];
                text.text.append(static_cast<size_t>(spaces), ' ');
                text.text.push_back(static_cast<char>(g.Codepoint));
                pen = x + g.AdvanceX;
                text.max.x = pen;
                i += 6;
            }
        }
    }

    static inline const ImVec2 away{-50.0f, -50.0f}; // over no window

    std::function<void()> draw;
    ImGuiContext* context = nullptr;
    bool driven = false;
    ImFont* font = nullptr;
    std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
    std::vector<Text> texts;
    bool releaseAfterFrame[ImGuiKey_COUNT] = {};
};

} // namespace zanth::test
