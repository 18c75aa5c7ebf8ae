// Microcode identification: the database of known microcode builds and the signatures (XXH3-64
// digests of a segment's leading bytes) that name them, and the manager that identifies a task's
// microcode by hashing its text and data segments and hands out its family's command table, filling
// it on first use.
#pragma once

#include "lumara/dl/gbi.h"
#include "lumara/dl/texture_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

// The 110 known builds.
const std::vector<GBIDescription>& gbiDescriptions();
// Null when no build has this name.
const GBIDescription* findGBIDescription(const std::string& name);

// One line of a signature file as the build turns it into data.
struct GBISignatureRow {
    enum Segment : uint8_t { Text = 0, Data = 1 };
    Segment segment;
    uint32_t size;           // leading bytes hashed
    uint64_t hash;           // their XXH3-64 digest; all bits set: a probe record
    const char* descriptions; // build names in order, each ended by '\n'
};

struct GBISignature {
    static constexpr uint64_t ProbeHash = ~uint64_t(0);

    uint32_t size = 0;
    uint64_t hash = 0;
    std::vector<const GBIDescription*> descriptions;
};

// The signatures of one signature file, each segment's in ascending size.
struct GBIDatabase {
    GBIDatabase(const GBISignatureRow* rows, size_t count);

    // The signatures of the file the build was configured with.
    static const GBIDatabase& builtIn();

    std::vector<GBISignature> text;
    std::vector<GBISignature> data;
    // Names of the file that match no known build (a broken file; such a name never matches).
    std::vector<std::string> unknownNames;
};

// The database generated from the signature file the build was configured with.
GBIDatabase gbiSignatureFile();

class GBIManager {
public:
    // Also fills the table of extended handlers.
    explicit GBIManager(const GBIDatabase& database = GBIDatabase::builtIn());

    GBIManager(const GBIManager&) = delete;
    GBIManager& operator=(const GBIManager&) = delete;

    // The table of the microcode whose segments start at these RDRAM offsets, or null (after its
    // messages on standard error) when the database does not know it.
    GBI* identifyGBI(RDRAMView rdram, uint32_t textAddress, uint32_t dataAddress);
    // The table for raw RDP command lists.
    GBI* getRDPGBI();
    // The dispatcher of extended commands.
    GBIFunction getExtendedFunction() const;

    std::array<GBI, GBIType::Count> gbis;
    // The build the last successful identification named; null before one.
    const GBIDescription* identified = nullptr;

private:
    const GBIDatabase& database;
};

} // namespace Lumara
