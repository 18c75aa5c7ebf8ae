// The programs of a ray-tracing pipeline on this back end: which exported names get shader
// identifiers (every symbol and hit group, less the shaders that hit groups take in), and the index
// each program gets, which is its place among those names.
#pragma once

#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrin {

// The name a symbol is exported under: its exportName when given, else its importName (null when
// it has neither).
const char* raytracingSymbolName(const RenderRaytracingPipelineLibrarySymbol& symbol);

class D3D12RaytracingPrograms {
public:
    explicit D3D12RaytracingPrograms(const RenderRaytracingPipelineDesc& desc);

    // The names that get identifiers, in the order the identifiers are fetched and numbered.
    const std::vector<std::string>& names() const { return names_; }
    // The program index of a name; empty for a name without one.
    std::optional<std::uint32_t> find(const std::string& name) const;

private:
    std::vector<std::string> names_;
};

} // namespace ferrin
