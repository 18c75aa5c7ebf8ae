// Binding expressions: a fixed grammar of variable paths (names, members, indices),
// integer, string and true/false literals, "!", "+" (sum of numbers, else joined text) and
// the comparisons "==" and "!=", and for data-event attributes one callback name with
// arguments. Nothing beyond it runs.
#pragma once

#include "ui/doc/data_variable.h"
#include "ui/doc/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::doc {

class DataModel;

// A name that a data-for gives its item (an address) or its index (a number).
struct DataAlias {
    std::string name;
    DataAddress address;
    bool is_index = false;
    int index = 0;
};
using AliasScope = std::vector<DataAlias>;

class DataExpression {
public:
    // Null with `error` set when the text leaves the grammar or names no variable of the model.
    static std::unique_ptr<DataExpression> parse(std::string_view text, const DataModel& model,
                                                 const AliasScope& aliases, std::string& error);
    ~DataExpression();

    Value evaluate(DataModel& model) const;
    // Top-level variable names the value depends on.
    const std::vector<std::string>& dependencies() const { return dependencies_; }
    // The address when the whole expression is one variable.
    const DataAddress* single_address() const;

    struct Node;

private:
    DataExpression();
    std::unique_ptr<Node> root_;
    std::vector<std::string> dependencies_;
};

struct DataEventCall {
    std::string callback;
    std::vector<std::unique_ptr<DataExpression>> arguments;
};

// "name" or "name(arg, ...)"; null with `error` set otherwise.
std::unique_ptr<DataEventCall> parse_event_call(std::string_view text, const DataModel& model,
                                                const AliasScope& aliases, std::string& error);

} // namespace zanth::doc
