// Reads the well-formed XML that documents are written in into a plain node tree, with
// the line and column of every node. Refuses what is not well-formed XML, and some
// well-formed things documents never need (document types, processing instructions).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::doc {

struct XmlAttribute {
    std::string name;
    std::string value;
};

struct XmlNode {
    enum class Kind { element, text };
    Kind kind = Kind::element;
    std::string name; // element tag
    std::vector<XmlAttribute> attributes;
    std::string text; // text content, entities decoded
    std::vector<std::unique_ptr<XmlNode>> children;
    int line = 0;
    int column = 0;

    const std::string* attribute(std::string_view attribute_name) const;
};

struct XmlLimits {
    size_t max_bytes = 1 << 20;
    int max_depth = 64;
    int max_attributes = 32;
};

// Where and why a text was refused; line and column count from 1, columns in characters.
struct XmlError {
    int line = 0;
    int column = 0;
    std::string message;
};

// The root element, or null with `error` filled.
std::unique_ptr<XmlNode> parse_xml(std::string_view text, const XmlLimits& limits, XmlError& error);

} // namespace zanth::doc
