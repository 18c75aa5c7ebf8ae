// The Controller Pak images of the first two controller ports: which ports have a pak, the image of
// each kept in memory, and its file "zanth1_pak<port>.mpk" in the save folder, written after every
// change through a ".tmp" copy and a rename, the previous file kept as ".bak".
#pragma once

#include "runtime/controller_pak_image.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>

namespace zanth::pak {

struct PakSlot {
    Image image{};
    bool loaded = false;
    // A file that could be neither read nor kept aside: the port shows no pak rather than format it.
    bool unusable = false;
    std::filesystem::path path;
    // A write failed and the player was told; cleared by the next write that succeeds.
    bool write_failure_told = false;
};

// Takes the pak lock, which guards both slots, for one file-system call of the game. Once the end of
// the process holds the pak, a call that comes waits for the process to end and so changes nothing.
std::unique_lock<std::mutex> lock_for_call();

// What the end of the process holds until the process ends, which runs no destructor: made, it waits
// until the deadline at most for a call of the game under way to finish (with the file write it makes)
// and keeps every later call from starting, so that no image changes in memory without reaching its
// file. When the deadline comes first it holds no lock, but later calls still wait. A test lets the
// calls in again by destroying it.
class ExitHold {
public:
    explicit ExitHold(std::chrono::steady_clock::time_point deadline);
    ~ExitHold();
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;

    // Whether it holds the pak lock: the call under way, if any, ended before the deadline.
    bool holds() const { return lock_.owns_lock(); }

private:
    std::unique_lock<std::mutex> lock_;
};

// Channel 0 always has a pak, channel 1 when a controller is assigned to the second port; none with
// --no-pak or --rumble-pak, nor on any other channel.
bool present(int channel);

// "<save folder>/zanth1_pak<channel + 1>.mpk".
std::filesystem::path image_path(int channel);

// The slot named by the channel word of a guest pak record, loaded on first use; null when that
// channel has no pak (or its file is unusable). Called under the pak lock.
PakSlot* slot_for(const std::uint8_t* rdram, std::uint64_t record_address);
PakSlot* slot_for_channel(int channel);

// Loads the slot's image from its file once. A missing file gets a formatted image. A file that exists
// but is short or unreadable is first copied aside under a name ending in ".corrupt-<seconds since 1970>"
// (with a line on standard error) and only then formatted over; when that copy fails the slot is unusable.
void load(PakSlot& slot, int channel);

// Writes the image to its file. A failure leaves the old file and no temporary file, prints a line on
// standard error and, the first time since the last write that succeeded, tells the player through the
// runtime's message box; the image stays in memory, so the game's next save writes it again. False
// then.
bool save(PakSlot& slot);

// With --verbose: "[zanth] pak: " and the formatted text.
void note_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Forgets both images, so the next call loads them again (from a save folder that may have changed).
void unload_all();

} // namespace zanth::pak
