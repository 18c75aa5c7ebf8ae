/*
 * Changes the editable pack's database in memory and writes it back to disk on request. Apart from
 * updateReplacement, which runs under its caller's lock, the TextureCache methods take
 * textureMapMutex first and do nothing unless databaseEditable is set; that flag also guards their
 * use of element 0 of the per-pack vectors. An edit goes into the database first, then into the
 * first pack's resolved table, and refreshReplacements comes last. No edit reaches the file until
 * saveReplacementDatabase runs.
 */
#include "lumara/textures/replacement_editing.h"

#include "lumara/textures/texture_cache.h"
#include "platform/files.h"

#include <cstdio>
#include <sstream>

namespace Lumara {

bool saveReplacementDatabaseFile(const std::filesystem::path& folder, const ReplacementMap& map) {
    // Printed to memory first, so a database that cannot be encoded fails before any file is
    // touched.
    std::ostringstream text;
    if (!map.saveDatabase(text)) return false;
    // Written as ".new", the replaced file kept as ".old": the texture packs' own convention (settings
    // files go through ".tmp", the runtime's files through ".temp" with ".bak").
    const std::filesystem::path path = folder / "lumara.json";
    std::filesystem::path temporary = path;
    // += appends to the file name without a separator, giving "lumara.json.new" in the same
    // folder.
    temporary += ".new";
    std::filesystem::path old = path;
    old += ".old";
    const zanth::platform::ReplaceOutcome outcome =
        zanth::platform::replace_file_keeping_old(path, temporary, old, text.str());
    if (outcome.failed != zanth::platform::ReplaceOutcome::Step::none) {
        std::fprintf(stderr, "%s\n", outcome.error.message().c_str());
        return false;
    }
    return true;
}

bool TextureCache::saveReplacementDatabase() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return false;
    return saveReplacementDatabaseFile(map.directories[0].path, map);
}

void TextureCache::setReplacementDefaultOperation(ReplacementOperation operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    map.database.config.defaultOperation = operation;
    // Works from the stored choices, so entries with an explicit operation keep it and those left
    // at Auto follow the new default, unless a matching filter decides.
    map.database.resolveOperations(map.resolvedPathMaps[0]);
    refreshReplacements(false, 0);
}

void TextureCache::setReplacementDefaultShift(ReplacementShift shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    map.database.config.defaultShift = shift;
    map.database.resolveShifts(map.resolvedPathMaps[0]);
    refreshReplacements(false, 0);
}

void TextureCache::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (!textureMap.replacementMap.databaseEditable) return;
    ReplacementTexture entry = textureMap.replacementMap.database.getReplacement(hash);
    // getReplacement answers an unknown hash with empty texts; stopping here keeps addReplacement
    // from appending an entry without a hash.
    if (entry.hashes.lumara.empty()) return;
    entry.operation = operation;
    updateReplacement(hash, entry);
}

void TextureCache::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (!textureMap.replacementMap.databaseEditable) return;
    ReplacementTexture entry = textureMap.replacementMap.database.getReplacement(hash);
    if (entry.hashes.lumara.empty()) return;
    entry.shift = shift;
    updateReplacement(hash, entry);
}

// Expects textureMapMutex to be held already: std::mutex is not recursive, so locking again here
// would be undefined behaviour.
void TextureCache::updateReplacement(uint64_t hash, const ReplacementTexture& entry) {
    ReplacementMap& map = textureMap.replacementMap;
    map.database.addReplacement(entry);
    const auto found = map.resolvedPathMaps[0].find(hash);
    // An entry that resolved to no file has no record; its edit stays in the database alone.
    if (found == map.resolvedPathMaps[0].end()) return;
    ResolvedReplacement& record = found->second;
    // The stored choice may be Auto and is kept beside the effective one, so that a later change
    // of default can resolve it again.
    record.storedOperation = entry.operation;
    record.storedShift = entry.shift;
    record.operation = map.database.resolveOperation(record.relativePath, entry.operation);
    record.shift = map.database.resolveShift(record.relativePath, entry.shift);
    refreshReplacements(false, hash);
}

void TextureCache::removeUnusedEntriesFromDatabase() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (textureMap.replacementMap.databaseEditable) textureMap.replacementMap.removeUnusedEntriesFromDatabase();
}

} // namespace Lumara
