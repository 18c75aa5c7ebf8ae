/*
 * Converts loosely typed values between booleans, integers, reals and texts, formats numbers and
 * compares values. Each conversion switches on the type held now. The text cases share
 * parse_number_parts, which tells an exact integer from a real, so a text holding a large integer
 * keeps all its digits in to_int. Reals become integers through round_to_int and become text
 * through format_number.
 */
#include "ui/doc/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zanth::doc {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The number a whole text spells, if it spells one.
bool parse_number_parts(std::string_view text, double& out, bool& integral, int64_t& integer) {
    // strtoll and strtod need a terminated string, which a string_view does not promise, hence the
    // copy.
    std::string s(trimmed(text));
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long i = std::strtoll(s.c_str(), &end, 10);
    // The number must reach the end of the text. "12" is taken here; "12.5" stops at the point and
    // goes on to strtod; "99999999999999999999" sets errno and becomes a real.
    if (end && *end == '\0' && errno == 0) {
        integral = true;
        integer = i;
        out = static_cast<double>(i);
        return true;
    }
    // An integer that overflowed leaves ERANGE behind, which would make the check below refuse a
    // valid real.
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    // strtod also accepts words such as "inf" and "nan", so the result must be finite as well.
    if (!end || *end != '\0' || errno != 0 || !std::isfinite(d)) return false;
    integral = false;
    out = d;
    return true;
}

int64_t round_to_int(double d) {
    if (!std::isfinite(d)) return 0;
    // The bounds lie just inside the int64_t range (about 9.223e18), so llround gets nothing it
    // cannot represent. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(std::llround(d));
}

} // namespace

bool parse_number(std::string_view text, double& out) {
    bool integral = false;
    int64_t integer = 0;
    return parse_number_parts(text, out, integral, integer);
}

std::string format_number(double value) {
    if (!std::isfinite(value)) return "0";
    // Whole numbers keep all their digits: 12345678901 prints as such, where "%.10g" would give
    // 1.23456789e+10. The bound also keeps the cast in range.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

bool Value::to_bool() const {
    switch (type()) {
    case Type::none:
        return false;
    case Type::boolean:
        return std::get<bool>(data_);
    case Type::integer:
        return std::get<int64_t>(data_) != 0;
    case Type::real:
        return std::get<double>(data_) != 0.0;
    case Type::text: {
        const std::string& s = std::get<std::string>(data_);
        double d = 0;
        bool integral = false;
        int64_t i = 0;
        // Numeric texts go by value, so "0.0" is false just like "0".
        if (parse_number_parts(s, d, integral, i)) return d != 0.0;
        return !s.empty() && s != "false";
    }
    }
    return false;
}

int64_t Value::to_int() const {
    switch (type()) {
    case Type::none:
        return 0;
    case Type::boolean:
        return std::get<bool>(data_) ? 1 : 0;
    case Type::integer:
        return std::get<int64_t>(data_);
    case Type::real:
        return round_to_int(std::get<double>(data_));
    case Type::text: {
        double d = 0;
        bool integral = false;
        int64_t i = 0;
        if (!parse_number_parts(std::get<std::string>(data_), d, integral, i)) return 0;
        // The integer is returned as parsed because a double cannot hold every int64_t:
        // 9007199254740993 would come back as 9007199254740992.
        return integral ? i : round_to_int(d);
    }
    }
    return 0;
}

double Value::to_double() const {
    switch (type()) {
    case Type::none:
        return 0.0;
    case Type::boolean:
        return std::get<bool>(data_) ? 1.0 : 0.0;
    case Type::integer:
        return static_cast<double>(std::get<int64_t>(data_));
    case Type::real:
        return std::get<double>(data_);
    case Type::text: {
        double d = 0;
        bool integral = false;
        int64_t i = 0;
        return parse_number_parts(std::get<std::string>(data_), d, integral, i) ? d : 0.0;
    }
    }
    return 0.0;
}

std::string Value::to_string() const {
    switch (type()) {
    case Type::none:
        return {};
    case Type::boolean:
        return std::get<bool>(data_) ? "true" : "false";
    case Type::integer:
        return std::to_string(std::get<int64_t>(data_));
    case Type::real:
        return format_number(std::get<double>(data_));
    case Type::text:
        return std::get<std::string>(data_);
    }
    return {};
}

bool Value::operator==(const Value& other) const {
    bool numeric = type() == Type::integer || type() == Type::real;
    bool other_numeric = other.type() == Type::integer || other.type() == Type::real;
    if (numeric && other_numeric) {
        // Two integers are compared exactly; as doubles, 9007199254740993 and 9007199254740992
        // would be equal.
        if (type() == Type::integer && other.type() == Type::integer)
            return std::get<int64_t>(data_) == std::get<int64_t>(other.data_);
        return to_double() == other.to_double();
    }
    // The variant compares the held alternative first, so the text "1" differs from the integer 1,
    // and so does true.
    return data_ == other.data_;
}

} // namespace zanth::doc
