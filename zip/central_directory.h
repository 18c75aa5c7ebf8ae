// Finds an archive's end record (with its Zip64 forms) and reads the central directory.
#pragma once

#include "zip/byte_source.h"
#include "zip/entry.h"

#include <cstdint>
#include <vector>

namespace zanth::zip {

// False when the source holds no single-disk zip archive whose directory lies wholly inside it;
// `entries` then holds nothing useful. The entries' names point into the directory's bytes: those of
// a memory source, or those read from a file into `directory_bytes`, which must then be kept with
// the entries. Allocation failure also answers false.
bool read_central_directory(const ByteSource& source, std::vector<Entry>& entries,
                            ReadBuffer& directory_bytes);

} // namespace zanth::zip
