// The game editor's "Render" tab: the frame-time plot and averages, the replacement pool and stream
// figures, the ubershader switches and the device's facts.
#include "lumara/inspector/game_editor.h"
#include "lumara/inspector/inspector.h"
#include "lumara/inspector/plot.h"

#include <imgui.h>

namespace Lumara {

namespace {

struct TimerLine {
    const char* plotLabel;
    const char* averageName; // in "Average <name>: ..."
};

// Indexed by the Timer enumerators, so the rows must keep their order. A timer added to the enum
// without a row here would leave null labels at the end of the array, and the compiler would
// accept it.
constexpr TimerLine timerLines[GameEditorContext::TimerCount] = {
    {"Present", "Present (OS)"},
    {"Renderer (CPU)", "Renderer (CPU)"},
    {"Renderer (GPU)", "Renderer (GPU)"},
    {"Matching", "Matching (CPU)"},
    {"Workload", "Workload"},
    {"Display List (API)", "Display List (API)"},
    {"Display List (CPU)", "Display List (CPU)"},
    {"Update Screen (API)", "Update Screen (API)"},
    {"Update Screen (VI Changed)", "Update Screen (VI Changed)"},
    {"Update Screen (CPU)", "Update Screen (CPU)"},
};

// 1024 * 1024, so 3145728 bytes are shown as 3.0 MB.
constexpr double bytesPerMegabyte = 1048576.0;

// Read and stored back every frame: the workload thread reads the switch at any time.
void atomicCheckbox(const char* label, std::atomic<bool>* value) {
    if (value == nullptr) return;
    bool on = value->load();
    ImGui::Checkbox(label, &on);
    value->store(on);
}

// The numbers follow the order of the Graphics API combo in the Configuration tab. Automatic, 3 in
// that combo, has no name here and falls to the default.
const char* graphicsAPIName(std::uint32_t api) {
    switch (api) {
    case 0:
        return "Graphics API: D3D12";
    case 1:
        return "Graphics API: Vulkan";
    case 2:
        return "Graphics API: Metal";
    default:
        return "Graphics API: Unknown";
    }
}

} // namespace

void GameEditor::drawRenderTab(const GameEditorContext& context, const Inspector& inspector) {
    // The averages and texture pool figures sit inside this branch too, so they disappear together
    // with the plot when beginPlot returns false. The lines from the shader count on are drawn
    // either way.
    if (plot::beginPlot("Frametimes", ImVec2(-1.0f, 0.0f))) {
        plot::setupYLimitsOnce(0.0, 20.0);
        plot::setupYAxis("ms", true);
        for (std::uint32_t i = 0; i < GameEditorContext::TimerCount; ++i) {
            const ProfilingTimer* timer = context.timers[i];
            if (timer == nullptr) continue;
            // Applies to the next plotted item, so it must stand directly before the plotLine call
            // of this timer. The line starts hidden and, as the call works once, can be shown
            // again afterwards.
            if (i == GameEditorContext::UpdateScreenAPI) plot::hideNextItemOnce();
            plot::plotLine(timerLines[i].plotLabel, timer->getData(), static_cast<int>(timer->getSize()),
                           static_cast<int>(timer->getIndex()));
        }
        plot::endPlot();
        for (std::uint32_t i = 0; i < GameEditorContext::TimerCount; ++i) {
            // A timer missing from the context has no curve above but keeps its text line, with an
            // average of 0.
            const double average = context.timers[i] != nullptr ? context.timers[i]->getAverage() : 0.0;
            // The rate is derived from the milliseconds: an average of 20 ms is shown as 1000 / 20
            // = 50.0 FPS.
            ImGui::Text("Average %s: %fms (%.1f FPS)\n", timerLines[i].averageName, average, 1000.0 / average);
        }
        ImGui::NewLine();
        ImGui::Text("Texture Pool Used: %.1f MB\n", static_cast<double>(context.replacementPoolUsed) / bytesPerMegabyte);
        ImGui::Text("Texture Pool Cached: %.1f MB\n",
                    static_cast<double>(context.replacementPoolCached) / bytesPerMegabyte);
        ImGui::Text("Texture Pool Limit: %1.f MB\n", static_cast<double>(context.replacementPoolLimit) / bytesPerMegabyte);
        // Calling an empty std::function would throw, so a missing callback counts as 0. The time
        // arrives in microseconds: 2500 is printed as 2.5 ms, with six decimals.
        const std::uint64_t streamTime = context.averageStreamLoadTime ? context.averageStreamLoadTime() : 0;
        ImGui::Text("Average Texture Stream: %fms\n", static_cast<double>(streamTime) / 1000.0);
    }

    ImGui::NewLine();
    const std::uint64_t specialized = context.specializedShaders ? context.specializedShaders() : 0;
    ImGui::Text("Specialized Shaders: %u", static_cast<unsigned>(specialized));
    ImGui::NewLine();
    atomicCheckbox("Ubershaders Only", context.ubershadersOnly);
    atomicCheckbox("Ubershaders Visible", context.ubershadersVisible);
    ImGui::NewLine();
    ImGui::TextUnformatted(graphicsAPIName(inspector.graphicsAPI()));

    ferrin::RenderDevice* device = inspector.device();
    const bool displayTiming = device != nullptr && device->getCapabilities().displayTiming;
    ImGui::Text("Display Refresh Rate (OS): %d\n", static_cast<int>(context.displayRefreshRate));
    // The swap chain's own rate is shown only if the device reports display timing, while the
    // window's monitor rate above needs neither device nor swap chain.
    if (displayTiming && inspector.swapChain() != nullptr) {
        ImGui::Text("Display Refresh Rate (RHI): %d\n", static_cast<int>(inspector.swapChain()->getRefreshRate()));
    }
    // Everything below reads the device, so a line that can do without one belongs above this
    // return.
    if (device == nullptr) return;
    const ferrin::RenderDeviceDescription& description = device->getDescription();
    const ferrin::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    ImGui::Text("Vendor ID: 0x%08x", static_cast<unsigned>(description.vendor));
    // Arguments of a printf-style call are not converted to fit the format, so the cast has to
    // match %016llx exactly, whatever integer type the description uses.
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
    // Built anew in each frame from the current capabilities; a further capability needs just one
    // more row, as the loop prints each pair as 1 or 0.
    const std::pair<const char*, bool> facts[] = {
        {"Raytracing", capabilities.raytracing},
        {"Raytracing State Update", capabilities.raytracingStateUpdate},
        {"Sample Locations", capabilities.sampleLocations},
        {"Descriptor Indexing", capabilities.descriptorIndexing},
        {"Scalar Block Layout", capabilities.scalarBlockLayout},
        {"Sampler Mirror Clamp To Edge", capabilities.samplerMirrorClampToEdge},
        {"Present Wait", capabilities.presentWait},
        {"Display Timing", capabilities.displayTiming},
        {"Prefer HDR", capabilities.preferHDR},
    };
    for (const auto& [name, value] : facts) ImGui::Text("%s: %d", name, value ? 1 : 0);
}

} // namespace Lumara
