// The pane shown for one texture hash in the debugger: the hash with "Replace" and "Copy hash", and the
// replacement a loaded pack has for it, whose shift and operation can be changed while a single folder
// is loaded. Built by its caller for each draw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Lumara {

class FileDialog;
class TextureCache;

// Hands a chosen replacement file (relative to the loaded folder, UTF-8) to the texture pack's
// database with the texel shift the caller chose; empty where the texture cache cannot take one.
using AddReplacement = std::function<void(uint64_t hash, const std::string& relativePath, uint32_t shift)>;

// The path of `file` relative to `directory`, both made weakly canonical first; parent steps where the
// file lies elsewhere, empty where no relative path exists (different roots).
std::filesystem::path replacementRelativePath(const std::filesystem::path& file,
                                              const std::filesystem::path& directory);

class TextureReplacementPane {
public:
    TextureReplacementPane(TextureCache& cache, FileDialog* fileDialog, const AddReplacement& addReplacement)
        : cache_(cache), fileDialog_(fileDialog), addReplacement_(addReplacement) {}

    // `shift` is recorded with a replacement chosen here.
    void draw(uint64_t hash, uint32_t shift);

private:
    void replace(uint64_t hash, uint32_t shift);

    TextureCache& cache_;
    FileDialog* fileDialog_;
    const AddReplacement& addReplacement_;
};

} // namespace Lumara
