// Numbers read from the JSON files that players, texture packs and mods give: a number the field
// cannot hold keeps the field's default with one warning, where a plain conversion would be undefined.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>
#include <type_traits>
#include <utility>

namespace Lumara {

namespace json_numbers_detail {

template <typename T> struct Held { using type = T; };
template <typename T>
requires std::is_enum_v<T>
struct Held<T> {
    using type = std::underlying_type_t<T>;
};

template <typename U> bool fits(const nlohmann::json& number) {
    using Limits = std::numeric_limits<U>;
    if constexpr (std::is_floating_point_v<U>) {
        if (!number.is_number_float() || std::is_same_v<U, double>) return true;
        const double value = number.get<double>();
        return value >= -double(Limits::max()) && value <= double(Limits::max());
    } else {
        if (number.is_number_unsigned())
            return std::in_range<U>(number.get<nlohmann::json::number_unsigned_t>());
        if (number.is_number_integer())
            return std::in_range<U>(number.get<nlohmann::json::number_integer_t>());
        // Below max + 1 (a power of two, so exact), not below min; false for NaN.
        const double value = number.get<double>();
        return value >= double(Limits::min()) && value < double(Limits::max()) + 1.0;
    }
}

} // namespace json_numbers_detail

// Whether a JSON number lies inside what T holds.
template <typename T> bool numberFits(const nlohmann::json& number) {
    return json_numbers_detail::fits<typename json_numbers_detail::Held<T>::type>(number);
}

// The number at `key` of `object`: `fallback` when the key is missing, or, with a line on standard
// error naming `file`, the key and the value, when the number lies outside what T holds. A value
// that is not a number raises the JSON library's type error, as reading it plainly would.
template <typename T>
T checkedNumber(const nlohmann::json& object, const char* key, T fallback, const char* file) {
    using U = typename json_numbers_detail::Held<T>::type;
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_number()) return found->template get<T>();
    if (!numberFits<T>(*found)) {
        std::fprintf(stderr, "[lumara] %s: \"%s\" is %s, out of range; %s is used instead\n", file, key,
                     found->dump().c_str(), nlohmann::json(static_cast<U>(fallback)).dump().c_str());
        return fallback;
    }
    return static_cast<T>(found->template get<U>());
}

} // namespace Lumara
