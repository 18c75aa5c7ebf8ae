// The signatures of a signature file: names resolved to the known builds, each segment's signatures
// sorted by size so that identification hashes every segment in one pass.
#include "lumara/dl/gbi_manager.h"

#include <algorithm>

namespace Lumara {

GBIDatabase::GBIDatabase(const GBISignatureRow* rows, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const GBISignatureRow& row = rows[i];
        GBISignature signature;
        signature.size = row.size;
        signature.hash = row.hash;
        std::string names = row.descriptions;
        size_t start = 0;
        for (size_t end = names.find('\n'); end != std::string::npos; end = names.find('\n', start)) {
            std::string name = names.substr(start, end - start);
            start = end + 1;
            if (const GBIDescription* description = findGBIDescription(name)) {
                signature.descriptions.push_back(description);
            } else {
                unknownNames.push_back(name);
            }
        }
        (row.segment == GBISignatureRow::Text ? text : data).push_back(std::move(signature));
    }
    auto bySize = [](const GBISignature& a, const GBISignature& b) { return a.size < b.size; };
    std::stable_sort(text.begin(), text.end(), bySize);
    std::stable_sort(data.begin(), data.end(), bySize);
}

const GBIDatabase& GBIDatabase::builtIn() {
    static const GBIDatabase database = gbiSignatureFile();
    return database;
}

} // namespace Lumara
