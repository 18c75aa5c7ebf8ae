// Which names of a ray-tracing pipeline become programs, and their indices.
#include "ferrin/d3d12/raytracing_programs.h"

#include <gtest/gtest.h>

#include <vector>

namespace raytracing_programs_test {

using Shader = ferrin::RenderRaytracingShaderType;

// Three of the four symbols keep a program of their own. main_hit is named by the hit group, so
// only the group's name is listed.
TEST(D3D12RaytracingPrograms, HitGroupsTakeInTheirShaders) {
    const ferrin::RenderRaytracingPipelineLibrarySymbol symbols[] = {
        {"main_raygen", Shader::RAYGEN, nullptr, nullptr, 0},
        {"main_miss", Shader::MISS, nullptr, nullptr, 0},
        {"main_hit", Shader::CLOSEST_HIT, nullptr, nullptr, 0},
        {"call", Shader::CALLABLE, "renamed_callable", nullptr, 0},
    };
    ferrin::RenderRaytracingPipelineLibrary library;
    // The descriptions hold raw pointers with separate counts, so the arrays must outlive the
    // constructor call and each count must match its array.
    library.symbols = symbols;
    library.symbolsCount = 4;
    const ferrin::RenderRaytracingPipelineHitGroup hitGroup{"hit_group", "main_hit", nullptr, nullptr};
    ferrin::RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;

    const ferrin::D3D12RaytracingPrograms programs(desc);
    // The expected order is alphabetical, not the order of declaration: main_miss comes before
    // main_raygen although it is declared after it.
    EXPECT_EQ(programs.names(),
              (std::vector<std::string>{"hit_group", "main_miss", "main_raygen", "renamed_callable"}));
    // A name's index is its position in names(), so the two lookups must agree.
    for (std::uint32_t i = 0; i < programs.names().size(); ++i)
        EXPECT_EQ(programs.find(programs.names()[i]), i);
    EXPECT_FALSE(programs.find("main_hit"));
    // A renamed symbol is found only under its new name.
    EXPECT_FALSE(programs.find("call"));
    EXPECT_FALSE(programs.find("missing"));
    EXPECT_STREQ(ferrin::raytracingSymbolName(symbols[3]), "renamed_callable");
    EXPECT_STREQ(ferrin::raytracingSymbolName(symbols[0]), "main_raygen");
}

} // namespace raytracing_programs_test
