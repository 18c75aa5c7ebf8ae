#include "lumara/textures/replacement_packs.h"

#include "lumara/app/file_system_directory.h"
#include "lumara/app/file_system_zip.h"
#include "lumara/app/relative_path.h"
#include "lumara/textures/image_signature.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace Lumara {

namespace fs = std::filesystem;

namespace {

const std::string databaseFileName = "lumara.json";

// A status query that fails because the path is not there, or cannot name anything, finds neither
// kind of pack; any other failure is the caller's to hear about.
fs::file_type sourceType(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
        error != std::errc::filename_too_long && error != std::errc::invalid_argument) {
        throw fs::filesystem_error("status", path, error);
    }
    return error ? fs::file_type::not_found : status.type();
}

// The key by which an entry without a path finds the file, or nothing when the name has none.
bool fileNameKey(ReplacementAutoPath autoPath, const std::string& name, std::string& key) {
    if (autoPath == ReplacementAutoPath::Lumara) {
        const size_t dot = name.find('.');
        if (dot == std::string::npos) {
            return false;
        }
        key = toLowerCase(name.substr(0, dot));
        return true;
    }
    const size_t hash = name.find('#');
    const size_t underscore = name.rfind('_');
    if (hash == std::string::npos || underscore == std::string::npos || hash > underscore) {
        return false;
    }
    key = toLowerCase(name.substr(hash + 1, underscore - hash - 1));
    return true;
}

// The lower-case extension of a file name, as std::filesystem finds it; empty when it has none.
std::string lowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..") {
        return {};
    }
    return toLowerCase(name.substr(dot));
}

// Why the file that an entry found by its path never loads, or nothing when it begins as an image the
// loader takes. Only its first bytes are read: a pack's files are read whole when they are used.
std::string imageProblem(FileSystem& fileSystem, const std::string& path, std::vector<uint8_t>& start) {
    const FileRead read = fileSystem.readStart(path, imageSignatureSize, start);
    if (read != FileRead::Ok) {
        return unreadableFileReason(fileSystem, path, read, 0);
    }
    if (startsAsDds(start.data(), start.size()) || startsAsPng(start.data(), start.size())) {
        return {};
    }
    return "it is neither a DDS nor a PNG image";
}

// How many entries of a pack's database found no image, named by the first few, in one line: each
// would otherwise replace nothing without a word. `named` holds the names as the line shows them.
constexpr size_t unresolvedNamed = 3;

void reportUnresolved(const std::string& shownPack, size_t count, const std::vector<std::string>& named) {
    if (count == 0) {
        return;
    }
    std::string names;
    for (const std::string& name : named) {
        names += (names.empty() ? "" : ", ") + name;
    }
    if (count > named.size()) {
        names += " and " + std::to_string(count - named.size()) + " more";
    }
    std::fprintf(stderr, "%s: %zu %s of %s find%s no image in the pack, so %s nothing: %s.\n",
                 shownPack.c_str(), count, count == 1 ? "entry" : "entries", databaseFileName.c_str(),
                 count == 1 ? "s" : "", count == 1 ? "it replaces" : "they replace", names.c_str());
}

} // namespace

std::unique_ptr<FileSystem> openReplacementPack(const ReplacementDirectory& source,
                                                ReplacementPackKind& kind) {
    const fs::file_type type = sourceType(source.path);
    // A player with several packs must see which one failed.
    const std::string shown = zanth::platform::escaped_path(source.path);
    if (type == fs::file_type::regular) {
        kind = ReplacementPackKind::Zip;
        std::unique_ptr<FileSystem> zip = FileSystemZip::create(source.path, source.zipBasePath);
        if (!zip) {
            std::fprintf(stderr, "%s: Failed to load file system as a pack for replacements.\n",
                         shown.c_str());
        }
        return zip;
    }
    if (type == fs::file_type::directory) {
        kind = ReplacementPackKind::Directory;
        std::error_code error;
        if (!fs::is_directory(source.path, error)) {
            std::fprintf(stderr, "%s: Failed to load file system as a directory for replacements.\n",
                         shown.c_str());
            return nullptr;
        }
        return std::make_unique<FileSystemDirectory>(source.path);
    }
    std::fprintf(stderr, "%s: Failed to identify what type of filesystem the path is.\n", shown.c_str());
    return nullptr;
}

