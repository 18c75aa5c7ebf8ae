// Turns a parsed RML tree into elements: checks it against the tags and structure the
// engine supports, builds the body, attaches event attributes and data bindings.
#pragma once

#include "ui/doc/data_expression.h"
#include "ui/doc/xml_parser.h"

#include <memory>
#include <string>

namespace zanth::doc {

class Context;
class DataModel;
class Document;
class Element;

// What bindings below an element refer to: its model, the document's name for messages,
// and the names data-for gave to items and indices.
struct BindScope {
    DataModel* model = nullptr;
    std::string source;
    AliasScope aliases;
};

// False, with the offending node's place, when the tree leaves the supported subset.
bool check_rml(const XmlNode& rml, XmlError& error);

// Builds a checked tree into a hidden document.
std::unique_ptr<Document> build_document(Context& context, std::shared_ptr<const XmlNode> rml,
                                         const std::string& source);

// Builds one element and its subtree (data-for copies come from their template this way;
// the template's own data-for is not read again).
std::unique_ptr<Element> build_element(Context& context, const XmlNode& node, const BindScope& scope);

} // namespace zanth::doc
