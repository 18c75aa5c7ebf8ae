// The runtime's own files (cartridge saves, mod lists and mod configuration) are never written in
// place: a writer fills a temporary copy named after the file with ".temp" appended, and finalising
// keeps the previous file under ".bak" before the new one takes its place. A reader that cannot open
// the file falls back to its ".bak" copy.
#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

namespace vexil {

// The path with `suffix` appended to its whole name ("g.bin" -> "g.bin.temp").
std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix);

// The file, or its ".bak" copy when the file is not a readable regular file. The caller checks the
// stream; `mode` gets reading added.
std::ifstream open_input_file_with_backup(const std::filesystem::path& path,
                                          std::ios::openmode mode = std::ios::binary);

// The ".bak" copy, for readers that tried the file themselves first.
std::ifstream open_input_backup_file(const std::filesystem::path& path,
                                     std::ios::openmode mode = std::ios::binary);

// The ".temp" copy, created or truncated; `mode` gets writing added.
std::ofstream open_output_file_with_backup(const std::filesystem::path& path,
                                           std::ios::openmode mode = std::ios::binary);

// After the ".temp" stream was written and closed: the current file (when there is one) becomes the
// ".bak" copy, then the ".temp" file takes the file's name by a rename, so the file is at every moment
// either the old or the new content. False when either step fails; the ".temp" file then stays, the
// file is as it was, and `failure` (when given) says which step failed and why.
bool finalize_output_file_with_backup(const std::filesystem::path& path, std::string* failure = nullptr);

} // namespace vexil