std::string unreadableFileReason(FileSystem& fileSystem, const std::string& path, FileRead read,
                                 uint64_t maxSize) {
    switch (read) {
    case FileRead::Missing:
        return "it is missing";
    case FileRead::OutsideRoot:
        return "it lies outside the pack";
    case FileRead::NotRegularFile:
        return "it is not a regular file";
    case FileRead::TooLarge:
        return "it holds " + std::to_string(fileSystem.getSize(path)) + " bytes, more than " +
               std::to_string(maxSize);
    case FileRead::Damaged:
        return "it is damaged";
    case FileRead::Ok:
    case FileRead::Failed:
        break;
    }
    return "the system could not read it";
}

uint32_t loadReplacementDatabase(FileSystem& fileSystem, const fs::path& packPath, uint32_t packIndex,
                                 ReplacementDatabase& database, ResolvedPathMap& table,
                                 ReplacementPathSet& preloadSet) {
    const std::string shown = zanth::platform::escaped_path(packPath);
    std::vector<uint8_t> bytes;
    const FileRead read = fileSystem.readWhole(databaseFileName, maxReplacementDatabaseSize, bytes);
    if (read == FileRead::Missing) {
        std::fprintf(stderr, "%s: the pack has no %s; it replaces no texture.\n", shown.c_str(),
                     databaseFileName.c_str());
        return 0;
    }
    if (read != FileRead::Ok) {
        std::fprintf(
            stderr, "%s: %s cannot be read (%s); the pack replaces no texture.\n", shown.c_str(),
            databaseFileName.c_str(),
            unreadableFileReason(fileSystem, databaseFileName, read, maxReplacementDatabaseSize).c_str());
        return 0;
    }
    if (bytes.empty()) {
        return 0;
    }
    try {
        uint32_t unknownTexts = 0;
        database.readFile(bytes, unknownTexts, shown + "/" + databaseFileName);
        if (unknownTexts > 0) {
            std::fprintf(stderr,
                         "%s: %s has %u choices with unknown texts; each reads as its first choice.\n",
                         shown.c_str(), databaseFileName.c_str(), unknownTexts);
        }
        if (database.config.hashVersion > ReplacementDatabase::newestHashVersion) {
            std::fprintf(stderr, "%s: %s is for a hash version above %u; the pack replaces no texture.\n",
                         shown.c_str(), databaseFileName.c_str(), ReplacementDatabase::newestHashVersion);
            return 0;
        }
        ReplacementDatabase::resolvePaths(database, fileSystem, shown, packIndex, table, preloadSet);
        return database.config.hashVersion;
    } catch (const fs::filesystem_error& error) {
        std::fprintf(stderr, "%s: the pack's files cannot be read: %s\n", shown.c_str(),
                     zanth::platform::escaped_text(error.what()).c_str());
    } catch (const std::exception& exception) {
        // The parser quotes the bytes it stopped at, whatever they are.
        std::fprintf(stderr, "%s: JSON parsing error: %s\n", shown.c_str(),
                     zanth::platform::escaped_text(exception.what()).c_str());
    }
    return 0;
}

