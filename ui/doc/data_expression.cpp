/*
 * Compiles binding expressions into trees and evaluates them against a data model. Parsing
 * descends from comparison through sum and negation to literals and variable paths; names are
 * resolved against aliases and the model at that point, and the top variables are noted as
 * dependencies. Evaluation walks the finished tree and reads the variables' values anew each time.
 * Event calls use the same parser for the callback name, then cut out the arguments and parse each
 * as an expression of its own. A failed parse returns null and leaves a message in the error
 * string.
 */
#include "ui/doc/data_expression.h"

#include "ui/doc/data_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zanth::doc {

// The kind decides which fields count: a literal uses "literal", a variable "address", a negation
// "left" alone, and the other kinds both children.
struct DataExpression::Node {
    enum class Kind { literal, variable, negate, add, equal, not_equal };
    Kind kind = Kind::literal;
    Value literal;
    DataAddress address;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
};

namespace {

using Node = DataExpression::Node;

// Recursive descent over a single position. "!" binds tightest, then "+", then "==" and "!=". It
// holds the text, model, aliases and outputs by reference, so these must outlive it; the nodes it
// returns own their data.
class Parser {
public:
    Parser(std::string_view text, const DataModel& model, const AliasScope& aliases, std::string& error,
           std::vector<std::string>& dependencies)
        : s_(text), model_(model), aliases_(aliases), error_(error), dependencies_(dependencies) {}

    // Takes one comparison at most. In "a == b == c" the second "==" stays unread, and the
    // caller's check for leftover text rejects it.
    std::unique_ptr<Node> expression() {
        auto left = sum();
        if (!left) return nullptr;
        skip_space();
        bool equal = starts_with("==");
        if (!equal && !starts_with("!=")) return left;
        pos_ += 2;
        auto right = sum();
        if (!right) return nullptr;
        auto node = std::make_unique<Node>();
        node->kind = equal ? Node::Kind::equal : Node::Kind::not_equal;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    bool identifier(std::string& name) {
        skip_space();
        if (at_end() || !is_name_start(peek())) return fail("expected a name");
        size_t start = pos_;
        while (!at_end() && is_name_char(peek())) ++pos_;
        name.assign(s_.substr(start, pos_ - start));
        return true;
    }

    // On a mismatch only blanks have been consumed, so the caller can go on to try another
    // character.
    bool accept(char c) {
        skip_space();
        if (at_end() || peek() != c) return false;
        ++pos_;
        return true;
    }

    bool at_end_after_space() {
        skip_space();
        return at_end();
    }

    // Keeps the first message, which is the one nearest the cause, and counts positions from 1.
    // The false it returns lets callers fail in one statement; those that return a node add ",
    // nullptr".
    bool fail(const std::string& message) {
        if (error_.empty()) error_ = message + " at position " + std::to_string(pos_ + 1);
        return false;
    }

private:
    static bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
    // The position may equal the text's length, where substr gives an empty view and the
    // comparison is false.
    bool starts_with(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }
    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
    }

