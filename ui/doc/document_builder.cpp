/*
 * Checks a parsed tree against the supported tags, then builds elements from it and ties them to a
 * data model. check_rml must have passed first, since the build code dereferences attributes such
 * as an input's type without testing them. build_document reads head and body itself and hands the
 * body's children to Builder, which recurses through element() and children() while a BindScope
 * carries model, source name and aliases downwards. Bindings become views on the model or
 * listeners on the element; one that cannot be set up is logged as a warning and the build goes
 * on.
 */
#include "ui/doc/document_builder.h"

#include "ui/doc/context.h"
#include "ui/doc/controls.h"
#include "ui/doc/data_model.h"
#include "ui/doc/data_views.h"
#include "ui/doc/document.h"

#include <array>
#include <string_view>

namespace zanth::doc {

namespace {

// A tag added here passes the check, and create() then makes a plain Element of it unless it has a
// case of its own there.
constexpr std::array<std::string_view, 11> body_tags = {
    "div", "p", "span", "button", "input", "select", "option", "tabset", "tab", "panel", "img"};

bool is_body_tag(const std::string& tag) {
    for (std::string_view t : body_tags)
        if (tag == t) return true;
    return false;
}

// Empty text counts as blank too, since the search finds nothing in it.
bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Returns false so that a check can record the place and the message and leave in one return
// statement.
bool refuse(const XmlNode& node, const std::string& message, XmlError& error) {
    error.line = node.line;
    error.column = node.column;
    error.message = message;
    return false;
}

// Checks the node itself before its children, so the fault reported is the first one in document
// order. The parent's tag is passed in because some tags depend on where they sit: a tab under a
// div is refused here by the parent test, while a div under a tabset is refused by the child loop
// of the tabset.
bool check_body_element(const XmlNode& node, const std::string& parent_tag, XmlError& error) {
    const std::string& tag = node.name;
    if (!is_body_tag(tag)) return refuse(node, "unsupported element <" + tag + ">", error);
    if ((tag == "tab" || tag == "panel") && parent_tag != "tabset")
        return refuse(node, "<" + tag + "> must sit directly in a <tabset>", error);
    if (tag == "option" && parent_tag != "select")
        return refuse(node, "<option> must sit directly in a <select>", error);
    if (tag == "input") {
        const std::string* type = node.attribute("type");
        if (!type) return refuse(node, "<input> needs a type (range or checkbox)", error);
        if (*type != "range" && *type != "checkbox")
            return refuse(node, "unsupported input type '" + *type + "' (range or checkbox)", error);
    }
    bool empty_element = tag == "input" || tag == "img";
    for (const auto& child : node.children) {
        if (child->kind == XmlNode::Kind::text) {
            // Blank text passes even inside input and img, so a line break between their opening
            // and closing tags is accepted.
            if (is_blank(child->text)) continue;
            if (empty_element || tag == "select" || tag == "tabset")
                return refuse(*child, "text is not allowed in <" + tag + ">", error);
            continue;
        }
        if (empty_element) return refuse(*child, "<" + tag + "> cannot hold elements", error);
        if (tag == "select" && child->name != "option")
            return refuse(*child, "<select> holds only <option> elements", error);
        if (tag == "tabset" && child->name != "tab" && child->name != "panel")
            return refuse(*child, "<tabset> holds only <tab> and <panel> elements", error);
        if (!check_body_element(*child, tag, error)) return false;
    }
    return true;
}

bool check_head(const XmlNode& head, XmlError& error) {
    for (const auto& child : head.children) {
        if (child->kind == XmlNode::Kind::text) {
            if (!is_blank(child->text)) return refuse(*child, "text is not allowed in <head>", error);
            continue;
        }
        if (child->name == "title") {
            for (const auto& part : child->children)
                if (part->kind != XmlNode::Kind::text) return refuse(*part, "<title> holds only text", error);
        } else if (child->name == "link") {
            if (!child->children.empty()) return refuse(*child, "<link> cannot hold content", error);
            // build_document dereferences this attribute without a test, so the check has to stay
            // in step with it.
            if (!child->attribute("href")) return refuse(*child, "<link> needs an href", error);
        } else {
            return refuse(*child, "unsupported element <" + child->name + "> in <head>", error);
        }
    }
    return true;
}

// Splits "row, i : rows" (or "row : rows", or "rows") into its names.
bool split_for(const std::string& text, std::string& item, std::string& index, std::string& array) {
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t");
        size_t b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    // Traced: "row, i : rows" gives item "row", index "i" and array "rows"; "row : rows" gives
    // index "row_index"; plain "rows" gives item "it" and index "it_index".
    size_t colon = text.find(':');
    item = "it";
    if (colon == std::string::npos) {
        array = trim(text);
    } else {
        std::string names = text.substr(0, colon);
        array = trim(text.substr(colon + 1));
        size_t comma = names.find(',');
        // Without a comma the count is npos, and substr then takes the whole name part.
        item = trim(names.substr(0, comma));
        if (comma != std::string::npos) index = trim(names.substr(comma + 1));
    }
    // An index that is already filled on entry would be kept here, so the caller passes in an
    // empty string.
    if (index.empty()) index = item + "_index";
    // An empty side fails: " : rows" leaves no item name and "row :" leaves no array.
    return !item.empty() && !array.empty();
}

// Holds nothing but the context. What changes on the way down the tree travels in the scope
// argument, so one builder can serve many nodes.
class Builder {
public:
    Builder(Context& context) : context_(context) {}

