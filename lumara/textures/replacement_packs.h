// Texture packs as sources: whether a source is a zip archive or a folder, opening it through the
// renderer's file systems, reading its "lumara.json", and finding for every database entry the pack
// file that replaces its texture. The texture cache's pack loading is built on these.
#pragma once

#include "lumara/app/file_system.h"
#include "lumara/textures/replacement_database.h"
#include "lumara/textures/resolved_replacement.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Lumara {

// One pack source: a zip archive (seen from `zipBasePath` inside it, the root when empty) or a folder.
struct ReplacementDirectory {
    std::filesystem::path path;
    std::string zipBasePath;
};

enum class ReplacementPackKind {
    Zip,
    Directory,
};

// Files of a pack larger than these are refused before anything is allocated for them.
constexpr uint64_t maxReplacementDatabaseSize = uint64_t(64) << 20;
constexpr uint64_t maxReplacementImageSize = uint64_t(256) << 20;
constexpr uint64_t maxLowMipCacheSize = uint64_t(1) << 30;

// Opens the source as a pack: a regular file as a zip archive, a folder as a folder. Null, after one
// line on standard error, when it is neither or does not open. A status query that fails for another
// reason than a missing path raises std::filesystem::filesystem_error.
std::unique_ptr<FileSystem> openReplacementPack(const ReplacementDirectory& source,
                                                ReplacementPackKind& kind);

// Reads the pack's "lumara.json" into `database` and resolves its entries into the pack's table
// and preload set. The database's hash version, or 0 when the pack has none that can be used: the
// file is empty or was made with a hash version this renderer does not know, or it cannot be used,
// which one line on standard error says, beginning with the pack's path: the file is missing,
// unreadable (and why), no valid database ("JSON parsing error: %s"), or the pack's files cannot be
// listed.
uint32_t loadReplacementDatabase(FileSystem& fileSystem, const std::filesystem::path& packPath,
                                 uint32_t packIndex, ReplacementDatabase& database, ResolvedPathMap& table,
                                 ReplacementPathSet& preloadSet);

// Why a pack's file that `readWhole` did not read cannot be used, as a message gives it after the
// file's name: "it is not a regular file" and the like.
std::string unreadableFileReason(FileSystem& fileSystem, const std::string& path, FileRead read,
                                 uint64_t maxSize);

// Every ASCII capital letter made small; other bytes unchanged.
std::string toLowerCase(std::string text);
// ".dds" and ".png", lower-case.
bool isKnownTextureExtension(const std::string& extension);
// The path without a last ".dds" or ".png" in any case.
std::string removeKnownExtension(const std::string& path);

} // namespace Lumara
