/*
 * Sorts callbacks by their mods' load order and runs them in list order.
 */
#include "mods/mod_callbacks.h"

#include "mods/mod_manager.h"

#include <algorithm>

namespace vexil::mods {

void sort_by_load_order(std::vector<ModCallback>& callbacks, const ModManager& manager, bool descending) {
    // A stable sort keeps callbacks of one mod in their existing order, in both directions.
    std::stable_sort(callbacks.begin(), callbacks.end(), [&](const ModCallback& a, const ModCallback& b) {
        const std::uint64_t first = manager.get_mod_order_index_at(static_cast<std::size_t>(a.mod_index));
        const std::uint64_t second = manager.get_mod_order_index_at(static_cast<std::size_t>(b.mod_index));
        return descending ? first > second : first < second;
    });
}

void run_from(const std::vector<ModCallback>& callbacks, std::uint8_t* rdram, vexil_context* ctx,
              const vexil_context& saved) {
    for (const ModCallback& callback : callbacks) {
        // The first function sees ctx as passed in; saved is copied only after a call.
        callback.function.function(rdram, ctx);
        *ctx = saved;
    }
}

} // namespace vexil::mods
