// The settings document: one update with nothing dirty against one with every variable of
// every model dirty (goal: a ratio of 0.1 or less, so a clean update re-reads no getter);
// and restyling, layout and geometry of a frame against the CPU rasteriser drawing the same
// geometry (goal: a ratio of 0.5 or less).
#include "menu_models.h"
#include "soft_renderer.h"
#include "ui/doc/controls.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The settings fixture shown on a context with menu-shaped models; null when it did not load.
zanth::doc::Document* show_settings(zanth::doc::Context& context, zanth::doc::testing::MenuModels& models,
                                    benchmark::State& state) {
    // The models are built into the context first, so that they are there when the document is
    // loaded.
    models.build(context);
    zanth::doc::Document* document =
        context.load_document_file(zanth::doc::testing::fixture_path("settings.rml"));
    // The failure is reported to the benchmark here, so a caller that gets null has only to
    // return.
    if (!document) {
        state.SkipWithError("settings.rml did not load");
        return nullptr;
    }
    document->show();
    return document;
}

// Times one update and nothing else, in nanoseconds; marking variables dirty stays outside the
// measurement.
double time_update(zanth::doc::Context& context) {
    const auto start = Clock::now();
    context.update();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_SettingsUpdateCleanVersusAllDirty(benchmark::State& state) {
    zanth::doc::Engine engine;
    zanth::doc::Context* context = engine.create_context("bench", {1920, 1080});
    zanth::doc::testing::MenuModels models;
    if (!show_settings(*context, models, state)) return;
    // The first update after loading does the document's initial work; left to the loop, it would
    // be counted as a clean one.
    context->update();
    double clean_ns = 0;
    double dirty_ns = 0;
    for (auto _ : state) {
        // The clean update has to come first: the dirty one after it uses up the marks, which
        // leaves the document clean for the next iteration. The benchmark's own time per iteration
        // covers both updates and the marking.
        clean_ns += time_update(*context);
        for (const auto& handle : models.handles) handle.dirty_all_variables();
        dirty_ns += time_update(*context);
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["clean_update_ns"] = clean_ns / updates;
    state.counters["dirty_update_ns"] = dirty_ns / updates;
    // Both totals cover the same number of updates, so their ratio equals the ratio of the
    // averages.
    state.counters["clean_to_dirty_ratio"] = clean_ns / dirty_ns;
}
BENCHMARK(BM_SettingsUpdateCleanVersusAllDirty)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

using zanth::doc::TextureHandle;
using zanth::doc::Vertex;

// Keeps a frame's geometry, scissor changes and textures, to draw them again elsewhere.
class GeometryRecorder : public zanth::doc::RenderInterfaceCompatibility {
public:
    // One recorded call. Geometry is kept as offsets into the shared vertex and index lists, not
    // as pointers, because those lists may move as they grow. The scissor kinds use `values`
    // instead: the first one as a flag, or the four as x, y, width and height.
    struct Call {
        enum class Kind { geometry, enable_scissor, set_scissor } kind;
        size_t first_vertex = 0, vertex_count = 0, first_index = 0, index_count = 0;
        TextureHandle texture = 0;
        zanth::doc::Vec2 translation;
        int values[4] = {0, 0, 0, 0};
    };

    // Drops the calls and their geometry but keeps the textures, which are made once and used by
    // later frames. Without this call before a render, the new frame would be appended to the old
    // one.
    void begin_frame() {
        calls_.clear();
        vertices_.clear();
        indices_.clear();
    }
    // Draws the recorded frame; textures are made in the target the first time.
    void replay(zanth::doc::testing::SoftRenderer& target) {
        // The recorded order matters: a scissor change applies to the geometry that follows it.
        for (const Call& c : calls_) {
            switch (c.kind) {
            case Call::Kind::enable_scissor:
                target.EnableScissorRegion(c.values[0] != 0);
                break;
            case Call::Kind::set_scissor:
                target.SetScissorRegion(c.values[0], c.values[1], c.values[2], c.values[3]);
                break;
            case Call::Kind::geometry:
                // Indices were stored unchanged and count from their own call's first vertex, so
                // the vertex pointer is moved to that vertex. After one quad of 4 vertices and 6
                // indices, the next call has first_vertex 4 and first_index 6, and its indices
                // still start at 0.
                target.RenderGeometry(vertices_.data() + c.first_vertex, static_cast<int>(c.vertex_count),
                                      indices_.data() + c.first_index, static_cast<int>(c.index_count),
                                      target_texture(target, c.texture), c.translation);
                break;
            }
        }
    }

    void RenderGeometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                        int index_count, TextureHandle texture, zanth::doc::Vec2 translation) override {
        // The list sizes are read before the inserts below, which makes them the offsets of this
        // call's first vertex and first index.
        Call call{Call::Kind::geometry,
                  vertices_.size(),
                  static_cast<size_t>(vertex_count),
                  indices_.size(),
                  static_cast<size_t>(index_count),
                  texture,
                  translation};
        vertices_.insert(vertices_.end(), vertices, vertices + vertex_count);
        indices_.insert(indices_.end(), indices, indices + index_count);
        calls_.push_back(call);
    }
    void EnableScissorRegion(bool enable) override {
        Call call{Call::Kind::enable_scissor};
        call.values[0] = enable;
        calls_.push_back(call);
    }
    void SetScissorRegion(int x, int y, int width, int height) override {
        Call call{Call::Kind::set_scissor};
        call.values[0] = x;
        call.values[1] = y;
        call.values[2] = width;
        call.values[3] = height;
        calls_.push_back(call);
    }
    // Textures from files are refused; those made from pixels through GenerateTexture are the ones
    // recorded.
    bool LoadTexture(TextureHandle&, zanth::doc::Size2i&, const std::string&) override { return false; }
    bool GenerateTexture(TextureHandle& handle, const std::uint8_t* pixels,
                         zanth::doc::Size2i size) override {
        // Handles count up from 1, since 0 stands for no texture, and are not used again after a
        // release.
        handle = next_++;
        // The pixels are copied, four bytes each, because the replay needs them after this call
        // has returned. A 256x256 texture takes 262,144 bytes.
        textures_[handle] = {
            size, std::vector<std::uint8_t>(pixels, pixels + static_cast<size_t>(size.width) *
                                                                 static_cast<size_t>(size.height) * 4u)};
        return true;
    }
    void ReleaseTexture(TextureHandle handle) override { textures_.erase(handle); }
    void SetTransform(const zanth::doc::Matrix4f*) override {}

private:
    struct Texture {
        zanth::doc::Size2i size;
        std::vector<std::uint8_t> pixels;
    };
    // Translates a recorder handle into one of the target, making the texture there at its first
    // use. The map does not note which target a handle belongs to, so one recorder must replay
    // into one target. A texture released before its first replay has no pixels left, and `at`
    // throws.
    TextureHandle target_texture(zanth::doc::testing::SoftRenderer& target, TextureHandle own) {
        if (own == 0) return 0;
        auto made = made_.find(own);
        if (made != made_.end()) return made->second;
        TextureHandle handle = 0;
        const Texture& t = textures_.at(own);
        target.GenerateTexture(handle, t.pixels.data(), t.size);
        made_[own] = handle;
        return handle;
    }

    std::vector<Call> calls_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::unordered_map<TextureHandle, Texture> textures_;
    std::unordered_map<TextureHandle, TextureHandle> made_;
    TextureHandle next_ = 1;
};

void BM_SettingsLayoutAndGeometryVersusRaster(benchmark::State& state) {
    zanth::doc::Engine engine;
    for (const char* style : {"Regular", "Italic", "Bold", "BoldItalic"})
        if (!engine.load_font_face(std::string(ZANTH_UI_FONTS_DIR) + "/LatoLatin-" + style + ".ttf")) {
            state.SkipWithError("the menu's fonts are not in the resources folder");
            return;
        }
    GeometryRecorder recorder;
    // Set before the context is made and the document loaded, so that their textures and geometry
    // reach the recorder.
    engine.set_render_interface(&recorder);
    zanth::doc::Context* context = engine.create_context("bench", {1920, 1080});
    zanth::doc::testing::MenuModels models;
    zanth::doc::Document* document = show_settings(*context, models, state);
    if (!document) return;
    // The controls page, the fullest one.
    dynamic_cast<zanth::doc::TabSet*>(document->element_by_id("config_tabset"))->set_active_tab(1);
    // One frame first, so that glyphs and the atlas texture are made before timing.
    context->update();
    // This untimed frame is recorded but not replayed: the recorder has its textures before the
    // loop, while the rasteriser makes its copies in the first timed replay.
    recorder.begin_frame();
    context->render();
    // The same size as the context, so the recorded coordinates fit the raster without scaling.
    zanth::doc::testing::SoftRenderer raster(1920, 1080, {40, 90, 60, 255});
    double layout_ns = 0;
    double raster_ns = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Marks the style dirty so that the update has to restyle; an unchanged document would
        // give it next to nothing to do.
        document->dirty_style();
        context->update();
        // Clearing the old frame and copying the new geometry into the recorder count as layout
        // time.
        recorder.begin_frame();
        context->render();
        auto drawn = Clock::now();
        // The raster share is the clear and the replay, with no work by the document in it.
        raster.clear({40, 90, 60, 255});
        recorder.replay(raster);
        auto rastered = Clock::now();
        layout_ns += std::chrono::duration<double, std::nano>(drawn - start).count();
        raster_ns += std::chrono::duration<double, std::nano>(rastered - drawn).count();
    }
    // The recorder is declared after the engine and so destroyed before it; the engine must not
    // keep a pointer to it.
    engine.set_render_interface(nullptr);
    const double frames = static_cast<double>(state.iterations());
    state.counters["layout_and_geometry_ns"] = layout_ns / frames;
    state.counters["raster_ns"] = raster_ns / frames;
    // Above 1 when restyling, layout and geometry take longer than drawing; the goal is 0.5 or
    // less.
    state.counters["layout_to_raster_ratio"] = layout_ns / raster_ns;
}
BENCHMARK(BM_SettingsLayoutAndGeometryVersusRaster)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
