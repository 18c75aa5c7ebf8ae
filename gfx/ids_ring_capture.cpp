/*
 * Looks up which saved scan belongs to the matrices the renderer paired last, and prints scans as
 * text. scan_ring switches the ring on, raises a request flag and polls until the renderer drops
 * it, copies the answer under the renderer's mutex and compares it with the ring slots from newest
 * to oldest. dump_task works only on the scan and table it is handed, so either scan of a capture
 * can be printed with it.
 */
#include "gfx/ids_ring_capture.h"

#include "gfx/ids_ring.h"
#include "gfx/ids_settings.h"
#include "lumara/frame/interpolation_stats.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace zanth::ids {

namespace {

// Keeps bits 3 to 22, so addresses are compared within 8 MiB and to 8 bytes: 0x80123458 and
// 0x123458 count as equal. The bits lost when a table entry is cut to 32 bits lie above these.
constexpr std::uint32_t address_bits = 0x7F'FFF8u;

// Length and order must both agree, and a single differing address rejects the slot.
bool slot_matches(const TaskScan& slot, const std::vector<std::uint64_t>& table) {
    if (slot.positions.size() != table.size()) return false;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto position = static_cast<std::size_t>(slot.positions[k]);
        if (position >= slot.transforms.size()) return false;
        const std::uint32_t renderer = static_cast<std::uint32_t>(table[k]) >> 2;
        if (((renderer ^ slot.transforms[position].matrix_address) & address_bits) != 0) return false;
    }
    return true;
}

} // namespace

char call_letter(std::uint64_t entry) {
    // The skipped bit wins over the paired bit: entries ending in 2 or 3 give S, in 1 P, in 0 U.
    return (entry & 2) != 0 ? 'S' : (entry & 1) != 0 ? 'P' : 'U';
}

bool scan_ring(RingCapture& capture, const RingWait& wait) {
    ids_ring_enabled.store(true);
    Lumara::InterpolationStats& stats = Lumara::interpolationStats();
    stats.captureRequest.store(true);
    // Running out of polls is no error by itself: whatever list is there gets copied, and only an
    // empty list or a failed match returns false.
    for (int n = 0; n < wait.polls && stats.captureRequest.load(); ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait.poll_ms));
    }
    {
        const std::lock_guard hold(stats.captureMutex);
        capture.call_table = stats.captureList;
    }
    if (capture.call_table.empty()) {
        capture.error = "no matched frame (needs --refresh above original)";
        return false;
    }
    // Must go before the comparison, because slot_matches wants equal lengths. A table of one
    // entry becomes empty here and then matches a slot without transforms.
    capture.call_table.erase(capture.call_table.begin());
    const std::vector<TaskScan> slots = ring_oldest_first();
    // The test reads k before lowering it, so three slots are visited as 2, 1, 0 and the unsigned
    // index never wraps inside the loop.
    for (std::size_t k = slots.size(); k-- > 0;) {
        if (!slot_matches(slots[k], capture.call_table)) continue;
        capture.matched = slots[k];
        capture.has_previous = 0;
        // The neighbouring slot counts as the previous task only if the numbers follow on, as 41
        // and 42 do; after a gap it is some older task.
        if (k > 0 && slots[k - 1].task_number + 1 == slots[k].task_number) {
            capture.previous = slots[k - 1];
            capture.has_previous = 1;
        }
        return true;
    }
    capture.error = "no ring task matches Lumara's " + std::to_string(capture.call_table.size()) + " transforms";
    return false;
}

void dump_task(std::ostream& out, const TaskScan& scan, const std::vector<std::uint64_t>* call_table) {
    char line[300];
    std::snprintf(line, sizeof line, "# task %llu dl=%06X transforms=%zu projs=%d cmds=%u%s\n",
                  static_cast<unsigned long long>(scan.task_number), scan.display_list, scan.positions.size(),
                  scan.projection_count, scan.commands, scan.truncated != 0 ? " TRUNCATED" : "");
    out << line;
    for (std::size_t i = 0; i < scan.projections.size(); ++i) {
        const Projection& p = scan.projections[i];
        const auto d = [](float v) { return static_cast<double>(v); };
        std::snprintf(line, sizeof line,
                      "# PROJ %zu cmd=%06X mtx=%06X first_xf=%u cam=%d c=%.2f,%.2f,%.2f d=%.4f,%.4f,%.4f m00=%.4f "
                      "m11=%.4f m22=%.4f m23=%.4f m32=%.4f m33=%.4f\n",
                      i, p.command_address, p.matrix_address, p.first_transform, p.camera_valid,
                      d(p.camera_position[0]), d(p.camera_position[1]), d(p.camera_position[2]),
                      d(p.view_direction[0]), d(p.view_direction[1]), d(p.view_direction[2]), d(p.matrix[0]),
                      d(p.matrix[5]), d(p.matrix[10]), d(p.matrix[11]), d(p.matrix[14]), d(p.matrix[15]));
        out << line;
        for (int row = 0; row < 4; ++row) {
            std::snprintf(line, sizeof line, "#    %10.4f %10.4f %10.4f %10.4f\n", d(p.matrix[row * 4]),
                          d(p.matrix[row * 4 + 1]), d(p.matrix[row * 4 + 2]), d(p.matrix[row * 4 + 3]));
            out << line;
        }
    }
    for (std::size_t p = 0; p < scan.positions.size(); ++p) {
        const auto index = static_cast<std::size_t>(scan.positions[p]);
        // A negative position becomes a huge index in the cast, so this one test skips it too.
        if (index >= scan.transforms.size()) continue;
        const Transform& t = scan.transforms[index];
        // Positions past the end of a short table are lettered U.
        const char letter =
            call_table == nullptr ? '-' : p < call_table->size() ? call_letter((*call_table)[p]) : 'U';
        std::snprintf(line, sizeof line,
                      "%c %4zu mtx=%06X cmd=%06X dl=%06X t=%9.2f,%9.2f,%9.2f vtx=%4u tris=%4u bursts=%2u st=%08X "
                      "mh=%08X\n",
                      letter, p, t.matrix_address, t.command_address, t.display_list,
                      static_cast<double>(t.translation[0]), static_cast<double>(t.translation[1]),
                      static_cast<double>(t.translation[2]), t.vertices, t.triangles, t.bursts, t.state_hash,
                      t.matrix_hash);
        out << line;
    }
}

} // namespace zanth::ids
