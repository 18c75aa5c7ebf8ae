/*
 * Changes one slot of one input and lets inputs of the same group that held the new binding take
 * over the one it displaces. rebind checks its arguments first, then edits the table under
 * BindingsLock, and saves and logs after the lock is released. The two queries at the end answer
 * from the base preset, not from the live bindings.
 */
#include "input/rebind.h"

#include "input/binding_state.h"
#include "input/binding_texts.h"
#include "input/presets.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace zanth::input {

namespace {

// Set by the run's first rebind that changed something; only that one backs the file up, so the
// backup keeps the bindings the run started with.
std::atomic<bool> g_changed{false};

// The list positions of the input's keyboard or controller bindings, in list order.
std::vector<std::size_t> slot_positions(const BindingList& list, bool keyboard) {
    // A slot number indexes this result, not the list. With a list of key, button, key, the
    // keyboard positions are 0 and 2, so key slot 1 is list position 2.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (is_keyboard(list[i]) == keyboard) positions.push_back(i);
    return positions;
}

// Adds the binding as the last of its kind: right after the list's last binding of that kind,
// or at the end when there is none.
void add_last_of_kind(BindingList& list, const Binding& binding) {
    // Inserting after the last of the same kind leaves the slot numbers of the existing bindings
    // as they were. A key added to key, button goes between the two and becomes key slot 1.
    auto after = list.end();
    for (auto at = list.begin(); at != list.end(); ++at)
        if (is_keyboard(*at) == is_keyboard(binding)) after = at + 1;
    list.insert(after, binding);
}

// The field leaves the other inputs of the group; those that can get the slot's old binding in
// its place. Returns the notes, and adds the keys of the inputs that changed.
std::vector<std::string> take_from_others(BindingTable& table, int self, const Binding& wanted,
                                          const std::optional<Binding>& old,
                                          std::vector<std::string>& changed) {
    std::vector<std::string> notes;
    for (int j = 0; j < kInputCount; ++j) {
        if (j == self) continue;
        BindingList& list = table[j];
        const auto at = std::find(list.begin(), list.end(), wanted);
        if (at == list.end()) continue;
        const std::string label = label_text(static_cast<unsigned>(j));
        // An input of another group may share the binding; it only gets a note and is not added to
        // the changed keys.
        if (!same_group(j, self)) {
            notes.push_back("also " + label);
            continue;
        }
        // With no old binding there is nothing to hand over, and an input that already holds it
        // would have it twice, so in both cases the entry is removed instead of replaced.
        if (!old || holds(list, *old)) {
            list.erase(at);
            notes.push_back(label + " lost it");
        } else {
            *at = *old;
            notes.push_back(label + " is now " + binding_display_text(*old));
        }
        changed.push_back(std::string(inputs()[j].key));
    }
    return notes;
}

} // namespace

EditReply rebind(unsigned input, bool keyboard, unsigned slot, std::string_view field) {
    EditReply result;
    if (input >= kInputCount || slot >= 2) {
        result.reply = "err rebind: no such input or slot";
        return result;
    }
    const std::optional<Binding> parsed = parse_field(field);
    if (!parsed) {
        result.reply = "err rebind: bad field " + std::string(field);
        return result;
    }
    const Binding wanted = *parsed;
    // Clearing skips the kind check below, since "none" is neither a key nor a controller input.
    const bool clearing = wanted.type == binding_type::none;
    if (!clearing && is_keyboard(wanted) != keyboard) {
        result.reply =
            "err rebind: " + std::string(field) + " is not a " + (keyboard ? "key" : "controller input");
        return result;
    }
    const int self = static_cast<int>(input);
    const std::string subject =
        std::string(inputs()[self].key) + (keyboard ? " key " : " pad ") + std::to_string(slot);
    const std::string label = label_text(input);
    std::vector<std::string> changed;
    bool first_change = false;
    {
        BindingsLock lock;
        BindingTable& table = lock->table;
        BindingList& list = table[self];
        const std::vector<std::size_t> positions = slot_positions(list, keyboard);
        // Empty when the slot has no binding yet, for example slot 1 of an input with a single
        // key. The index stays valid through take_from_others, which skips this input's list.
        const std::optional<std::size_t> old_at =
            slot < positions.size() ? std::optional<std::size_t>(positions[slot]) : std::nullopt;
        // A copy, because the list element is overwritten below while the old value is still
        // needed for the exchange. An empty optional never equals the wanted binding, so an empty
        // slot is not reported as unchanged.
        const std::optional<Binding> old = old_at ? std::optional<Binding>(list[*old_at]) : std::nullopt;
        if (!clearing && old == wanted) {
            result.ok = true;
            result.reply = "ok rebind " + subject + " " + binding_field_text(wanted) + " unchanged";
            result.status = label + ": " + binding_display_text(wanted) + " (unchanged)";
            return result;
        }
        if (clearing) {
            if (old_at) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*old_at));
            result.status = label + ": " + (keyboard ? "key " : "controller button ") +
                            std::to_string(slot + 1) + " cleared";
        } else {
            std::vector<std::string> notes;
            const auto own = std::find(list.begin(), list.end(), wanted);
            if (own != list.end()) {
                // The input already holds the binding in another slot, so its two slots trade
                // places: with keys A, B, putting B in slot 0 gives B, A. No other input is
                // touched in this case.
                if (old_at) {
                    *own = *old;
                    list[*old_at] = wanted;
                } else {
                    // Erasing before adding keeps a single copy when the target slot is empty.
                    list.erase(own);
                    add_last_of_kind(list, wanted);
                }
            } else {
                notes = take_from_others(table, self, wanted, old, changed);
                if (old_at) {
                    list[*old_at] = wanted;
                } else {
                    add_last_of_kind(list, wanted);
                }
            }
            result.status = label + ": " + binding_display_text(wanted);
            if (!notes.empty()) result.status += " (" + join(notes, "; ") + ")";
        }
        // The name comes from the table as it now stands, so this has to follow the edits above.
        lock->layout = matching_layout(table);
        bindings_changed(lock);
        // exchange returns the earlier value, so a single call in the run sees false, even with
        // several threads.
        first_change = !g_changed.exchange(true);
    }
    if (first_change) back_up_controls();
    const char saved = save_edit();
    result.ok = true;
    // The swapped list names only inputs whose bindings changed; inputs that merely share the
    // binding appear in the status text alone.
    result.reply = "ok rebind " + subject + " " + (clearing ? "none" : binding_field_text(wanted)) +
                   " swapped=" + (changed.empty() ? "-" : join(changed, ",")) +
                   " preset=" + current_preset() + " saved=" + saved;
    log_edit(result.reply);
    return result;
}

std::vector<std::string> default_binding_texts(unsigned input, bool keyboard) {
    if (input >= kInputCount) return {};
    BindingsLock lock;
    BindingTable base;
    // Fills a local table, so the live bindings are not touched.
    fill_preset(lock->base_preset, base);
    return field_texts(base[input], keyboard);
}

std::string layout_name() {
    BindingsLock lock;
    return std::string(preset_name(lock->base_preset));
}

} // namespace zanth::input
