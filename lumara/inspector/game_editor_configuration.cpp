// The game editor's "Configuration" tab: the user configuration (saved), the emulator and enhancement
// configurations (not saved), each change marked for the hand-over at the end of the frame.
#include "lumara/frame/render_target.h"
#include "lumara/inspector/game_editor.h"
#include "lumara/inspector/inspector.h"

#include <imgui.h>

#include <initializer_list>

namespace Lumara {

namespace {

using Config = UserConfiguration;

void sectionTitle(const char* title) {
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::TextUnformatted(title);
    ImGui::Separator();
}

// The index is cast straight to the enum, so the items must stand in the order of the enumerators'
// values, counted from 0 without gaps. The value stays untouched until the combo reports a choice.
template <typename Enum>
bool enumCombo(const char* label, Enum& value, std::initializer_list<const char*> items) {
    int index = static_cast<int>(value);
    if (!ImGui::Combo(label, &index, items.begin(), static_cast<int>(items.size()))) return false;
    value = static_cast<Enum>(index);
    return true;
}

// A checkbox over a 32-bit boolean.
bool checkbox(const char* label, std::uint32_t& value) {
    // Every nonzero value shows as ticked, but it is rewritten as 1 or 0 only on a click, so
    // merely drawing the box never alters the record.
    bool on = value != 0;
    if (!ImGui::Checkbox(label, &on)) return false;
    value = on ? 1 : 0;
    return true;
}

// Steps of 0.0 make ImGui leave out the plus and minus buttons.
bool doubleInput(const char* label, double& value) { return ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6f"); }

constexpr const char* restartText = "You must restart the application for this change to be applied.";

// Offers only the sample counts the device can use, and sets the mark when one is picked. The
// multisampling update itself is not started here: GameEditor::draw notices the changed count at
// the end of the frame.
void antialiasingCombo(const GameEditorContext& context, const Inspector& inspector, Config& config, bool& mark) {
    static const char* const names[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    ferrin::RenderDevice* device = inspector.device();
    const bool sampleLocations = device != nullptr && device->getCapabilities().sampleLocations;
    std::uint32_t supported = 0;
    if (device != nullptr) {
        // A count must be supported by both the colour and the depth format. With masks 1111 and
        // 0111 in binary, the result is 0111 and the highest count drops out.
        supported = device->getSampleCountsSupported(RenderTarget::colorBufferFormat(context.usesHDR)) &
                    device->getSampleCountsSupported(RenderTarget::depthBufferFormat);
    }
    const int current = static_cast<int>(config.antialiasing);
    // Without sample locations, or without a device, the combo is greyed out but still shows the
    // current setting.
    ImGui::BeginDisabled(!sampleLocations);
    // The range check keeps a value outside the four names from indexing past the array; the
    // preview is then empty.
    if (ImGui::BeginCombo("Antialiasing", current >= 0 && current < 4 ? names[current] : "")) {
        for (int i = 0; i < 4; ++i) {
            const auto value = static_cast<Config::Antialiasing>(i);
            // The sample count doubles as its own bit in the mask. Without a device the mask is 0.
            if ((supported & Config::sampleCountFromAntialiasing(value)) == 0) continue;
            if (ImGui::Selectable(names[i], i == current)) {
                config.antialiasing = value;
                mark = true;
            }
            if (i == current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

} // namespace

void GameEditor::drawConfigurationTab(const GameEditorContext& context, const Inspector& inspector, Marks& marks) {
    // The fields leave their labels room for the longest of them: ImGui's share of the width would cut
    // the labels short in a narrow window.
    const ImGuiStyle& style = ImGui::GetStyle();
    // A negative width makes ImGui end each field that many pixels before the right edge. A label
    // of 200 with an inner spacing of 4 and a scrollbar of 14 reserves 218. If a longer label is
    // added to a field, it has to be the one measured here.
    ImGui::PushItemWidth(-(ImGui::CalcTextSize("Extended GBI Aspect Ratio Mode").x + style.ItemInnerSpacing.x +
                           style.ScrollbarSize));
    drawConfigurationFields(context, inspector, marks);
    ImGui::PopItemWidth();
}

// Draws each section whose record is present and writes edits straight into it. Fields that depend
// on a mode are tested after that mode's combo, so they appear in the frame in which the mode is
// picked.
void GameEditor::drawConfigurationFields(const GameEditorContext& context, const Inspector& inspector, Marks& marks) {
    if (context.userConfig != nullptr) {
        Config& config = *context.userConfig;
        // The combo yields 0 to 2, so 3 can stand for not yet recorded. The value is taken before
        // the combo below can change it, and later frames keep it.
        if (initialColorFormat_ == 3) initialColorFormat_ = static_cast<std::int32_t>(config.internalColorFormat);
        bool& general = marks.userConfig;
        // A mark here makes handOver set targetsInvalid as well; the general mark passes the
        // settings on without it.
        bool& resolution = marks.resolution;

        sectionTitle("User Configuration (persistent)");
        // The |= operator always evaluates its right side, so the widget is drawn even when the
        // mark is already set. A short-circuiting || would make the later fields vanish for the
        // frame after the first change.
        general |= enumCombo("Graphics API", config.graphicsAPI, {"D3D12", "Vulkan", "Metal", "Automatic"});
        if (!Config::isGraphicsAPISupported(config.graphicsAPI)) {
            // The resolved API is compared with the running one, so Automatic asks for a restart
            // only if it resolves to a different API.
            ImGui::TextUnformatted("This API is not available on this platform!");
        } else if (static_cast<std::uint32_t>(Config::resolveGraphicsAPI(config.graphicsAPI)) != inspector.graphicsAPI()) {
            ImGui::TextUnformatted(restartText);
        }

        resolution |= enumCombo("Resolution Mode", config.resolution, {"Original", "Window Integer Scale", "Manual"});
        if (config.resolution == Config::Resolution::Manual) {
            resolution |= doubleInput("Resolution Multiplier", config.resolutionMultiplier);
        }
        general |= ImGui::InputInt("Downsample Multiplier", &config.downsampleMultiplier, 1, 100);
        antialiasingCombo(context, inspector, config, general);
        general |= enumCombo("Filtering", config.filtering, {"Nearest", "Linear", "Pixel Scaling"});
        resolution |= enumCombo("Aspect Ratio Mode", config.aspectRatio, {"Original", "Expand", "Manual"});
        if (config.aspectRatio == Config::AspectRatio::Manual) {
            resolution |= doubleInput("Aspect Ratio", config.aspectTarget);
        }
        general |= enumCombo("Extended GBI Aspect Ratio Mode", config.extAspectRatio, {"Original", "Expand", "Manual"});
        if (config.extAspectRatio == Config::AspectRatio::Manual) {
            general |= doubleInput("Extended GBI Aspect Ratio", config.extAspectTarget);
        }
        general |= enumCombo("Upscale 2D Mode", config.upscale2D, {"Original", "Scaled Only", "All"});
        general |= enumCombo("Refresh Rate Mode", config.refreshRate, {"Original", "Display", "Manual"});
        if (config.refreshRate == Config::RefreshRate::Manual) {
            general |= ImGui::InputInt("Refresh Rate Target", &config.refreshRateTarget, 1, 100);
        }
        general |= enumCombo("Color Format", config.internalColorFormat, {"Standard", "High", "Automatic"});
        // Compared with the recorded first value, not the previous one, so choosing the original
        // format again removes the message.
        if (static_cast<std::int32_t>(config.internalColorFormat) != initialColorFormat_) {
            ImGui::TextUnformatted(restartText);
        }
        if (enumCombo("Hardware Resolve", config.hardwareResolve, {"Disabled", "Enabled", "Automatic"})) {
            general = true;
            // Enabled and Automatic both turn the switch on; only Disabled turns it off.
            if (context.hardwareResolve != nullptr) {
                *context.hardwareResolve = config.hardwareResolve != Config::HardwareResolve::Disabled;
            }
        }
        general |= ImGui::Checkbox("Three-Point Filtering", &config.threePointFiltering);
        general |= ImGui::Checkbox("High Performance State", &config.idleWorkActive);
    }

    // These edits set only the emulator mark, so handOver copies the record without raising
    // userConfigChanged, which is what requests a save.
    if (context.emulatorConfig != nullptr) {
        EmulatorConfiguration& emulator = *context.emulatorConfig;
        sectionTitle("Emulator Configuration (not persistent)");
        ImGui::TextUnformatted("Dither");
        ImGui::Indent();
        marks.emulator |= ImGui::Checkbox("Post Blend Noise", &emulator.postBlendNoise);
        marks.emulator |= ImGui::Checkbox("Post Blend Noise Negative", &emulator.postBlendNoiseNegative);
        ImGui::Unindent();
        ImGui::TextUnformatted("Framebuffer");
        ImGui::Indent();
        marks.emulator |= ImGui::Checkbox("Render to RAM", &emulator.renderToRAM);
        marks.emulator |= ImGui::Checkbox("Copy with GPU", &emulator.copyWithGPU);
        ImGui::Unindent();
    }

    if (context.enhancementConfig != nullptr) {
        // Only the controls the renderer's threads read from the shared copy mark a change; the others
        // are read by the display-list side from this record directly.
        EnhancementConfiguration& enhancement = *context.enhancementConfig;
        bool& mark = marks.enhancement;
        sectionTitle("Enhancement Configuration (not persistent)");
        // The controls run at once, between Indent and Unindent, so lambdas that capture locals by
        // reference stay valid.
        const auto group = [](const char* title, const auto& controls) {
            ImGui::TextUnformatted(title);
            ImGui::Indent();
            controls();
            ImGui::Unindent();
        };
        group("Framebuffer", [&] { checkbox("Reinterpretation Fix ULS", enhancement.reinterpretationFixULS); });
        group("Presentation", [&] {
            // ImGui shows the label up to the ## and uses the whole string for the widget's ID,
            // which keeps the short name Mode distinct.
            mark |= enumCombo("Mode##Presentation", enhancement.presentationMode,
                              {"Console", "Skip Buffering", "Present Early"});
            mark |= checkbox("Remove Black Borders", enhancement.removeBlackBorders);
        });
        group("Rect", [&] { mark |= ImGui::Checkbox("Fix LR with Scissor", &enhancement.fixRectLR); });
        group("F3DEX", [&] { ImGui::Checkbox("Force Branch", &enhancement.forceBranch); });
        group("S2DEX", [&] {
            ImGui::Checkbox("Fix Bilerp Mismatch", &enhancement.fixBilerpMismatch);
            ImGui::Checkbox("Framebuffer Fast Path", &enhancement.framebufferFastPath);
        });
        group("Textures", [&] { mark |= ImGui::Checkbox("Scale LOD", &enhancement.scaleLOD); });
    }
}

} // namespace Lumara
