// The controls page: one row per bindable input with two controller and two keyboard slots, marks on
// the slots that differ from the layout preset's defaults, resetting one input or (in two steps) all,
// and the connected controllers with the player each serves. Every read and change goes through the
// input services; the page keeps only what it shows. Runs on the thread that draws the menu; the
// texts for the control console are kept under the menu's UI state mutex.
#pragma once

#include "ui/doc/data_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zanth::ui {

struct BindRow {
    std::string id;    // the input's key in the controls file
    std::string label; // its display label
    std::string p0, p1, k0, k1;
    int cap = 0; // 0, or the captured slot: 1 p0, 2 p1, 3 k0, 4 k1
    bool m0 = false, m1 = false, m2 = false, m3 = false;
};

struct PadRow {
    std::string name;
    std::string player_text; // "Player 1", "Player 2" or "No player yet"
    std::string pressed;     // "-" when nothing is pressed
    int player = 0;          // 0 none, 1 or 2
    bool pressing = false;
    std::int32_t controller = -1; // the input services' index of the controller, not bound
};

struct ControlsPage {
    std::vector<BindRow> rows;
    std::vector<PadRow> pads;
    std::string status;
    std::string reset_all_label = "Reset all to default";
    bool reset_all_armed = false;
    std::uint64_t seen_bindings_revision = 0;
    // The slot a binding capture waits on (row -1 when none) and the seconds its prompt shows.
    int capture_row = -1;
    int capture_slot = 0;
    bool capture_keyboard = false;
    int capture_countdown = 0;
};

ControlsPage& controls_page();
// The page as at start-up, with the control console's copies of its texts.
void reset_controls_page();

// Binds "rows", "pads", "bind_status", "reset_all_label" and the page's events into the controls
// model, rebuilding the rows once and setting the first status.
void bind_controls_page(doc::DataModelConstructor& model);

// One slot's text from one device's field list: "-" past its end, else the field's display text;
// slot 1 of a list of three or more adds " +" and the number of fields past the second.
std::string slot_text(const std::vector<std::string>& fields, int slot);

void refresh_bind_rows();
// Marks "pads" dirty only when the controllers' rows changed.
void refresh_pad_rows();
void disarm_reset_all();
void set_controls_status(const std::string& text);

// Menu opened: rows, pads and a pending reset-all are brought back in line.
void controls_on_open();
// Once per draw while the menu is open: a running capture counts down or times out, rows follow a
// bindings change made elsewhere, pads follow the controllers.
void controls_tick(std::int64_t now_ns);

// Starts a binding capture on one slot of a row (keyboard non-zero for a keyboard slot).
void on_rebind(int row, int keyboard, int slot);
void on_reset_all();
void on_reset_row(int row);
void on_set_player(int row, int player);
void on_swap_players();

// For the control console, under the UI state mutex: the element ids of the slots that differ from
// the defaults ("bk1_a,bp0_start", "-" for none), and the last status shown (empty before any).
std::string modified_slot_list();
std::string last_status_message();

} // namespace zanth::ui