    // Builds one node and its subtree without attaching it to a parent. The plain attributes are
    // set first, then bindings are attached, then the children are built.
    std::unique_ptr<Element> element(const XmlNode& node, const BindScope& parent_scope) {
        std::unique_ptr<Element> element = create(node);
        // A copy, so that a data-model on this node reaches its own subtree but not its siblings.
        BindScope scope = parent_scope;
        for (const XmlAttribute& attribute : node.attributes)
            element->set_attribute(attribute.name, attribute.value);
        if (const std::string* model_name = node.attribute("data-model")) {
            // An unknown name leaves the model null and so replaces an inherited one: the subtree
            // is built unbound rather than bound to the outer model by mistake.
            scope.model = context_.find_data_model(*model_name);
            if (!scope.model) warn(scope, node, "no data model named '" + *model_name + "'");
        }
        // A node whose own data-model was not found has had its warning above, so it gets no
        // second one here. Descendants with bindings are still reported.
        if (scope.model)
            bind_attributes(*element, node, scope);
        else if (has_binding(node) && !node.attribute("data-model"))
            warn(scope, node, "data binding outside any data-model");
        children(*element, node, scope);
        // Comes after children(), so that the tabs, panels or options have already been appended.
        if (auto* tab_set = dynamic_cast<TabSet*>(element.get())) tab_set->refresh();
        if (auto* select = dynamic_cast<Select*>(element.get())) select->refresh();
        return element;
    }

    // Also called directly for the body, whose element is the Document and already exists.
    // Children are appended in source order.
    void children(Element& parent, const XmlNode& node, const BindScope& scope) {
        auto* tab_set = dynamic_cast<TabSet*>(&parent);
        for (const auto& child : node.children) {
            Element* target = &parent;
            // check_body_element lets only tab and panel elements into a tabset, so an element
            // that is not a tab must be a panel.
            if (tab_set && child->kind == XmlNode::Kind::element)
                target = child->name == "tab" ? &tab_set->tabs() : &tab_set->panels();
            if (child->kind == XmlNode::Kind::text) {
                // Blank text with a line break is taken as indentation of the source and dropped,
                // while a single space between two spans on one line is kept. In a tabset blank
                // text is dropped either way.
                if (is_blank(child->text) && (child->text.find('\n') != std::string::npos || tab_set))
                    continue;
                text(*target, *child, scope);
                continue;
            }
            const std::string* for_text = child->attribute("data-for");
            // Tested against the enclosing scope, so a data-model on the repeated node itself does
            // not count. Without an outer model the node is built once, like an ordinary element.
            if (for_text && scope.model) {
                repeat(*target, *child, *for_text, scope);
                continue;
            }
            target->append_child(element(*child, scope));
        }
    }

private:
    std::unique_ptr<Element> create(const XmlNode& node) {
        if (node.name == "input") {
            // The check has admitted only range and checkbox, so the attribute exists and a type
            // other than range means a checkbox.
            if (*node.attribute("type") == "range") return std::make_unique<InputRange>(context_);
            return std::make_unique<InputCheckbox>(context_);
        }
        if (node.name == "select") return std::make_unique<Select>(context_);
        if (node.name == "tabset") return std::make_unique<TabSet>(context_);
        return std::make_unique<Element>(context_, node.name);
    }

    // data-model is left out because it opens a scope instead of needing one.
    static bool has_binding(const XmlNode& node) {
        for (const XmlAttribute& a : node.attributes)
            if (a.name.compare(0, 5, "data-") == 0 && a.name != "data-model") return true;
        return false;
    }

    void warn(const BindScope& scope, const XmlNode& node, const std::string& message) {
        context_.log(LogType::warning, scope.source + ":" + std::to_string(node.line) + ":" +
                                           std::to_string(node.column) + ": " + message);
    }

    // Needs scope.model to be set. Text that does not parse is logged here and comes back as null,
    // so callers test the result but need not warn again.
    std::unique_ptr<DataExpression> expression(const BindScope& scope, const XmlNode& node,
                                               const std::string& attribute, const std::string& text) {
        std::string error;
        auto parsed = DataExpression::parse(text, *scope.model, scope.aliases, error);
        if (!parsed) warn(scope, node, attribute + "=\"" + text + "\": " + error);
        return parsed;
    }

