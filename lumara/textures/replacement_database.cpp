/*
 * Reads a texture pack's JSON database into typed records, writes it back, and answers which
 * replacement, operation and shift a texture gets. Reading ends in buildHashIndex, which maps
 * hashes to positions in textures; lookups and additions go through that index, so code that
 * reorders or removes entries has to rebuild it. A section of the wrong JSON type raises the
 * library's exception, while an enumeration value that cannot be read is counted and replaced.
 * Auto settings are resolved separately, against the pack's defaults and wildcard filters.
 */
#include "lumara/textures/replacement_database.h"

#include "lumara/app/json_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

namespace Lumara {

namespace {

using json = nlohmann::json;

// Enum only labels the table for the reader: the alias drops it, so the compiler does not check
// that a table and an enumeration belong together.
template <typename Enum, size_t Count> using EnumTexts = std::array<const char*, Count>;

// The texts stand in the order of the enumerators, because readEnum casts a position to the
// enumeration and enumText indexes by value. The first text also stands in for unreadable values,
// so reordering changes what such files mean.
constexpr EnumTexts<ReplacementAutoPath, 2> autoPathTexts = {"lumara", "rice"};
constexpr EnumTexts<ReplacementOperation, 4> operationTexts = {"preload", "stream", "stall", "auto"};
constexpr EnumTexts<ReplacementShift, 3> shiftTexts = {"none", "half", "auto"};

constexpr const char* replacementDatabaseName = "a texture pack's lumara.json";

// The key's value as an enumeration; a text none of `texts` (or another kind of value) reads as the
// first value and is counted. A missing key gives `fallback`.
template <typename Enum, size_t Count>
Enum readEnum(const json& object, const char* key, Enum fallback, const EnumTexts<Enum, Count>& texts,
              uint32_t& unknownTexts) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    if (found->is_string()) {
        const std::string& text = found->template get_ref<const std::string&>();
        for (size_t i = 0; i < Count; i++) {
            if (text == texts[i]) {
                return Enum(i);
            }
        }
    }
    // A misspelt "operation" thus becomes "preload", the first text, and not the fallback, which
    // is for missing keys alone.
    unknownTexts += 1;
    return Enum(0);
}

template <typename Enum, size_t Count> const char* enumText(Enum value, const EnumTexts<Enum, Count>& texts) {
    const auto index = size_t(value);
    return index < Count ? texts[index] : texts[0];
}

// The key's array; the JSON library's type error when it is something else. Null when missing.
const json::array_t* arrayAt(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->get_ref<const json::array_t&>();
}

// "hashVersion", 1 when missing. A number the field cannot hold (1e70, -1) is no version this program
// reads: it gives the largest value, past the newest, so that the database is dropped rather than its
// hashes matched under a version they were not made with.
uint32_t readHashVersion(const json& object) {
    const auto found = object.find("hashVersion");
    if (found == object.end()) return 1;
    // Only numbers are range-checked here; a string goes on to get, which raises the library's
    // type error.
    if (found->is_number() && !numberFits<uint32_t>(*found)) {
        return std::numeric_limits<uint32_t>::max();
    }
    return found->get<uint32_t>();
}

// `file` names the file in the lines about numbers out of range.
ReplacementConfiguration readConfiguration(const json& object, uint32_t& unknownTexts, const char* file) {
    // The result is dropped on purpose: the call raises the type error when the value is no
    // object. Without it, find would find nothing in an array and the defaults would be taken
    // silently.
    object.get_ref<const json::object_t&>();
    ReplacementConfiguration config;
    config.autoPath = readEnum(object, "autoPath", ReplacementAutoPath::Lumara, autoPathTexts, unknownTexts);
    // Read before the shift, whose default depends on it. A missing version counts as 1, so a file
    // with neither key gets no shift.
    config.configurationVersion = checkedNumber(object, "configurationVersion", 1u, file);
    config.defaultOperation =
        readEnum(object, "defaultOperation", ReplacementOperation::Stream, operationTexts, unknownTexts);
    // Files before version 3 had no shift by default.
    const ReplacementShift shiftDefault =
        config.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None;
    config.defaultShift = readEnum(object, "defaultShift", shiftDefault, shiftTexts, unknownTexts);
    config.hashVersion = readHashVersion(object);
    return config;
}

ReplacementTexture readTexture(const json& object, uint32_t& unknownTexts) {
    object.get_ref<const json::object_t&>();
    ReplacementTexture entry;
    entry.path = object.value("path", std::string());
    const auto hashes = object.find("hashes");
    if (hashes != object.end()) {
        hashes->get_ref<const json::object_t&>();
        // Older files name the hash "lumarav1"; "lumara" wins where both stand.
        const std::string older = hashes->value("lumarav1", std::string());
        entry.hashes.lumara = hashes->value("lumara", older);
        entry.hashes.rice = hashes->value("rice", std::string());
    }
    entry.operation = readEnum(object, "operation", ReplacementOperation::Auto, operationTexts, unknownTexts);
    entry.shift = readEnum(object, "shift", ReplacementShift::Auto, shiftTexts, unknownTexts);
    return entry;
}

} // namespace

