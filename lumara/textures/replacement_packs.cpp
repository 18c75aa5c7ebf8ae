#include "lumara/textures/replacement_packs.h"

#include "lumara/app/file_system_directory.h"
#include "lumara/app/file_system_zip.h"
#include "lumara/app/relative_path.h"
#include "platform/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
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

} // namespace

std::unique_ptr<FileSystem> openReplacementPack(const ReplacementDirectory& source,
                                                ReplacementPackKind& kind) {
    const fs::file_type type = sourceType(source.path);
    // A player with several packs must see which one failed.
    const std::string shown = zanth::platform::printable_path(source.path);
    if (type == fs::file_type::regular) {
        kind = ReplacementPackKind::Zip;
        std::unique_ptr<FileSystem> zip = FileSystemZip::create(source.path, source.zipBasePath);
        if (!zip) {
            std::fprintf(stderr, "%s: Failed to load file system as a pack for replacements.\n", shown.c_str());
        }
        return zip;
    }
    if (type == fs::file_type::directory) {
        kind = ReplacementPackKind::Directory;
        std::error_code error;
        if (!fs::is_directory(source.path, error)) {
            std::fprintf(stderr, "%s: Failed to load file system as a directory for replacements.\n", shown.c_str());
            return nullptr;
        }
        return std::make_unique<FileSystemDirectory>(source.path);
    }
    std::fprintf(stderr, "%s: Failed to identify what type of filesystem the path is.\n", shown.c_str());
    return nullptr;
}

uint32_t loadReplacementDatabase(FileSystem& fileSystem, uint32_t packIndex, ReplacementDatabase& database,
                                 ResolvedPathMap& table, ReplacementPathSet& preloadSet) {
    const uint64_t size = fileSystem.getSize(databaseFileName);
    if (size == 0) {
        return 0;
    }
    if (size > maxReplacementDatabaseSize) {
        std::fprintf(stderr, "The pack's %s is not read: it holds %llu bytes, more than %llu.\n",
                     databaseFileName.c_str(), static_cast<unsigned long long>(size),
                     static_cast<unsigned long long>(maxReplacementDatabaseSize));
        return 0;
    }
    std::vector<uint8_t> bytes(size);
    if (!fileSystem.load(databaseFileName, bytes.data(), size)) {
        return 0;
    }
    try {
        const nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
        uint32_t unknownTexts = 0;
        database.read(value, unknownTexts);
        if (unknownTexts > 0) {
            std::fprintf(stderr,
                         "The pack's %s has %u choices with unknown texts; each reads as its first choice.\n",
                         databaseFileName.c_str(), unknownTexts);
        }
        if (database.config.hashVersion > ReplacementDatabase::newestHashVersion) {
            return 0;
        }
        ReplacementDatabase::resolvePaths(database, fileSystem, packIndex, table, preloadSet);
        return database.config.hashVersion;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "JSON parsing error: %s\n", exception.what());
        return 0;
    }
}

void ReplacementDatabase::resolvePaths(const ReplacementDatabase& database, FileSystem& fileSystem,
                                       uint32_t packIndex, ResolvedPathMap& table,
                                       ReplacementPathSet& preloadSet) {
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

    const auto add = [&](uint64_t hash, const std::string& relativePath, const ReplacementTexture& entry) {
        if (table.contains(hash)) {
            return;
        }
        const ReplacementOperation operation = database.resolveOperation(relativePath, entry.operation);
        table[hash] = {packIndex,       hash,
                       relativePath,    operation,
                       entry.operation, database.resolveShift(relativePath, entry.shift),
                       entry.shift};
        if (operation == ReplacementOperation::Preload) {
            preloadSet.insert(relativePath);
        }
    };
    for (const ReplacementTexture& entry : database.textures) {
        const uint64_t hash = stringToHash(entry.hashes.lumara);
        if (entry.path.empty()) {
            const std::string& entryKey = database.config.autoPath == ReplacementAutoPath::Lumara
                                              ? entry.hashes.lumara
                                              : entry.hashes.rice;
            const auto found = pathsByKey.find(entryKey);
            if (found != pathsByKey.end()) {
                add(hash, found->second, entry);
            }
            continue;
        }
        const std::string path = forwardSlashes(entry.path);
        if (!staysInsideFolder(path)) {
            std::fprintf(stderr,
                         "The texture pack's entry for \"%s\" is ignored: its path \"%s\" leaves the pack.\n",
                         zanth::platform::printable_utf8(entry.hashes.lumara).c_str(),
                         zanth::platform::printable_utf8(path).c_str());
            continue;
        }
        const std::string base = removeKnownExtension(path);
        for (const char* extension : {".dds", ".png"}) {
            const std::string canonical = fileSystem.makeCanonical(base + extension);
            if (!canonical.empty() && fileSystem.exists(canonical)) {
                add(hash, forwardSlashes(canonical), entry);
                break;
            }
        }
    }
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
