// What the recording device carries out when a command list is executed: the buffer and texture
// copies (moving real bytes, checked against the resources' bounds) and the timestamps. Everything
// else stays in the list's log only.
#pragma once

#include "tests/support/recording_command_list.h"
#include "tests/support/recording_journal.h"

#include <cstdint>
#include <vector>

namespace ferrin_recording {

// timestampClock counts the timestamps the device wrote; each written one takes its next value.
void executeCommands(const std::vector<RecordedCommand>& commands, RecordingJournal& journal,
                     std::uint64_t& timestampClock);

} // namespace ferrin_recording
