// The host's renderer context: what the runtime's Gfx Thread drives. It owns the renderer application,
// turns the graphics options into its configuration, and wraps each graphics task in the host's
// display-list edits, tracer, canary and interpolation hooks. The runtime's start record names
// ZanthLumaraContext::create as its renderer factory.
#pragma once

#include "runtime/renderer_context.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumara {
class Application;
} // namespace Lumara

namespace zanth::capture {
class PresentCapture;
} // namespace zanth::capture

class ZanthLumaraContext final : public drovik::renderer::RendererContext {
public:
    // The factory: stores a new context in `out`, valid when the renderer was set up (else the setup
    // result and chosen API say why). Called once, on the Gfx Thread.
    static void create(std::unique_ptr<drovik::renderer::RendererContext>& out, std::uint8_t* rdram,
                       drovik::WindowHandle window, bool developer_mode);

    bool valid() override;
    bool update_config(const drovik::renderer::GraphicsConfig& applied,
                       const drovik::renderer::GraphicsConfig& fresh) override;
    void enable_present_early() override;
    void send_dl(const OSTask* task) override;
    void send_dummy_workload(std::uint32_t frame_buffer) override;
    void update_screen() override;
    void shutdown() override;
    std::uint32_t get_display_framerate() override;
    float get_resolution_scale() override;

    // Writes the frame the video interface shows to `path` as a PNG and answers the console's shot
    // with its size and mean level (size 0x0 and mean 0 when the frame cannot be read as an image).
    // With an empty path the frame goes to the --dump-dir folder under a name of its own, with a log line.
    void dump_vi_frame(std::uint64_t frame, const std::string& path);

    // Hands the host's capture callback to the renderer's present queue: present dumps, the "edges"
    // measurement and the latency measurement's frames.
    void setup_present_capture();

    // The owned renderer; null when setup failed.
    Lumara::Application* application() const { return application_.get(); }

    ~ZanthLumaraContext() override;

private:
    explicit ZanthLumaraContext(std::uint8_t* rdram);
    std::uint8_t* rdram_;
    std::uint32_t last_origin_ = 0;
    // The capture callback's state; the present queue's callback holds it as well.
    std::shared_ptr<zanth::capture::PresentCapture> capture_;
    std::unique_ptr<Lumara::Application> application_;
};
