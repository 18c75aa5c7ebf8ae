// A loosely typed value that crosses between documents and the program: data-model
// variables, event parameters and the results of binding expressions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zanth::doc {

class Value {
public:
    enum class Type { none, boolean, integer, real, text };

    Value() = default;
    Value(bool v) : data_(v) {}
    Value(int v) : data_(static_cast<int64_t>(v)) {}
    Value(unsigned v) : data_(static_cast<int64_t>(v)) {}
    Value(int64_t v) : data_(v) {}
    Value(float v) : data_(static_cast<double>(v)) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}

    Type type() const { return static_cast<Type>(data_.index()); }
    bool is_none() const { return type() == Type::none; }

    // Conversions never fail: what does not convert reads as 0, false or "". Texts convert
    // to numbers only when the whole text (less surrounding spaces) is a number; reals
    // round to the nearest integer. A text is true unless it is empty, "0" or "false".
    bool to_bool() const;
    int64_t to_int() const;
    double to_double() const;
    std::string to_string() const;

    // The same conversions by type, for templates: bool, int, int64_t, unsigned, float,
    // double and std::string.
    template <class T> T get() const;

    // Numbers compare by value whatever their type; otherwise types and contents must match.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, int64_t, double, std::string> data_;
};

using ValueList = std::vector<Value>;
using Dictionary = std::unordered_map<std::string, Value>;

// The number a whole text spells (surrounding spaces allowed); false when it spells none.
bool parse_number(std::string_view text, double& out);

// Formats a number the way documents show it: integers without a fraction, others with up
// to ten significant digits.
std::string format_number(double value);

template <> inline bool Value::get<bool>() const {
    return to_bool();
}
template <> inline int Value::get<int>() const {
    int64_t v = to_int();
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}
template <> inline unsigned Value::get<unsigned>() const {
    int64_t v = to_int();
    if (v < 0) return 0;
    if (v > UINT32_MAX) return UINT32_MAX;
    return static_cast<unsigned>(v);
}
template <> inline int64_t Value::get<int64_t>() const {
    return to_int();
}
template <> inline double Value::get<double>() const {
    return to_double();
}
template <> inline float Value::get<float>() const {
    return static_cast<float>(to_double());
}
template <> inline std::string Value::get<std::string>() const {
    return to_string();
}

} // namespace zanth::doc