void ReplacementDatabase::read(const json& value, uint32_t& unknownTexts) {
    readValue(value, unknownTexts, replacementDatabaseName);
}

// Sections are replaced one after another, so an error thrown partway leaves the earlier ones
// already changed and the hash index not yet rebuilt.
void ReplacementDatabase::readValue(const json& value, uint32_t& unknownTexts, const char* fileName) {
    value.get_ref<const json::object_t&>();
    const auto configuration = value.find("configuration");
    config = configuration == value.end() ? ReplacementConfiguration()
                                          : readConfiguration(*configuration, unknownTexts, fileName);
    textures.clear();
    if (const json::array_t* entries = arrayAt(value, "textures")) {
        textures.reserve(entries->size());
        for (const json& entry : *entries) {
            textures.push_back(readTexture(entry, unknownTexts));
        }
    }
    operationFilters.clear();
    if (const json::array_t* filters = arrayAt(value, "operationFilters")) {
        for (const json& filter : *filters) {
            filter.get_ref<const json::object_t&>();
            // Wildcards get forward slashes because they are matched against relative paths
            // written that way. A missing wildcard is an empty pattern, which matches only an
            // empty path.
            operationFilters.push_back(
                {forwardSlashes(filter.value("wildcard", std::string())),
                 readEnum(filter, "operation", ReplacementOperation::Stream, operationTexts, unknownTexts)});
        }
    }
    shiftFilters.clear();
    if (const json::array_t* filters = arrayAt(value, "shiftFilters")) {
        for (const json& filter : *filters) {
            filter.get_ref<const json::object_t&>();
            shiftFilters.push_back(
                {forwardSlashes(filter.value("wildcard", std::string())),
                 readEnum(filter, "shift", ReplacementShift::Half, shiftTexts, unknownTexts)});
        }
    }
    extraFiles.clear();
    if (const json::array_t* files = arrayAt(value, "extraFiles")) {
        for (const json& file : *files) {
            extraFiles.push_back(file.get<std::string>());
        }
    }
    buildHashIndex();
    // Set last: the old version has by now picked the shift default, and the values in memory mean
    // what they do in version 3.
    config.configurationVersion = 3;
}

// Converts each texture entry as soon as the parser has finished it and drops its JSON, so a large
// pack's whole "textures" array never stands in memory as a JSON tree. The rest of the file goes
// through readValue, and the entries are put in place afterwards. Malformed JSON, comments
// included, raises before any member is touched.
void ReplacementDatabase::readFile(std::span<const uint8_t> bytes, uint32_t& unknownTexts,
                                   const std::string& file) {
    // Depth 1 is the file's own object (its keys, and the "textures" array); depth 2 an entry. Of two
    // "textures" keys the later stands, as in a parsed value, so an entry's error and its unknown texts
    // count only once its array is known to stand.
    std::vector<ReplacementTexture> entries;
    uint32_t entriesUnknown = 0;
    std::exception_ptr entryError;
    bool texturesKey = false;
    bool inTextures = false;
    const json value = json::parse(
        bytes.begin(), bytes.end(),
        [&](int depth, json::parse_event_t event, json& parsed) {
            if (depth == 1 && event == json::parse_event_t::key) {
                texturesKey = parsed == "textures";
            } else if (depth == 1 && event == json::parse_event_t::array_start) {
                inTextures = texturesKey;
                if (inTextures) {
                    entries.clear();
                    entriesUnknown = 0;
                    entryError = nullptr;
                }
            } else if (depth == 1 && event == json::parse_event_t::array_end) {
                inTextures = false;
            } else if (inTextures && depth == 2 && event == json::parse_event_t::object_end) {
                // After the first error the remaining entries are skipped, since only that error
                // can be raised.
                if (!entryError) {
                    try {
                        entries.push_back(readTexture(parsed, entriesUnknown));
                    } catch (const json::exception&) {
                        entryError = std::current_exception();
                    }
                }
                // False removes the converted object from the parsed array. Objects inside an
                // entry, such as its hashes, end at a greater depth and are kept until the entry
                // has been read.
                return false;
            }
            return true;
        },
        true, false);
    // What the array still holds is no object, and raises.
    readValue(value, unknownTexts, file.c_str());
    if (entryError) {
        std::rethrow_exception(entryError);
    }
    unknownTexts += entriesUnknown;
    textures = std::move(entries);
    // readValue built its index from an array without these entries, so it has to be built again.
    buildHashIndex();
}

