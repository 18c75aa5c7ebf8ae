/*
 * Changes the shared binding table, whole or for one input, and answers with one line of text.
 * Both edits build the new bindings in locals, take BindingsLock only to put them in place, and
 * call save_edit once that lock's block has ended. Input that does not parse returns its error
 * before the lock is taken, so the table stays as it was.
 */
#include "input/presets.h"

#include "input/binding_edit.h"
#include "input/binding_state.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zanth::input {

std::string preset_name_error(std::string_view name) {
    if (preset_from_name(name)) return {};
    return "err preset '" + std::string(name) + "': zanth-xbox | n64";
}

std::string apply_preset(std::string_view name) {
    const std::optional<int> id = preset_from_name(name);
    if (!id) return preset_name_error(name);
    BindingTable table;
    fill_preset(*id, table);
    {
        BindingsLock lock;
        if (!tables_equal(lock->table, table)) {
            // Made under the lock, so the copy is the file as it stood before this change: no
            // other writer can put the new table in place first.
            back_up_controls();
        }
        copy_table(lock->table, table);
        lock->layout = preset_name(*id);
        lock->base_preset = *id;
        bindings_changed(lock);
    }
    return "ok preset " + std::string(preset_name(*id)) + " saved=" + save_edit();
}

std::string current_preset() {
    BindingsLock lock;
    return lock->layout;
}

std::string ctl_bind(std::string_view args) {
    // Either search can return npos; capping it at the size makes a missing key or field list an
    // empty view, so substr never starts past the end.
    const std::size_t start = std::min(args.find_first_not_of(' '), args.size());
    const std::size_t end = std::min(args.find(' ', start), args.size());
    const std::string_view key = args.substr(start, end - start);
    std::string_view fields = args.substr(end);

    BindingList list;
    for (;;) {
        const std::size_t comma = fields.find(',');
        const std::string_view field = fields.substr(0, comma);
        const std::optional<Binding> binding = parse_field(field);
        if (!binding) return "err bind field " + std::string(field);
        if (binding->type != binding_type::none) list.push_back(*binding);
        if (comma == std::string_view::npos) break;
        fields.remove_prefix(comma + 1);
    }
    const std::optional<int> input = input_index(key);
    if (!input) return "err bind usage: bind INPUT FIELD[,FIELD..]";
    {
        BindingsLock lock;
        lock->table[*input] = std::move(list);
        // base_preset is left alone, so the resets and the defaults still compare with the last
        // preset applied.
        lock->layout = "custom";
        bindings_changed(lock);
    }
    return "ok bind " + std::string(key) + " saved=" + save_edit();
}

} // namespace zanth::input
