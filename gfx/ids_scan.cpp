/*
 * Follows an F3DEX2 display list command by command, keeping just enough state to describe what
 * each transform draws. Walk::run fetches a command and act updates the state or redirects the
 * walk. A matrix load is only remembered; the next vertex load opens a Transform with a copy of
 * it, and later vertices and triangles are added there, so a matrix that no vertices use leaves no
 * Transform. compute_signatures has to come after scan_task, since it digests the counts the walk
 * gathered. Both work on the one static scan, whose contents last until the next walk.
 */
#include "gfx/ids_scan.h"

#include "gfx/guest_matrix.h"
#include "gfx/projection_camera.h"
#include "runtime/guest_memory.h"

namespace zanth::ids {

namespace {

// F3DEX2 opcodes the walk acts on.
enum : std::uint32_t {
    op_vtx = 0x01,
    op_tri1 = 0x05,
    op_tri2 = 0x06,
    op_quad = 0x07,
    op_geometrymode = 0xD9,
    op_mtx = 0xDA,
    op_moveword = 0xDB,
    op_dl = 0xDE,
    op_enddl = 0xDF,
    op_setothermode_l = 0xE2,
    op_setothermode_h = 0xE3,
    op_setcombine = 0xFC,
};

constexpr std::uint32_t moveword_segment = 6;
constexpr std::uint32_t console_ram_end = 0x80'0000u;
constexpr std::uint32_t mtx_projection = 0x04;

// A run of triangles goes on across these: vertex loads, triangles, syncs, segment moves, calls and
// returns do not change what the triangles are drawn with.
bool keeps_burst(std::uint32_t opcode) {
    switch (opcode) {
    case op_vtx:
    case op_tri1:
    case op_tri2:
    case op_quad:
    case op_moveword:
    case op_dl:
    case op_enddl:
    case 0xE6: // load sync
    case 0xE7: // pipe sync
    case 0xE9: // full sync
        return true;
    // Anything else ends the run, also commands that act ignores: triangle, pipe sync, triangle is
    // one burst, but triangle, set combine, triangle is two.
    default:
        return false;
    }
}

// The mask wraps the address into 8 MiB and rounds it down to a word, so a wild pointer still
// reads inside console RAM: 0x800004 reads the word at 4.
std::uint32_t console_word(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_u32(rdram, 0x8000'0000u | (address & 0x7F'FFFCu));
}

// The modelview load seen last, waiting for vertices; begin_transform copies it into each
// transform that starts while it is in force.
struct Modelview {
    std::int32_t ordinal = -1;
    std::uint32_t command_address = 0;
    std::uint32_t matrix_address = 0;
    std::uint8_t params = 0;
    std::uint32_t hash = 0;
    std::array<float, 3> translation{};
    std::array<float, 9> rotation{};
};

struct ReturnEntry {
    std::uint32_t address;
    // Restored with the address, so that transforms begun after a return are credited to the
    // calling list again.
    std::uint32_t list_start;
};

// Serves one task: segments, stack and render state start at zero, and run does not reset them.
class Walk {
public:
    Walk(const std::uint8_t* rdram, TaskScan& scan) : rdram_(rdram), scan_(scan) {}

