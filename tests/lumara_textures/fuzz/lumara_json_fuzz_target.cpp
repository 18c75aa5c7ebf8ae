// libFuzzer entry: any bytes through the two readers of "lumara.json", the renderer's user
// configuration and a texture pack's replacement database (the first byte chooses). Whatever a
// reader takes must write out and read back to the same record; the database's two readers, of the
// parsed value and of the bytes, must agree.
#include "lumara/app/user_configuration.h"
#include "lumara/textures/replacement_database.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void userConfiguration(const std::string& text) {
    Lumara::UserConfiguration configuration;
    std::istringstream in(text);
    if (!configuration.read(in)) return;
    std::stringstream written;
    if (!configuration.write(written)) std::abort();
    Lumara::UserConfiguration again;
    if (!again.read(written)) std::abort();
    std::stringstream rewritten;
    again.write(rewritten);
    if (rewritten.str() != written.str()) std::abort();
}

void replacementDatabase(const std::string& text) {
    Lumara::ReplacementDatabase database;
    uint32_t unknownTexts = 0;
    bool read = true;
    try {
        database.read(nlohmann::json::parse(text, nullptr, true, false), unknownTexts);
    } catch (const nlohmann::json::exception&) {
        read = false;
    }
    // The pack loader's reader, which converts each entry as the parser finishes it, takes the same.
    Lumara::ReplacementDatabase fromBytes;
    uint32_t unknownFromBytes = 0;
    bool readFromBytes = true;
    try {
        fromBytes.readFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, unknownFromBytes,
                           "lumara.json");
    } catch (const nlohmann::json::exception&) {
        readFromBytes = false;
    }
    if (readFromBytes != read) std::abort();
    if (!read) return;
    if (fromBytes.toJson() != database.toJson() || unknownFromBytes != unknownTexts ||
        fromBytes.hashIndex != database.hashIndex)
        std::abort();
    const nlohmann::json written = database.toJson();
    Lumara::ReplacementDatabase again;
    again.read(written, unknownTexts);
    if (again.toJson() != written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        userConfiguration(text);
    } else {
        replacementDatabase(text);
    }
    return 0;
}
