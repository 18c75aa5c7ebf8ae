// Ring capture and task dump: the renderer's record of the transforms it tracked in the workload it
// matched last (the call table) is matched with one of the last twelve scans, so the console can put
// the host's view of a task beside the renderer's; and a scan written as text. Console thread.
#pragma once

#include "gfx/ids_scan.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zanth::ids {

struct RingCapture {
    std::vector<std::uint64_t> call_table; // first entry dropped: matrix address x 4 + 2 skipped + 1 paired
    TaskScan matched;
    TaskScan previous;
    std::uint8_t has_previous = 0;
    std::string error;
    std::string call_table_text; // nothing fills it: the renderer gives no call tables of its own
};

// The waits for the renderer's answer: how many, and how long each.
struct RingWait {
    int polls = 300;
    int poll_ms = 10;
};

// Turns the ring on, asks the renderer for its next call table and finds the newest ring slot it
// describes. False (with `error`) when the table is empty or no slot matches. Blocks up to about 3 s.
bool scan_ring(RingCapture& capture, const RingWait& wait = {});

// Writes `scan` as text; with `call_table` (one entry per position) each transform is lettered S
// (skipped), P (paired) or U, else '-'.
void dump_task(std::ostream& out, const TaskScan& scan, const std::vector<std::uint64_t>* call_table);

// The letter of one call-table entry.
char call_letter(std::uint64_t entry);

} // namespace zanth::ids
