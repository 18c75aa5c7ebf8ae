// The build's stages as the building page shows them: a label per stage and the share of
// the whole build each stage stands for.
#pragma once

#include "firstrun/build_progress.h"

#include <array>
#include <string_view>

namespace zanth::firstrun {

struct BuildStage {
    std::string_view log_name;
    std::string_view label;
    double weight; // the weights add up to 1
};

inline constexpr std::array<BuildStage, 7> build_stages{{
    {"find compiler", "Find the compiler", 0.02},
    {"read ROM, inflate main image", "Check your ROM", 0.03},
    {"translate MIPS to C (N64Vexil)", "Translate the game code", 0.08},
    {"translate audio microcode (RSPVexil)", "Translate the audio code", 0.01},
    {"compile generated C", "Compile the game code", 0.60},
    {"compile library glue + audio microcode", "Compile the glue and audio code", 0.22},
    {"link library", "Link the game library", 0.04},
}};

// The page label of a stage; empty past the last stage.
std::string_view stage_label(unsigned stage);

// The share of the build done, in [0, 1]. A stage counts fully only once the next one has
// started, so the result reaches 1 only when the build finished.
double progress_fraction(const BuildProgress& progress);

} // namespace zanth::firstrun
