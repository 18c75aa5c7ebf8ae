// The renderer's user-facing settings: graphics API, output resolution and aspect, multisampling,
// filtering, refresh rate, colour format and developer switches; with their clamping, their JSON
// form and the configuration stream {"configuration": {...}} of the renderer's settings file.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <iosfwd>

namespace Lumara {

struct UserConfiguration {
    enum class GraphicsAPI : std::int32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
    enum class Resolution : std::int32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
    // Double: two swap-chain images; Triple: three.
    enum class DisplayBuffering : std::int32_t { Double = 0, Triple = 1 };
    enum class Antialiasing : std::int32_t { None = 0, MSAA2X = 1, MSAA4X = 2, MSAA8X = 3 };
    enum class Filtering : std::int32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };
    enum class AspectRatio : std::int32_t { Original = 0, Expand = 1, Manual = 2 };
    enum class Upscale2D : std::int32_t { Original = 0, ScaledOnly = 1, All = 2 };
    enum class RefreshRate : std::int32_t { Original = 0, Display = 1, Manual = 2 };
    enum class InternalColorFormat : std::int32_t { Standard = 0, High = 1, Automatic = 2 };
    enum class HardwareResolve : std::int32_t { Disabled = 0, Enabled = 1, Automatic = 2 };

    // 0.1 and 16/9 as 32-bit floats, widened.
    static constexpr double MinimumAspectTarget = static_cast<double>(0.1f);
    static constexpr double DefaultAspectTarget = static_cast<double>(16.0f / 9.0f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    DisplayBuffering displayBuffering = DisplayBuffering::Double;
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0; // used when resolution is Manual
    std::int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = DefaultAspectTarget; // width / height, used when aspectRatio is Manual
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = DefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    std::int32_t refreshRateTarget = 60; // frames per second, used when refreshRate is Manual
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // Brings every field into its range (a NaN stays as it is) and replaces an unsupported API
    // by Automatic. False when the API was unsupported.
    bool validate();

    // Reads the configuration stream. Any JSON error prints "JSON parsing error: ..." on
    // standard error, leaves the defaults and gives false. Does not validate.
    bool read(std::istream& stream);
    // Writes the configuration stream, indented by 4, with a final line feed. False when the
    // stream went bad.
    bool write(std::ostream& stream) const;

    std::uint32_t msaaSampleCount() const;

    static bool isGraphicsAPISupported(GraphicsAPI api);
    // 2, 4 or 8 for the MSAA values; 1 for None and anything out of range.
    static std::uint32_t sampleCountFromAntialiasing(Antialiasing antialiasing);
    // Automatic becomes Vulkan, the one API of this platform; every other value stays.
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI api);
};

// The JSON object of the record: its 19 fields by name, enumerations as their texts. Reading
// starts from the defaults and keeps them for missing keys; an unknown text reads as the first
// value of its enumeration. A value of the wrong type raises the JSON library's type error.
void to_json(nlohmann::json& json, const UserConfiguration& configuration);
void from_json(const nlohmann::json& json, UserConfiguration& configuration);

} // namespace Lumara
