/*
 * Builds a fresh list of rows from the listed controllers and puts it in place under a lock, so a
 * reader on another thread gets either the old list or the new one.
 */
#include "input/controller_rows.h"

#include "input/devices.h"
#include "input/ports.h"

#include <mutex>

namespace zanth::input {

namespace {
std::mutex g_rows_lock; // the controller-rows lock
std::vector<ControllerRow> g_rows;
} // namespace

void refresh_controller_rows(SDL_GameController* port1, SDL_GameController* port2) {
    std::vector<ControllerRow> rows;
    for (const ListedController& entry : listed_controllers()) {
        ControllerRow row;
        row.instance_id = entry.instance_id;
        row.name = controller_name(entry.controller, "Controller");
        // Port 2 is tested first, so a controller passed for both ports shows 2; the null tests
        // keep an empty port from matching.
        row.port = entry.controller == port2 && port2 != nullptr   ? 2
                   : entry.controller == port1 && port1 != nullptr ? 1
                                                                   : 0;
        row.held = held_text(entry.controller);
        rows.push_back(std::move(row));
    }
    // Locked only after the SDL queries, so readers wait for no more than a move.
    std::lock_guard lock(g_rows_lock);
    g_rows = std::move(rows);
}

std::vector<ControllerRow> controller_rows() {
    std::lock_guard lock(g_rows_lock);
    return g_rows;
}

} // namespace zanth::input
