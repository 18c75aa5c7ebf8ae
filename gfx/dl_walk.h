// The walk that the display-list edits (edge fix, border fill, fog) share: the task's F3DEX2 commands
// read from console RAM in the order the microcode runs them, following segments, calls, branches and
// ends of lists, with bounds on the commands read and on nested calls so a broken or looping list ends.
#pragma once

#include <array>
#include <cstdint>

namespace zanth::dledit {

// The 24 bits of a command's address or segment base that name a place in console RAM.
inline constexpr std::uint32_t address_mask = 0xFF'FFFFu;
// The first word of a pipe sync command.
inline constexpr std::uint32_t pipe_sync = 0xE700'0000u;

// Console RAM as the edits see it: `rdram` stands for physical address 0, words are read and written
// at the address masked with 0x7FFFFC and halfwords inside the 8 MiB with the halfword XOR rule, so no
// address a list holds reaches outside the console's memory.
std::uint32_t console_word(const std::uint8_t* rdram, std::uint32_t address);
std::int16_t console_half(const std::uint8_t* rdram, std::uint32_t address);
void write_command(std::uint8_t* rdram, std::uint32_t address, std::uint32_t w0, std::uint32_t w1);

// One command: its console address (24 bits) and its two words.
struct DlCommand {
    std::uint32_t address = 0;
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
    std::uint8_t opcode() const { return static_cast<std::uint8_t>(w0 >> 24); }
};

class DlWalk {
public:
    static constexpr std::uint32_t max_commands = 200'000;
    // A call made while this many return addresses are held already ends the walk.
    static constexpr std::uint32_t max_returns = 19;
    static constexpr std::uint32_t last_address = 0x7F'FFFF;

    // A list whose address, cut to 24 bits, lies past the console's 8 MiB is not walked.
    DlWalk(const std::uint8_t* rdram, std::uint32_t display_list);

    // The next command, after the walk has taken in its segment, call, branch or end; false once the
    // walk is over. The call that would nest too deep is not handed out.
    bool next(DlCommand& out);

    // A segmented address as the task's segment table so far makes it physical (24 bits).
    std::uint32_t resolve(std::uint32_t segmented) const;

private:
    const std::uint8_t* rdram_;
    std::uint32_t pointer_;
    std::uint32_t read_ = 0;
    std::uint32_t depth_ = 0;
    bool over_ = false;
    std::array<std::uint32_t, 16> segments_{};
    std::array<std::uint32_t, max_returns> returns_{};
};

} // namespace zanth::dledit
