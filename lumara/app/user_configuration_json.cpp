// The JSON form of the user configuration and its configuration stream.
#include "lumara/app/user_configuration.h"

#include "lumara/app/json_numbers.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <istream>
#include <ostream>

namespace Lumara {

using json = nlohmann::json;
using UC = UserConfiguration;

// Each enumeration's texts in value order. The library's enumeration tables write a value
// missing from the table as its first text and read a text missing from it as its first value.
NLOHMANN_JSON_SERIALIZE_ENUM(UC::GraphicsAPI, {{UC::GraphicsAPI::D3D12, "D3D12"},
                                               {UC::GraphicsAPI::Vulkan, "Vulkan"},
                                               {UC::GraphicsAPI::Metal, "Metal"},
                                               {UC::GraphicsAPI::Automatic, "Automatic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::Resolution, {{UC::Resolution::Original, "Original"},
                                              {UC::Resolution::WindowIntegerScale, "WindowIntegerScale"},
                                              {UC::Resolution::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::Antialiasing, {{UC::Antialiasing::None, "None"},
                                                {UC::Antialiasing::MSAA2X, "MSAA2X"},
                                                {UC::Antialiasing::MSAA4X, "MSAA4X"},
                                                {UC::Antialiasing::MSAA8X, "MSAA8X"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::Filtering,
                             {{UC::Filtering::Nearest, "Nearest"},
                              {UC::Filtering::Linear, "Linear"},
                              {UC::Filtering::AntiAliasedPixelScaling, "AntiAliasedPixelScaling"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::AspectRatio, {{UC::AspectRatio::Original, "Original"},
                                               {UC::AspectRatio::Expand, "Expand"},
                                               {UC::AspectRatio::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::Upscale2D, {{UC::Upscale2D::Original, "Original"},
                                             {UC::Upscale2D::ScaledOnly, "ScaledOnly"},
                                             {UC::Upscale2D::All, "All"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::RefreshRate, {{UC::RefreshRate::Original, "Original"},
                                               {UC::RefreshRate::Display, "Display"},
                                               {UC::RefreshRate::Manual, "Manual"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::InternalColorFormat, {{UC::InternalColorFormat::Standard, "Standard"},
                                                       {UC::InternalColorFormat::High, "High"},
                                                       {UC::InternalColorFormat::Automatic, "Automatic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(UC::HardwareResolve, {{UC::HardwareResolve::Disabled, "Disabled"},
                                                   {UC::HardwareResolve::Enabled, "Enabled"},
                                                   {UC::HardwareResolve::Automatic, "Automatic"}})
// DisplayBuffering has no texts: the library stores it as its number.

void to_json(json& out, const UserConfiguration& c) {
    // Each name must match the one from_json looks up, or the setting would fall back to its
    // default on reading without a message. The order here does not reach the file: the library's
    // object sorts its keys, so antialiasing comes first.
    out = json{
        {"graphicsAPI", c.graphicsAPI},
        {"resolution", c.resolution},
        {"displayBuffering", c.displayBuffering},
        {"antialiasing", c.antialiasing},
        {"resolutionMultiplier", c.resolutionMultiplier},
        {"downsampleMultiplier", c.downsampleMultiplier},
        {"filtering", c.filtering},
        {"aspectRatio", c.aspectRatio},
        {"aspectTarget", c.aspectTarget},
        {"extAspectRatio", c.extAspectRatio},
        {"extAspectTarget", c.extAspectTarget},
        {"upscale2D", c.upscale2D},
        {"threePointFiltering", c.threePointFiltering},
        {"refreshRate", c.refreshRate},
        {"refreshRateTarget", c.refreshRateTarget},
        {"internalColorFormat", c.internalColorFormat},
        {"hardwareResolve", c.hardwareResolve},
        {"idleWorkActive", c.idleWorkActive},
        {"developerMode", c.developerMode},
    };
}

// Sets every field of c but applies no limits beyond what each type can hold; validate does that
// afterwards.
void from_json(const json& in, UserConfiguration& c) {
    // value() keeps the default for a missing key and raises the library's error for a value
    // that is not an object or a member of the wrong type; a number out of its field's range
    // keeps the default.
    static constexpr const char* userFile = "lumara.json";
    // The fallbacks come from a fresh record and not from c, so a missing key gives the default
    // whatever c held before.
    const UserConfiguration d;
    // This first value() call is what rejects input that is not an object; the find in
    // checkedNumber would merely report the key as missing. A missing key gives Automatic, but an
    // unknown text gives D3D12, the first in the table.
    c.graphicsAPI = in.value("graphicsAPI", d.graphicsAPI);
    c.resolution = in.value("resolution", d.resolution);
    // Read as a 32-bit number: 5 fits and stays 5 until validate makes it Triple, while 3000000000
    // does not fit and leaves Double with a warning.
    c.displayBuffering = checkedNumber(in, "displayBuffering", d.displayBuffering, userFile);
    c.antialiasing = in.value("antialiasing", d.antialiasing);
    // For a double the range test passes every number, so 100 is kept here and only validate
    // lowers it to 32.
    c.resolutionMultiplier = checkedNumber(in, "resolutionMultiplier", d.resolutionMultiplier, userFile);
    // A fraction passes the range test by its size and then loses its decimals: 2.9 becomes 2.
    c.downsampleMultiplier = checkedNumber(in, "downsampleMultiplier", d.downsampleMultiplier, userFile);
    c.filtering = in.value("filtering", d.filtering);
    c.aspectRatio = in.value("aspectRatio", d.aspectRatio);
    c.aspectTarget = checkedNumber(in, "aspectTarget", d.aspectTarget, userFile);
    c.extAspectRatio = in.value("extAspectRatio", d.extAspectRatio);
    c.extAspectTarget = checkedNumber(in, "extAspectTarget", d.extAspectTarget, userFile);
    c.upscale2D = in.value("upscale2D", d.upscale2D);
    // Only a JSON boolean is accepted; 1 or "true" raises the type error, and read then gives up
    // the whole configuration, not just this field.
    c.threePointFiltering = in.value("threePointFiltering", d.threePointFiltering);
    c.refreshRate = in.value("refreshRate", d.refreshRate);
    // The test concerns the type, not the useful range: 5 is kept here and raised to 10 by
    // validate.
    c.refreshRateTarget = checkedNumber(in, "refreshRateTarget", d.refreshRateTarget, userFile);
    c.internalColorFormat = in.value("internalColorFormat", d.internalColorFormat);
    c.hardwareResolve = in.value("hardwareResolve", d.hardwareResolve);
    c.idleWorkActive = in.value("idleWorkActive", d.idleWorkActive);
    c.developerMode = in.value("developerMode", d.developerMode);
}

bool UserConfiguration::read(std::istream& stream) {
    try {
        // Parsing and conversion both finish before the assignment to this object, so an error in
        // either leaves no half-read settings.
        json root;
        // An empty stream is a parse error too, and so ends in the handler below.
        stream >> root; // the first complete value; what follows it is not examined
        *this = root.value("configuration", UserConfiguration());
    } catch (const json::exception& error) {
        // The base exception class covers malformed text as well as wrong types, such as a root
        // that is not an object. The object still holds its earlier settings at this point, hence
        // the reset that follows.
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        *this = UserConfiguration();
        return false;
    }
    // Only a real read error counts: reaching the end of the stream sets another flag, which bad()
    // ignores. A root object without "configuration" gives the defaults and still succeeds.
    return !stream.bad();
}

bool UserConfiguration::write(std::ostream& stream) const {
    // The outer list holds one pair that begins with a string, which the library turns into an
    // object with one key; to_json above supplies the inner object.
    const json root = {{"configuration", *this}};
    // Flushing before the check hands buffered text on, so that an error met in doing so can show
    // in the result.
    stream << root.dump(4) << '\n' << std::flush;
    return !stream.bad();
}

} // namespace Lumara