json ReplacementDatabase::toJson() const {
    json configuration = {
        {"autoPath", enumText(config.autoPath, autoPathTexts)},
        {"configurationVersion", 3},
        {"defaultOperation", enumText(config.defaultOperation, operationTexts)},
        {"defaultShift", enumText(config.defaultShift, shiftTexts)},
        {"hashVersion", config.hashVersion},
    };
    // Made an array explicitly: a default json value is null, which an empty database would then
    // write and arrayAt would refuse on reading.
    json entries = json::array();
    for (const ReplacementTexture& texture : textures) {
        json entry = {
            {"path", texture.path},
            {"hashes", {{"lumara", texture.hashes.lumara}, {"rice", texture.hashes.rice}}},
        };
        // Auto is left out because readTexture gives Auto for a missing key; the same holds for
        // the shift.
        if (texture.operation != ReplacementOperation::Auto) {
            entry["operation"] = enumText(texture.operation, operationTexts);
        }
        if (texture.shift != ReplacementShift::Auto) {
            entry["shift"] = enumText(texture.shift, shiftTexts);
        }
        entries.push_back(std::move(entry));
    }
    json operations = json::array();
    for (const ReplacementOperationFilter& filter : operationFilters) {
        operations.push_back(
            {{"wildcard", filter.wildcard}, {"operation", enumText(filter.operation, operationTexts)}});
    }
    json shifts = json::array();
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        shifts.push_back({{"wildcard", filter.wildcard}, {"shift", enumText(filter.shift, shiftTexts)}});
    }
    return {
        {"configuration", std::move(configuration)},
        {"textures", std::move(entries)},
        {"operationFilters", std::move(operations)},
        {"shiftFilters", std::move(shifts)},
        {"extraFiles", extraFiles},
    };
}

// Entries are matched by the hash's number, not its text, so "00AB" and "ab" are the same texture.
// An existing entry is overwritten whole at its old position, which keeps other indices valid; a
// new one goes to the end.
uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& entry) {
    const uint64_t hash = stringToHash(entry.hashes.lumara);
    const auto found = hashIndex.find(hash);
    if (found != hashIndex.end()) {
        textures[found->second] = entry;
        return found->second;
    }
    const auto index = uint32_t(textures.size());
    hashIndex[hash] = index;
    textures.push_back(entry);
    return index;
}

ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto found = hashIndex.find(hash);
    return found == hashIndex.end() ? ReplacementTexture() : textures[found->second];
}

void ReplacementDatabase::buildHashIndex() {
    hashIndex.clear();
    for (size_t i = 0; i < textures.size(); i++) {
        // An entry without this hash would read as 0 and be found under that number. Where two
        // entries share a hash the later one is indexed; the earlier stays in textures and is
        // still written by toJson.
        if (!textures[i].hashes.lumara.empty()) {
            hashIndex[stringToHash(textures[i].hashes.lumara)] = uint32_t(i);
        }
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& relativePath,
                                                           ReplacementOperation operation) const {
    if (operation != ReplacementOperation::Auto) {
        return operation;
    }
    ReplacementOperation result = config.defaultOperation;
    for (const ReplacementOperationFilter& filter : operationFilters) {
        if (wildcardMatch(relativePath, filter.wildcard)) {
            result = filter.operation;
        }
    }
    return result;
}

// Follows the same rule as resolveOperation: explicit value, then last matching filter, then the
// pack's default.
ReplacementShift ReplacementDatabase::resolveShift(const std::string& relativePath,
                                                   ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) {
        return shift;
    }
    ReplacementShift result = config.defaultShift;
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        if (wildcardMatch(relativePath, filter.wildcard)) {
            result = filter.shift;
        }
    }
    return result;
}

void ReplacementDatabase::resolveOperations(ResolvedPathMap& table) const {
    for (auto& [hash, record] : table) {
        // Starts from the stored operation, not the resolved one, so a record stored as Auto
        // follows the filters again each time they change.
        record.operation = resolveOperation(record.relativePath, record.storedOperation);
    }
}

void ReplacementDatabase::resolveShifts(ResolvedPathMap& table) const {
    for (auto& [hash, record] : table) {
        record.shift = resolveShift(record.relativePath, record.storedShift);
    }
}

std::string ReplacementDatabase::hashToString(uint64_t hash) {
    // Sixteen digits and the terminating zero; 0x1ab becomes "00000000000001ab".
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

uint64_t ReplacementDatabase::stringToHash(const std::string& text) {
    // Takes either letter case and stops at the first character that is no hex digit; a text
    // without digits gives 0.
    return std::strtoull(text.c_str(), nullptr, 16);
}

// Matches the whole text, case-sensitively; "?" stands for one character and "*" for any run,
// slashes included. On a mismatch it returns to the latest star and lets it take one more
// character. For "aab" and "*ab", the star first takes nothing and "b" fails against the second
// "a"; it then takes one "a", and "ab" matches the rest.
bool wildcardMatch(std::string_view text, std::string_view pattern) {
    constexpr size_t none = std::string_view::npos;
    size_t t = 0;
    size_t p = 0;
    size_t star = none;
    size_t mark = none;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            t++;
            p++;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            mark = t;
            p++;
        } else if (star == none) {
            return false;
        } else {
            mark++;
            t = mark;
            p = star + 1;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        p++;
    }
    return p == pattern.size();
}

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace Lumara
