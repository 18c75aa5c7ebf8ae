// The database of a texture pack, its "lumara.json": which texture hash is replaced by which file of
// the pack, how each file is loaded and sampled, and the defaults and path filters that decide where
// an entry leaves that to the pack. Plain data; the pack loader reads it, the editor changes and
// writes it.
#pragma once

#include "lumara/textures/replacement_enums.h"
#include "lumara/textures/resolved_replacement.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Lumara {

class FileSystem;

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Lumara;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;
};

struct ReplacementHashes {
    std::string lumara; // the texture hash as 16 lower-case hexadecimal digits; empty for none
    std::string rice;   // the key of the Rice file-name rule; empty for none
};

struct ReplacementTexture {
    std::string path; // relative to the pack root, extension optional; empty: found by file name
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard; // over relative paths with forward slashes
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

class ReplacementDatabase {
public:
    // The newest texture hash version; a database made with a later one replaces nothing.
    static constexpr uint32_t newestHashVersion = 5;

    ReplacementConfiguration config;
    std::vector<ReplacementTexture> textures;                 // in file order
    std::vector<ReplacementOperationFilter> operationFilters; // in file order: later matches win
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;              // carried through reading and writing
    std::unordered_map<uint64_t, uint32_t> hashIndex; // lumara hash -> index into textures

    // Fills the database from the parsed file and rebuilds the index; afterwards the configuration
    // version is 3. A value of the wrong JSON type raises nlohmann::json::exception and leaves the
    // database partly filled. Enumeration texts it does not know read as the enumeration's first
    // value; `unknownTexts` counts them.
    void read(const nlohmann::json& value, uint32_t& unknownTexts);
    // The same from the bytes of a "lumara.json", which raise nlohmann::json::exception where they are
    // no JSON; `file` names it in the lines about numbers out of range. Each entry is converted as the
    // parser finishes it, so that a database of a million entries never stands whole in memory as JSON
    // values.
    void readFile(std::span<const uint8_t> bytes, uint32_t& unknownTexts, const std::string& file);
    // The file's JSON value: every object's keys sort, as the JSON library keeps them.
    nlohmann::json toJson() const;

    // Overwrites the entry whose lumara hash is the entry's, or appends it; its index.
    uint32_t addReplacement(const ReplacementTexture& entry);
    // A copy of the hash's entry; one with empty texts and Auto choices when there is none.
    ReplacementTexture getReplacement(uint64_t hash) const;
    // Of two entries with one hash the later stands in the index.
    void buildHashIndex();

    // The effective choice for a file of the pack: the stored one unless it is Auto, else the
    // default as the filters that match the path change it, the last match winning.
    ReplacementOperation resolveOperation(const std::string& relativePath,
                                          ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& relativePath, ReplacementShift shift) const;
    // The same over every record of one pack's resolved table, from its stored choices.
    void resolveOperations(ResolvedPathMap& table) const;
    void resolveShifts(ResolvedPathMap& table) const;

    // Finds for every entry the pack file that replaces its hash and records it in the pack's table
    // (the first entry of a hash wins); the files whose effective operation is Preload go into the
    // preload set. Raises std::filesystem::filesystem_error when a folder pack cannot be read. Entries
    // whose path leaves the pack are refused with a line that begins with `shownPack`; the entries that
    // find no image are counted in one more such line.
    static void resolvePaths(const ReplacementDatabase& database, FileSystem& fileSystem,
                             const std::string& shownPack, uint32_t packIndex, ResolvedPathMap& table,
                             ReplacementPathSet& preloadSet);

    // "%016llx".
    static std::string hashToString(uint64_t hash);
    // Base 16 as strtoull reads it (leading blanks and "0x" allowed, stops at the first other
    // character); 0 for empty or invalid text.
    static uint64_t stringToHash(const std::string& text);

private:
    void readValue(const nlohmann::json& value, uint32_t& unknownTexts, const char* fileName);
};

// Whether the whole text matches the pattern: '*' any run of bytes, '?' any one byte, every other
// byte itself (case-sensitive). A '*' in the text meets a '*' of the pattern as a plain character.
bool wildcardMatch(std::string_view text, std::string_view pattern);

// The path with every '\\' turned into '/': packs made on Windows name their files either way.
std::string forwardSlashes(std::string text);

} // namespace Lumara