    // Groups to the left, which matters because "+" both adds and joins: 1 + 2 + 'a' gives "3a",
    // but 'a' + 1 + 2 gives "a12".
    std::unique_ptr<Node> sum() {
        auto left = unary();
        while (left && accept('+')) {
            auto right = unary();
            if (!right) return nullptr;
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::add;
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> unary() {
        skip_space();
        int negations = 0;
        // Stops before "!=" so that the operator is not taken for a negation. Each "!" gets a node
        // of its own, so "!!a" turns the value into a boolean.
        while (!at_end() && peek() == '!' && !starts_with("!=")) {
            ++negations;
            ++pos_;
            skip_space();
        }
        auto node = primary();
        if (!node) return nullptr;
        for (int i = 0; i < negations; ++i) {
            auto negate = std::make_unique<Node>();
            negate->kind = Node::Kind::negate;
            negate->left = std::move(node);
            node = std::move(negate);
        }
        return node;
    }

    bool integer(int64_t& value) {
        size_t start = pos_;
        if (!at_end() && peek() == '-') ++pos_;
        size_t digits = pos_;
        while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        if (pos_ == digits) return fail("expected a number");
        // strtoll needs a terminated string, which a view does not promise.
        std::string text(s_.substr(start, pos_ - start));
        // strtoll reports overflow through errno and does not clear it on success, so an older
        // error would otherwise be taken for this number's.
        errno = 0;
        value = std::strtoll(text.c_str(), nullptr, 10);
        if (errno != 0) return fail("number out of range");
        return true;
    }

    std::unique_ptr<Node> primary() {
        skip_space();
        if (at_end()) return fail("expected a value"), nullptr;
        auto node = std::make_unique<Node>();
        char c = peek();
        // A minus sign belongs to a number literal; there is no subtraction. "5-3" reads 5 and
        // leaves "-3" as unexpected text, and "-a" fails for want of digits.
        if (c == '-' || (c >= '0' && c <= '9')) {
            int64_t value = 0;
            if (!integer(value)) return nullptr;
            node->literal = Value(value);
            return node;
        }
        if (c == '\'' || c == '"') {
            // The literal ends at the next quote of the same kind. There are no escapes, but the
            // other kind of quote may stand inside.
            size_t end = s_.find(c, pos_ + 1);
            if (end == std::string_view::npos) return fail("the text literal is not closed"), nullptr;
            node->literal = Value(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
            pos_ = end + 1;
            return node;
        }
        std::string name;
        if (!identifier(name)) return nullptr;
        // Tested before any lookup, so these two words always mean the literals, even if an alias
        // or variable has the name.
        if (name == "true" || name == "false") {
            node->literal = Value(name == "true");
            return node;
        }
        return path(std::move(name), std::move(node));
    }

    // Resolves a name and the ".member" and "[index]" parts after it. Aliases come before model
    // variables, and only the first name is checked against the model here.
    std::unique_ptr<Node> path(std::string first, std::unique_ptr<Node> node) {
        DataAddress address;
        const DataAlias* alias = nullptr;
        // Searches from the back, so an alias added later hides an earlier one of the same name.
        for (auto it = aliases_.rbegin(); it != aliases_.rend(); ++it)
            if (it->name == first) {
                alias = &*it;
                break;
            }
        // An index alias is fixed as a number at parse time and adds no dependency.
        if (alias && alias->is_index) {
            node->literal = Value(alias->index);
            return node;
        }
        if (alias) {
            // Starts from a copy of the alias's address, which must not be empty because its front
            // names the dependency. If "item" stands for items[3], "item.name" becomes items, [3],
            // name and depends on "items".
            address = alias->address;
        } else {
            if (!model_.has_variable(first))
                return fail("'" + first + "' is no variable of data model '" + model_.name() + "'"), nullptr;
            address.push_back({first, -1});
        }
        while (true) {
            if (accept('.')) {
                std::string member;
                if (!identifier(member)) return nullptr;
                address.push_back({member, -1});
            } else if (accept('[')) {
                skip_space();
                int64_t index = 0;
                if (!integer(index)) return nullptr;
                // Checked while still 64 bits wide, since the address stores an int.
                if (index < 0 || index > INT32_MAX) return fail("index out of range"), nullptr;
                if (!accept(']')) return fail("expected ']'"), nullptr;
                address.push_back({std::string(), static_cast<int>(index)});
            } else {
                break;
            }
        }
        const std::string& top = address.front().name;
        // Each top variable is listed once: "a.b + a.c" depends on "a" alone.
        if (std::find(dependencies_.begin(), dependencies_.end(), top) == dependencies_.end())
            dependencies_.push_back(top);
        node->kind = Node::Kind::variable;
        node->address = std::move(address);
        return node;
    }

    std::string_view s_;
    const DataModel& model_;
    const AliasScope& aliases_;
    std::string& error_;
    std::vector<std::string>& dependencies_;
    size_t pos_ = 0;
};

Value evaluate_node(const Node& node, DataModel& model) {
    switch (node.kind) {
    case Node::Kind::literal:
        return node.literal;
    case Node::Kind::variable: {
        Value value;
        model.get_value(node.address, value);
        return value;
    }
    case Node::Kind::negate:
        return Value(!evaluate_node(*node.left, model).to_bool());
    case Node::Kind::add: {
        Value left = evaluate_node(*node.left, model);
        Value right = evaluate_node(*node.right, model);
        auto numeric = [](const Value& v) {
            return v.type() == Value::Type::integer || v.type() == Value::Type::real;
        };
        // Unless both sides are numbers, their texts are joined: "5" + 3 gives "53". Two integers
        // stay an integer; one real makes the sum real.
        if (!numeric(left) || !numeric(right)) return Value(left.to_string() + right.to_string());
        if (left.type() == Value::Type::integer && right.type() == Value::Type::integer)
            return Value(left.to_int() + right.to_int());
        return Value(left.to_double() + right.to_double());
    }
    case Node::Kind::equal:
    case Node::Kind::not_equal: {
        Value left = evaluate_node(*node.left, model);
        Value right = evaluate_node(*node.right, model);
        // A number against a text compares as texts, so "5" == 5 holds.
        bool same = (left.type() == Value::Type::text) != (right.type() == Value::Type::text)
                        ? left.to_string() == right.to_string()
                        : left == right;
        return Value(node.kind == Node::Kind::equal ? same : !same);
    }
    }
    return {};
}

} // namespace

// Defined after Node because destroying the owned root needs the complete type.
DataExpression::DataExpression() = default;
DataExpression::~DataExpression() = default;

std::unique_ptr<DataExpression> DataExpression::parse(std::string_view text, const DataModel& model,
                                                      const AliasScope& aliases, std::string& error) {
    error.clear();
    std::unique_ptr<DataExpression> expression(new DataExpression());
    Parser parser(text, model, aliases, error, expression->dependencies_);
    expression->root_ = parser.expression();
    if (!expression->root_) return nullptr;
    // The whole text must be used up; "a b" parses "a" and is then refused.
    if (!parser.at_end_after_space()) {
        parser.fail("unexpected text");
        return nullptr;
    }
    return expression;
}

Value DataExpression::evaluate(DataModel& model) const {
    return evaluate_node(*root_, model);
}

// Null for anything but a plain variable path, such as "a + 1" or an index alias. The pointer goes
// into the tree and ends with the expression.
const DataAddress* DataExpression::single_address() const {
    return root_->kind == Node::Kind::variable ? &root_->address : nullptr;
}

// Accepts "name", "name()" and "name(a, b)". The callback must already exist in the model when the
// text is parsed.
std::unique_ptr<DataEventCall> parse_event_call(std::string_view text, const DataModel& model,
                                                const AliasScope& aliases, std::string& error) {
    error.clear();
    auto call = std::make_unique<DataEventCall>();
    std::vector<std::string> unused;
    Parser parser(text, model, aliases, error, unused);
    if (!parser.identifier(call->callback)) return nullptr;
    if (!model.event_callback(call->callback)) {
        error = "'" + call->callback + "' is no event callback of data model '" + model.name() + "'";
        return nullptr;
    }
    // The second accept() runs only after "(" was read. For "name()" it consumes the ")" and
    // control goes on to the check for leftover text at the end.
    if (parser.accept('(') && !parser.accept(')')) {
        // Each argument is parsed on its own so that it can be evaluated when the event comes.
        size_t start = text.find('(') + 1;
        // Commas and ")" inside brackets or quotes do not end an argument: "pick(a, 'x,y')" yields
        // two, "a" and " 'x,y'", whose leading blank the parser skips.
        int depth = 0;
        char quote = 0;
        for (size_t i = start; i < text.size(); ++i) {
            char c = text[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if ((c == ',' || c == ')') && depth == 0) {
                // Positions in its messages count from the start of the argument. An empty piece,
                // as in "f(a,)", fails with "expected a value".
                auto argument = DataExpression::parse(text.substr(start, i - start), model, aliases, error);
                if (!argument) return nullptr;
                call->arguments.push_back(std::move(argument));
                start = i + 1;
                if (c == ')') {
                    if (text.find_first_not_of(" \t", i + 1) != std::string_view::npos) {
                        error = "unexpected text after ')'";
                        return nullptr;
                    }
                    return call;
                }
            }
        }
        // Reached when the text ends before a closing ")" outside quotes and brackets, for
        // instance after an unclosed quote.
        error = "expected ')'";
        return nullptr;
    }
    if (!parser.at_end_after_space()) {
        parser.fail("unexpected text");
        return nullptr;
    }
    return call;
}

} // namespace zanth::doc
