/*
 * Puts one input back to its base preset list while keeping the rest of its group usable. The
 * bindings it gives up form a pool of spares; each preset binding it lacks is taken from the
 * group's other inputs, which receive a fitting spare or lose the entry. The table edit runs under
 * BindingsLock, and saving and logging come after it.
 */
#include "input/reset_input.h"

#include "input/binding_state.h"
#include "input/binding_texts.h"
#include "input/presets.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zanth::input {

namespace {

// Of the spare bindings, the one that input `j` gets in place of `taken`: same kind, not held by
// it yet, preferably one of its own in the base preset. Nothing when none fits.
std::optional<std::size_t> choose_spare(const BindingList& spare, const Binding& taken,
                                        const BindingList& list, const BindingList& preset_list) {
    // Returns an index into spare. If spares 0 and 2 both fit but only 2 is in the input's own
    // preset list, 2 is returned; without such a match the result is 0.
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < spare.size(); ++i) {
        if (is_keyboard(spare[i]) != is_keyboard(taken) || holds(list, spare[i])) continue;
        if (holds(preset_list, spare[i])) return i;
        if (!first) first = i;
    }
    return first;
}

} // namespace

// Works on the live table in three stages: collect the spares, settle the other inputs, then
// replace this input's list.
EditReply reset_bindings(unsigned input) {
    EditReply result;
    if (input >= kInputCount) {
        result.reply = "err reset: no such input";
        return result;
    }
    const int self = static_cast<int>(input);
    std::string preset;
    bool n64_base = false;
    std::vector<std::string> notes;
    std::vector<std::string> taken;
    {
        BindingsLock lock;
        BindingTable base;
        fill_preset(lock->base_preset, base);
        preset = preset_name(lock->base_preset);
        n64_base = lock->base_preset == kPresetN64;
        BindingTable& table = lock->table;
        const BindingList& wanted = base[self];
        // Holds what the input has now but its preset list does not, which is what it can give
        // away.
        BindingList spare;
        for (const Binding& binding : table[self])
            if (!holds(wanted, binding)) spare.push_back(binding);
        for (const Binding& binding : wanted) {
            // A binding the input already has is not taken from anyone, even if another input
            // holds it too.
            if (holds(table[self], binding)) continue;
            for (int j = 0; j < kInputCount; ++j) {
                if (j == self || !same_group(j, self)) continue;
                BindingList& list = table[j];
                const auto at = std::find(list.begin(), list.end(), binding);
                if (at == list.end()) continue;
                if (const std::optional<std::size_t> choice = choose_spare(spare, binding, list, base[j])) {
                    *at = spare[*choice];
                    notes.push_back(std::string(label_text(j)) + " is now " + binding_display_text(*at));
                    // A spare is handed out once; leaving it in the pool could give the same
                    // binding to two inputs. It was copied into the list first, so the erase does
                    // not affect it.
                    spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(*choice));
                } else {
                    list.erase(at);
                    notes.push_back(std::string(label_text(j)) + " lost " + binding_display_text(binding));
                }
                taken.push_back(std::string(inputs()[j].key));
            }
        }
        // Must come after the loop, which still compares the preset list with the input's previous
        // bindings.
        table[self] = wanted;
        lock->layout = matching_layout(table);
        bindings_changed(lock);
    }
    save_edit();
    result.ok = true;
    result.reply = "ok reset " + std::string(inputs()[self].key) + " to " + preset +
                   " swapped=" + (taken.empty() ? "-" : join(taken, ",")) + " preset=" + current_preset();
    result.status =
        std::string(label_text(input)) + ": back to the " + (n64_base ? "N64 layout" : "face-button layout");
    if (!notes.empty()) result.status += " (" + join(notes, "; ") + ")";
    log_edit(result.reply);
    return result;
}

} // namespace zanth::input