void ReplacementDatabase::resolvePaths(const ReplacementDatabase& database, FileSystem& fileSystem,
                                       const std::string& shownPack, uint32_t packIndex,
                                       ResolvedPathMap& table, ReplacementPathSet& preloadSet) {
    std::unordered_map<std::string, std::string> pathsByKey;
    std::string key;
    for (FileSystemIterator it = fileSystem.begin(); !sameFileSystemPosition(it, fileSystem.end());
         it->advance()) {
        const std::string& path = it->path();
        const size_t separator = path.find_last_of("/\\");
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        if (!isKnownTextureExtension(lowerExtension(name))) {
            continue;
        }
        if (fileNameKey(database.config.autoPath, name, key)) {
            pathsByKey[key] = forwardSlashes(path);
        }
    }

    // The files that entries with a path may name, the DDS form then the PNG form of each, asked for
    // together: a database may name a million of them.
    constexpr size_t noCandidates = SIZE_MAX;
    std::vector<size_t> firstCandidate(database.textures.size(), noCandidates);
    std::vector<std::string> candidates;
    candidates.reserve(2 * database.textures.size());
    for (size_t i = 0; i < database.textures.size(); ++i) {
        const ReplacementTexture& entry = database.textures[i];
        if (entry.path.empty()) {
            continue;
        }
        const std::string path = forwardSlashes(entry.path);
        if (!staysInsideFolder(path)) {
            std::fprintf(stderr, "%s: the entry for \"%s\" is ignored: its path \"%s\" leaves the pack.\n",
                         shownPack.c_str(), zanth::platform::escaped_text(entry.hashes.lumara).c_str(),
                         zanth::platform::escaped_text(path).c_str());
            continue;
        }
        const std::string base = removeKnownExtension(path);
        firstCandidate[i] = candidates.size();
        candidates.push_back(base + ".dds");
        candidates.push_back(base + ".png");
    }
    const std::vector<std::string> found = fileSystem.findFiles(candidates);
    candidates = {};

    // False when an earlier entry took the hash.
    const auto add = [&](uint64_t hash, const std::string& relativePath, const ReplacementTexture& entry) {
        if (table.contains(hash)) {
            return false;
        }
        const ReplacementOperation operation = database.resolveOperation(relativePath, entry.operation);
        table[hash] = {packIndex,       hash,
                       relativePath,    operation,
                       entry.operation, database.resolveShift(relativePath, entry.shift),
                       entry.shift};
        if (operation == ReplacementOperation::Preload) {
            preloadSet.insert(relativePath);
        }
        return true;
    };
    // An entry that finds no image is named by its path, or by the key it looked for without one; one
    // whose path leads to a file that never loads (a device, a FIFO, a folder, a file that is no
    // image) is named with that file and why. It keeps its place in the table, where it wins over a
    // later entry for its hash, as a file that fails to load would.
    size_t unresolved = 0;
    std::vector<std::string> unresolvedNames;
    const auto resolvesToNothing = [&](const std::string& name, const std::string& why) {
        if (unresolved++ < unresolvedNamed) {
            unresolvedNames.push_back("\"" + zanth::platform::escaped_text(name) + "\"" +
                                      (why.empty() ? "" : " (" + why + ")"));
        }
    };
    std::vector<uint8_t> start;
    for (size_t i = 0; i < database.textures.size(); ++i) {
        const ReplacementTexture& entry = database.textures[i];
        const uint64_t hash = stringToHash(entry.hashes.lumara);
        if (entry.path.empty()) {
            const std::string& entryKey = database.config.autoPath == ReplacementAutoPath::Lumara
                                              ? entry.hashes.lumara
                                              : entry.hashes.rice;
            const auto file = pathsByKey.find(entryKey);
            if (file != pathsByKey.end()) {
                add(hash, file->second, entry);
            } else {
                resolvesToNothing(entryKey, {});
            }
            continue;
        }
        if (firstCandidate[i] == noCandidates) {
            continue;
        }
        const std::string& file =
            found[firstCandidate[i]].empty() ? found[firstCandidate[i] + 1] : found[firstCandidate[i]];
        if (file.empty()) {
            resolvesToNothing(entry.path, {});
            continue;
        }
        const std::string relativePath = forwardSlashes(file);
        if (add(hash, relativePath, entry)) {
            const std::string problem = imageProblem(fileSystem, file, start);
            if (!problem.empty()) {
                resolvesToNothing(entry.path, zanth::platform::escaped_text(relativePath) + ": " + problem);
            }
        }
    }
    reportUnresolved(shownPack, unresolved, unresolvedNames);
}

std::string toLowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

bool isKnownTextureExtension(const std::string& extension) {
    return extension == ".dds" || extension == ".png";
}

std::string removeKnownExtension(const std::string& path) {
    if (path.size() >= 4 && isKnownTextureExtension(toLowerCase(path.substr(path.size() - 4)))) {
        return path.substr(0, path.size() - 4);
    }
    return path;
}

} // namespace Lumara