    // Needs scope.model to be set. Attributes are taken in source order, and one that fails is
    // skipped without stopping the rest.
    void bind_attributes(Element& element, const XmlNode& node, const BindScope& scope) {
        DataModel& model = *scope.model;
        for (const XmlAttribute& attribute : node.attributes) {
            const std::string& name = attribute.name;
            using Target = ExpressionView::Target;
            auto view = [&](Target target, std::string detail) {
                if (auto parsed = expression(scope, node, name, attribute.value)) {
                    // Must be read before parsed is moved into the view below.
                    const DataAddress* address = parsed->single_address();
                    // These two targets work in both directions: the view covers model to element,
                    // and a change listener covers element to model. Writing needs a single
                    // address as its target; an expression without one draws a warning but still
                    // gets its view.
                    bool writes = target == Target::form_value || target == Target::checked;
                    if (writes && address)
                        element.add_owned_listener("change", std::make_unique<WriteBackController>(
                                                                 model, *address, target == Target::checked));
                    else if (writes)
                        warn(scope, node, name + " needs a variable to write to");
                    model.add_view(std::make_unique<ExpressionView>(element, target, std::move(detail),
                                                                    std::move(parsed)));
                }
            };
            if (name == "data-if") {
                view(Target::data_if, {});
            } else if (name == "data-value") {
                view(Target::form_value, {});
            } else if (name == "data-checked") {
                if (!dynamic_cast<InputCheckbox*>(&element))
                    warn(scope, node, "data-checked needs a checkbox");
                else
                    view(Target::checked, {});
            } else if (name.compare(0, 10, "data-attr-") == 0 && name.size() > 10) {
                // The prefix is 10 characters long, so data-attr-src yields "src". A bare
                // data-attr- fails the size test and ends up at the unsupported warning.
                view(Target::attribute, name.substr(10));
            } else if (name.compare(0, 11, "data-class-") == 0 && name.size() > 11) {
                view(Target::class_name, name.substr(11));
            } else if (name.compare(0, 11, "data-event-") == 0 && name.size() > 11) {
                std::string error;
                // Parsed while the element is built, so a mistake in the call is logged at load
                // time and no listener is added for it.
                auto call = parse_event_call(attribute.value, model, scope.aliases, error);
                if (!call) {
                    warn(scope, node, name + "=\"" + attribute.value + "\": " + error);
                    continue;
                }
                element.add_owned_listener(name.substr(11),
                                           std::make_unique<EventCallController>(model, std::move(call)));
                element.set_data_model(&model);
            } else if (name.compare(0, 5, "data-") == 0 && name != "data-model" && name != "data-for") {
                // data-model and data-for are kept out of this warning because element() and
                // children() deal with them.
                warn(scope, node, "unsupported binding " + name);
            }
        }
    }

    void text(Element& parent, const XmlNode& node, const BindScope& scope) {
        auto text_node = std::make_unique<Element>(context_, std::string(Element::text_tag));
        const std::string& content = node.text;
        // With no model or no opening braces the text is copied as it stands, so braces outside a
        // model appear literally.
        if (!scope.model || content.find("{{") == std::string::npos) {
            text_node->set_text(content);
            parent.append_child(std::move(text_node));
            return;
        }
        // Literal pieces carry a null expression. "HP {{hp}}/10" is cut into the literal "HP ",
        // the expression "hp" and the literal "/10": the braces open at 3 and close at 7, and the
        // scan goes on at 9.
        std::vector<TextView::Part> parts;
        size_t at = 0;
        while (at < content.size()) {
            size_t open = content.find("{{", at);
            // Skipped when there is no opening pair, because npos + 2 would wrap around to 1 and
            // search nearly the whole text.
            size_t close = open == std::string::npos ? open : content.find("}}", open + 2);
            if (open == std::string::npos || close == std::string::npos) {
                if (open != std::string::npos) warn(scope, node, "'{{' without '}}'");
                parts.push_back({content.substr(at), nullptr});
                break;
            }
            if (open > at) parts.push_back({content.substr(at, open - at), nullptr});
            std::string inner = content.substr(open + 2, close - open - 2);
            auto parsed = expression(scope, node, "{{ }}", inner);
            // A piece that does not parse keeps its source, braces included, as a literal, so the
            // mistake shows in the text. Braced lists are evaluated from left to right, so parsed
            // is tested before it is moved.
            parts.push_back(
                {parsed ? std::string() : content.substr(open, close + 2 - open), std::move(parsed)});
            at = close + 2;
        }
        Element* raw = parent.append_child(std::move(text_node));
        std::string initial;
        // Uses the literals alone, so "HP {{hp}}/10" starts out as "HP /10". This has to come
        // before the parts are moved into the view.
        for (const auto& part : parts) initial += part.literal;
        raw->set_text(initial);
        scope.model->add_view(std::make_unique<TextView>(*raw, std::move(parts)));
    }