    void run(std::uint32_t display_list) {
        std::uint32_t a = display_list & 0xFF'FFFFu;
        list_start_ = a;
        for (std::uint32_t i = 0;; ++i) {
            // Checked before the command is read. The command count is what ends a list that jumps
            // back into itself.
            if (i >= scan_max_commands || a >= console_ram_end) {
                scan_.truncated = 1;
                return;
            }
            const std::uint32_t w0 = console_word(rdram_, a);
            const std::uint32_t w1 = console_word(rdram_, a + 4);
            scan_.commands = i;
            // The default is the following 8-byte command; act overwrites it for calls, jumps and
            // returns.
            next_ = a + 8;
            const std::uint32_t opcode = w0 >> 24;
            if (!act(opcode, a, w0, w1)) return;
            if (!keeps_burst(opcode)) burst_ = false;
            a = next_;
        }
    }

private:
    // The base is added to the whole word and the mask then drops the segment byte: with segment 6
    // at 0x200000, 0x06001234 gives 0x201234. An address such as 0x80001234 selects segment 0.
    std::uint32_t segmented(std::uint32_t w1) const { return (w1 + segments_[(w1 >> 24) & 15]) & 0xFF'FFFFu; }

    // False when the walk ends here.
    bool act(std::uint32_t opcode, std::uint32_t a, std::uint32_t w0, std::uint32_t w1) {
        switch (opcode) {
        case op_vtx:
            // A transform begins at the first vertices after a matrix load, not at the load.
            // Vertices before any load get one too, with ordinal -1.
            if (current_ == no_transform || matrix_loaded_) begin_transform();
            // Bits 12 to 19 hold the vertex count: 0x01004008 adds 4.
            scan_.transforms[current_].vertices += (w0 >> 12) & 0xFF;
            matrix_loaded_ = false;
            break;
        case op_tri1:
        case op_tri2:
        case op_quad:
            triangles(opcode == op_tri1 ? 1 : 2);
            break;
        case op_geometrymode:
            // A mix of the latest command's two words, not the mode that results from it; it
            // serves only to tell states apart in state_hash. The two othermode words are treated
            // alike.
            geometry_ = w0 ^ (w1 * 5);
            break;
        case op_mtx:
            if (w0 & mtx_projection) {
                projection(a, w0, w1);
            } else {
                modelview(a, w0, w1);
            }
            break;
        case op_moveword:
            // The offset counts bytes, four to a segment: 0x18 sets segment 6.
            if (((w0 >> 16) & 0xFF) == moveword_segment) segments_[(w0 & 0x3C) / 4] = w1 & 0xFF'FFFFu;
            break;
        case op_dl:
            // Zero here means a call, which saves where to go on. Otherwise it is a jump that
            // saves nothing, so the end of the target list returns to whoever called the present
            // one.
            if (((w0 >> 16) & 0xFF) == 0) {
                if (depth_ == scan_max_depth) {
                    scan_.truncated = 1;
                    return false;
                }
                stack_[depth_++] = {a + 8, list_start_};
            }
            next_ = segmented(w1);
            list_start_ = next_;
            break;
        case op_enddl:
            // An end command with nothing on the stack is the task's final return, the one way to
            // stop without setting truncated.
            if (depth_ == 0) return false;
            --depth_;
            next_ = stack_[depth_].address;
            list_start_ = stack_[depth_].list_start;
            break;
        case op_setothermode_l:
            other_low_ = w0 ^ (w1 * 7);
            break;
        case op_setothermode_h:
            other_high_ = w0 ^ (w1 * 7);
            break;
        case op_setcombine:
            combine_high_ = w0;
            combine_low_ = w1;
            break;
        default:
            break;
        }
        return true;
    }

    void triangles(std::uint32_t count) {
        // Triangles before the first vertex load belong to no transform and are not counted.
        if (current_ != no_transform) {
            Transform& t = scan_.transforms[current_];
            t.triangles += count;
            if (!burst_) {
                // Only the first burst fixes the state hash; later bursts in another state raise
                // the count alone.
                if (t.bursts == 0) {
                    std::uint32_t hash = fnv_basis;
                    for (std::uint32_t word :
                         {combine_high_, combine_low_, other_high_, other_low_, geometry_}) {
                        hash = fnv_word(hash, word);
                    }
                    t.state_hash = hash;
                }
                ++t.bursts;
            }
        }
        burst_ = true;
    }

    void modelview(std::uint32_t a, std::uint32_t w0, std::uint32_t w1) {
        // The ordinal indexes modelview_commands and first_transform alike, so both must grow by
        // one entry per load.
        modelview_.ordinal = static_cast<std::int32_t>(scan_.modelview_commands.size());
        scan_.modelview_commands.push_back(a);
        scan_.first_transform.push_back(-1);
        modelview_.command_address = a;
        modelview_.matrix_address = segmented(w1);
        // F3DEX2 stores the push bit inverted; flipping it makes 1 mean push, so a low byte of 2
        // becomes 3, push and load.
        modelview_.params = static_cast<std::uint8_t>(w0 ^ 1);
        std::uint32_t hash = fnv_basis;
        for (std::uint32_t k = 0; k < 16; ++k)
            hash = fnv_word(hash, console_word(rdram_, modelview_.matrix_address + 4 * k));
        modelview_.hash = hash;
        std::array<float, 16> m;
        hfr::read_matrix(rdram_, modelview_.matrix_address, m);
        // The last matrix row holds the translation. The values are those in memory, not
        // multiplied with an earlier matrix.
        modelview_.translation = {m[12], m[13], m[14]};
        modelview_.rotation = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        matrix_loaded_ = true;
        burst_ = false;
    }

    void projection(std::uint32_t a, std::uint32_t w0, std::uint32_t w1) {
        ++scan_.projection_count;
        Projection& p = scan_.projections.emplace_back();
        p.command_address = a;
        p.matrix_address = segmented(w1);
        p.matrix_params = static_cast<std::uint8_t>(w0 ^ 1);
        hfr::read_matrix(rdram_, p.matrix_address, p.matrix);
        p.result_code = projection_camera(p.matrix, p.camera_position, p.view_direction);
        p.camera_valid = p.result_code == camera_derived ? 1 : 0;
        p.first_transform = static_cast<std::uint32_t>(scan_.positions.size());
        last_projection_ = p.matrix_address;
        // A new projection also makes the next vertices open a transform, which then shares its
        // modelview command with the one before.
        matrix_loaded_ = true;
        burst_ = false;
    }

    void begin_transform() {
        const auto position = static_cast<std::int32_t>(scan_.positions.size());
        Transform& t = scan_.transforms.emplace_back();
        t.modelview_ordinal = modelview_.ordinal;
        t.command_address = modelview_.command_address;
        t.matrix_address = modelview_.matrix_address;
        t.display_list = list_start_;
        t.matrix_params = modelview_.params;
        t.projection_address = last_projection_;
        t.matrix_hash = modelview_.hash;
        t.translation = modelview_.translation;
        t.rotation = modelview_.rotation;
        t.valid = 1;
        t.position = static_cast<std::uint32_t>(position);
        if (modelview_.ordinal != -1) {
            std::int32_t& first = scan_.first_transform[static_cast<std::size_t>(modelview_.ordinal)];
            // Keeps the earliest user: modelview, vertices, projection, vertices gives positions 0
            // and 1 under one command, and its entry stays 0.
            if (first == -1) first = position;
        }
        scan_.positions.push_back(position);
        // An index and not a pointer, because the vector may move its elements when it grows.
        current_ = scan_.transforms.size() - 1;
    }

    const std::uint8_t* rdram_;
    TaskScan& scan_;
    std::array<std::uint32_t, 16> segments_{};
    std::uint32_t list_start_ = 0;
    std::uint32_t next_ = 0;
    std::array<ReturnEntry, scan_max_depth> stack_{};
    std::size_t depth_ = 0;
    Modelview modelview_;
    std::uint32_t last_projection_ = 0;
    std::uint32_t combine_high_ = 0, combine_low_ = 0, other_high_ = 0, other_low_ = 0, geometry_ = 0;
    static constexpr std::size_t no_transform = ~std::size_t{0};
    std::size_t current_ = no_transform;
    bool matrix_loaded_ = false;
    bool burst_ = false;
};

} // namespace

TaskScan& current_scan() {
    static TaskScan scan;
    return scan;
}

void scan_task(const std::uint8_t* rdram, std::uint32_t display_list) {
    TaskScan& scan = current_scan();
    scan.projections.clear();
    scan.modelview_commands.clear();
    scan.first_transform.clear();
    scan.transforms.clear();
    scan.positions.clear();
    scan.display_list = display_list;
    scan.projection_count = 0;
    scan.truncated = 0;
    scan.commands = 0;
    Walk(rdram, scan).run(display_list);
}

void compute_signatures() {
    for (Transform& t : current_scan().transforms) {
        std::uint32_t signature = fnv_basis;
        // No matrix or address goes in, only counts and state, so two different meshes of 4
        // vertices and 2 triangles in one burst share a signature if their state hashes agree.
        for (std::uint32_t word : {t.vertices, t.triangles, t.bursts, t.state_hash})
            signature = fnv_word(signature, word);
        t.signature = signature;
    }
}

} // namespace zanth::ids
