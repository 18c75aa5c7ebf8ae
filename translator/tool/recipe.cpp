/*
 * Reads the configuration and symbol texts, both TOML, into one Recipe and checks their form
 * strictly. Small helpers fetch and check single values, and the two parsers chain them so that
 * the first failure ends the parse with its reason in the error text. The configuration comes
 * first when loading from disk, because it names the symbol file. The parsers append to the lists
 * in the Recipe and do not clear it, so callers should pass a fresh one and ignore its contents
 * after a failure. Whether the functions, sections and host entries fit together is checked later,
 * when the sources are generated.
 */
#include "translator/tool/recipe.h"

#include "translator/tool/toml_reader.h"

#include <fstream>
#include <initializer_list>
#include <sstream>

#include <fmt/format.h>

namespace N64Vexil::recipe {

namespace {

// Names a table for an error message. The table of keys that stand before any header has an empty
// name, so it is described in words.
std::string where(const TomlTable& table) {
    if (table.name.empty()) return "the top of the file";
    if (table.element) return fmt::format("[[{}]] at line {}", table.name, table.line);
    return fmt::format("[{}] at line {}", table.name, table.line);
}

// Every key of `table` must be one of `known`.
bool only_known_keys(const TomlTable& table, std::initializer_list<std::string_view> known,
                     std::string& error) {
    // Without this check a misspelt optional key, such as "foldr" for "folder", would pass
    // unnoticed and leave the default in force.
    for (const auto& [key, value] : table.entries) {
        bool found = false;
        for (std::string_view k : known) found = found || k == key;
        if (!found) {
            error = fmt::format("line {}: unknown key '{}' in {}", value.line, key, where(table));
            return false;
        }
    }
    return true;
}

// A missing optional key returns true and leaves the output untouched, so the caller's default
// stands. A key that is present must be valid even when it is optional.
bool get_string(const TomlTable& table, std::string_view key, bool required, std::string& out,
                std::string& error) {
    const TomlValue* value = table.find(key);
    if (value == nullptr) {
        if (required) error = fmt::format("{} needs the key '{}'", where(table), key);
        return !required;
    }
    if (value->string() == nullptr || value->string()->empty()) {
        error = fmt::format("line {}: '{}' must be a non-empty string", value->line, key);
        return false;
    }
    out = *value->string();
    return true;
}

// Follows the same rules for missing keys as get_string.
bool get_u32(const TomlTable& table, std::string_view key, bool required, uint32_t& out, std::string& error) {
    const TomlValue* value = table.find(key);
    if (value == nullptr) {
        if (required) error = fmt::format("{} needs the key '{}'", where(table), key);
        return !required;
    }
    // The range is tested before the cast, which would otherwise turn 0x100000000 into 0 and -1
    // into 0xFFFFFFFF.
    if (value->integer() == nullptr || *value->integer() < 0 || *value->integer() > 0xFFFFFFFF) {
        error = fmt::format("line {}: '{}' must be an integer from 0 to 0xFFFFFFFF", value->line, key);
        return false;
    }
    out = static_cast<uint32_t>(*value->integer());
    return true;
}

// Puts the label of the text in front of the parser's reason, so a message tells which of the two
// inputs it concerns.
std::optional<TomlDocument> parse(std::string_view text, std::string_view file, std::string& error) {
    std::string reason;
    auto document = parse_toml(text, reason);
    if (!document) error = fmt::format("{}: {}", file, reason);
    return document;
}

// Reads the bytes unchanged, without line-end conversion. An empty file gives an empty text and
// still counts as read.
bool read_text(const std::filesystem::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot read {}", path.string());
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace

// Expects the first table of the document to be the one for keys before any header. Checks the
// overall shape first, then reads the tables one by one; [output] and [host_functions] may be
// missing.
bool parse_config(std::string_view text, const std::filesystem::path& folder, Recipe& recipe,
                  std::string& error) {
    auto document = parse(text, "configuration", error);
    if (!document) return false;
    const TomlTable& root = document->tables.front();
    if (!root.entries.empty()) {
        error = fmt::format("configuration: line {}: keys belong in [input], [output] or [host_functions]",
                            root.entries.front().second.line);
        return false;
    }
    for (const TomlTable& table : document->tables) {
        // The first table is recognised by its address, as it has no name to test. The condition
        // below also refuses the array form, such as [[input]].
        if (&table == &root) continue;
        if (table.element ||
            (table.name != "input" && table.name != "output" && table.name != "host_functions")) {
            error = fmt::format("configuration: unknown table {}", where(table));
            return false;
        }
    }
    const TomlTable* input = document->table("input");
    if (input == nullptr) {
        error = "configuration: the [input] table is missing";
        return false;
    }
    // The default folder name holds when [output] or its "folder" key is missing.
    std::string blob, symbols, output_folder = "VexililedFuncs";
    // The chain stops at the first failure, so the error holds the reason of exactly that step
    // when the prefix is added.
    if (!only_known_keys(*input, {"code_blob", "symbols", "entry"}, error) ||
        !get_string(*input, "code_blob", true, blob, error) ||
        !get_string(*input, "symbols", true, symbols, error) ||
        !get_string(*input, "entry", true, recipe.entry, error)) {
        error = "configuration: " + error;
        return false;
    }
    if (const TomlTable* output = document->table("output")) {
        if (!only_known_keys(*output, {"folder", "functions_per_file"}, error) ||
            !get_string(*output, "folder", false, output_folder, error) ||
            !get_u32(*output, "functions_per_file", false, recipe.functions_per_file, error)) {
            error = "configuration: " + error;
            return false;
        }
        // The generator steps through the function bodies by this number, and a step of 0 would
        // not advance. Without an [output] table the value already in the recipe stays, 100 by
        // default.
        if (recipe.functions_per_file == 0) {
            error = "configuration: 'functions_per_file' must be at least 1";
            return false;
        }
    }
    if (const TomlTable* host = document->table("host_functions")) {
        for (const auto& [name, value] : host->entries) {
            // "entry", or ["entry", argument] for an entry that takes an extra argument.
            const TomlArray* pair = value.array();
            // For a two-element array the entry name is its first element; otherwise the value
            // itself is tested. So "zanth_memcpy" gives no argument, ["zanth_erz_unpack", 2] gives
            // the argument 2, and an array of one or three elements is refused through
            // argument_ok. Whether the entry exists and accepts the argument is left to
            // check_replacement.
            const TomlValue* entry = pair != nullptr && pair->size() == 2 ? &pair->front() : &value;
            const bool argument_ok =
                pair == nullptr || (pair->size() == 2 && pair->back().integer() != nullptr);
            if (entry->string() == nullptr || entry->string()->empty() || !argument_ok) {
                error =
                    fmt::format("configuration: line {}: the host entry for '{}' must be a non-empty string "
                                "or [\"entry\", integer]",
                                value.line, name);
                return false;
            }
            HostReplacement replacement{name, *entry->string(), std::nullopt};
            if (pair != nullptr) replacement.argument = *pair->back().integer();
            recipe.host_functions.push_back(std::move(replacement));
        }
    }
    // The path operator keeps an absolute right-hand path as it is, so the folder affects relative
    // paths alone.
    recipe.code_blob = folder / blob;
    recipe.symbols = folder / symbols;
    recipe.output_folder = folder / output_folder;
    return true;
}

// Sections and functions may be mixed in any order, since functions are matched to sections later.
// The order of the sections matters: a section's position becomes its overlay number in the
// generated tables.
bool parse_symbols(std::string_view text, Recipe& recipe, std::string& error) {
    auto document = parse(text, "symbols", error);
    if (!document) return false;
    for (const TomlTable& table : document->tables) {
        // The unnamed first table is accepted if it is empty, and then matches neither branch
        // below. A plain [section] is refused; it must be written [[section]].
        const bool known = table.name.empty()
                               ? table.entries.empty()
                               : table.element && (table.name == "section" || table.name == "function");
        if (!known) {
            error = fmt::format("symbols: only [[section]] and [[function]] entries belong here, not {}",
                                where(table));
            return false;
        }
        if (table.name == "section") {
            RecipeSection section;
            if (!only_known_keys(table, {"name", "rom", "vram", "size"}, error) ||
                !get_string(table, "name", true, section.name, error) ||
                !get_u32(table, "rom", true, section.rom, error) ||
                !get_u32(table, "vram", true, section.vram, error) ||
                !get_u32(table, "size", true, section.size, error)) {
                error = "symbols: " + error;
                return false;
            }
            recipe.sections.push_back(std::move(section));
        } else if (table.name == "function") {
            RecipeFunction function;
            if (!only_known_keys(table, {"name", "vram", "size"}, error) ||
                !get_string(table, "name", true, function.name, error) ||
                !get_u32(table, "vram", true, function.vram, error) ||
                !get_u32(table, "size", true, function.size, error)) {
                error = "symbols: " + error;
                return false;
            }
            recipe.functions.push_back(std::move(function));
        }
    }
    return true;
}

// Works on the two texts alone: the symbols path is filled in but not opened.
bool parse_recipe(std::string_view config_text, std::string_view symbols_text,
                  const std::filesystem::path& folder, Recipe& recipe, std::string& error) {
    return parse_config(config_text, folder, recipe, error) && parse_symbols(symbols_text, recipe, error);
}

// The code blob is not read here; the recipe just records its path.
bool load_recipe(const std::filesystem::path& config, Recipe& recipe, std::string& error) {
    std::string config_text, symbols_text;
    if (!read_text(config, config_text, error)) return false;
    if (!parse_config(config_text, config.parent_path(), recipe, error)) {
        // Parse errors get the file name in front, as in "game.toml: configuration: the [input]
        // table is missing". Errors from read_text already contain the path and are passed on
        // unchanged.
        error = config.filename().string() + ": " + error;
        return false;
    }
    if (!read_text(recipe.symbols, symbols_text, error)) return false;
    if (!parse_symbols(symbols_text, recipe, error)) {
        error = recipe.symbols.filename().string() + ": " + error;
        return false;
    }
    return true;
}

} // namespace N64Vexil::recipe