    // Makes no copies itself. It leaves a hidden placeholder at the template's position and passes
    // it to a ForView with the template node, the aliases and the names.
    void repeat(Element& parent, const XmlNode& node, const std::string& for_text, const BindScope& scope) {
        auto placeholder = std::make_unique<Element>(context_, "#for");
        placeholder->set_hidden_by(hidden_by::template_placeholder, true);
        // Appended before the checks below, so a data-for that fails them leaves the placeholder
        // and nothing of the template.
        Element* raw = parent.append_child(std::move(placeholder));
        std::string item, index, array_name;
        if (!split_for(for_text, item, index, array_name)) {
            warn(scope, node, "data-for=\"" + for_text + "\" names no array");
            return;
        }
        auto array = expression(scope, node, "data-for", array_name);
        if (!array) return;
        const DataAddress* address = array->single_address();
        if (!address) {
            warn(scope, node, "data-for=\"" + for_text + "\" names no array");
            return;
        }
        scope.model->add_view(
            std::make_unique<ForView>(*raw, node, scope.source, scope.aliases, item, index, *address));
    }

    Context& context_;
};

} // namespace

// Stops at the first fault. A head may be missing, but if present it must come before the body.
bool check_rml(const XmlNode& rml, XmlError& error) {
    if (rml.name != "rml")
        return refuse(rml, "the root element must be <rml>, not <" + rml.name + ">", error);
    bool seen_head = false, seen_body = false;
    for (const auto& child : rml.children) {
        if (child->kind == XmlNode::Kind::text) {
            if (!is_blank(child->text)) return refuse(*child, "text is not allowed in <rml>", error);
            continue;
        }
        if (child->name == "head") {
            if (seen_head || seen_body) return refuse(*child, "<head> must come once, before <body>", error);
            seen_head = true;
            if (!check_head(*child, error)) return false;
        } else if (child->name == "body") {
            if (seen_body) return refuse(*child, "<body> must come once", error);
            seen_body = true;
            // Text directly in the body is allowed, so only elements are checked. Passing "body"
            // as the parent makes a tab, panel or option at this level fail.
            for (const auto& part : child->children)
                if (part->kind == XmlNode::Kind::element && !check_body_element(*part, "body", error))
                    return false;
        } else {
            return refuse(*child, "unsupported element <" + child->name + "> in <rml>", error);
        }
    }
    // build_document dereferences the body without a test, so a tree without one must not get past
    // here.
    if (!seen_body) return refuse(rml, "the document has no <body>", error);
    return true;
}

std::unique_ptr<Document> build_document(Context& context, std::shared_ptr<const XmlNode> rml,
                                         const std::string& source) {
    const XmlNode* head = nullptr;
    const XmlNode* body = nullptr;
    for (const auto& child : rml->children) {
        if (child->kind != XmlNode::Kind::element) continue;
        if (child->name == "head") head = child.get();
        if (child->name == "body") body = child.get();
    }
    // The document shares ownership of the whole tree, which keeps the template nodes handed to a
    // ForView alive as long as the document.
    auto document = std::make_unique<Document>(context, source, rml);
    if (head) {
        for (const auto& child : head->children) {
            if (child->kind != XmlNode::Kind::element) continue;
            if (child->name == "title") {
                std::string title;
                // check_head has refused anything but text inside a title, so the parts can simply
                // be joined.
                for (const auto& part : child->children) title += part->text;
                document->set_title(std::move(title));
            } else if (child->name == "link") {
                document->add_style_sheet(*child->attribute("href"));
            }
        }
    }
    Builder builder(context);
    BindScope scope;
    scope.source = source;
    for (const XmlAttribute& attribute : body->attributes)
        document->set_attribute(attribute.name, attribute.value);
    // The body is the Document itself and does not pass through Builder::element, so its
    // data-model is looked up here.
    if (const std::string* model_name = body->attribute("data-model")) {
        scope.model = context.find_data_model(*model_name);
        if (!scope.model)
            context.log(LogType::warning, source + ":" + std::to_string(body->line) + ":" +
                                              std::to_string(body->column) + ": no data model named '" +
                                              *model_name + "'");
    }
    builder.children(*document, *body, scope);
    return document;
}

// Calls element() directly because data-for is acted on in children(). Going through children()
// would turn the template into another placeholder instead of a copy.
std::unique_ptr<Element> build_element(Context& context, const XmlNode& node, const BindScope& scope) {
    return Builder(context).element(node, scope);
}

} // namespace zanth::doc
