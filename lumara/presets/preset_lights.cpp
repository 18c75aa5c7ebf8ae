#include "lumara/presets/preset_lights.h"

#include <nlohmann/json.hpp>

namespace Lumara {

bool PresetLights::readJson(const nlohmann::json& in) {
    if (!PresetBase::readJson(in)) return false;
    const auto found = in.find("lights");
    if (found == in.end()) return false;
    // The library's iteration: an array's elements, an object's member values, nothing for null, any
    // other value once.
    std::map<std::string, PresetLightEntry> read = lights;
    for (const nlohmann::json& element : *found) {
        const std::string name = element.at("name").get<std::string>();
        if (name.empty()) continue;
        PresetLightEntry entry;
        from_json(element.at("description"), entry.description); // a non-object raises a type error
        entry.enabled = element.at("enabled").get<bool>();
        read[name] = entry;
    }
    lights = std::move(read);
    return true;
}

bool PresetLights::writeJson(nlohmann::json& out) const {
    if (!PresetBase::writeJson(out)) return false;
    for (const auto& [name, entry] : lights) {
        out["lights"].push_back(
            {{"name", name}, {"description", entry.description}, {"enabled", entry.enabled}});
    }
    return true;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Adds one to the decimal number that ends `name`, growing it by a digit on overflow.
void countUp(std::string& name) {
    size_t i = name.size();
    while (i > 0 && isDigit(name[i - 1])) {
        --i;
        if (name[i] != '9') {
            ++name[i];
            return;
        }
        name[i] = '0';
    }
    name.insert(i, 1, '1');
}

} // namespace

std::string nextFreeLightName(const std::map<std::string, PresetLightEntry>& lights,
                              const std::string& base) {
    if (!base.empty() && isDigit(base.back())) {
        std::string name = base;
        do {
            countUp(name);
        } while (lights.contains(name));
        return name;
    }
    for (unsigned k = 0;; ++k) {
        std::string number = std::to_string(k);
        if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
        std::string candidate = base + "_" + number;
        if (!lights.contains(candidate)) return candidate;
    }
}

} // namespace Lumara
