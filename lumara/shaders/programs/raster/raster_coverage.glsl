// Coverage as the rasteriser keeps it: the eighths of a pixel a primitive covers, multiplied by the
// combined alpha under the other mode's coverage-times-alpha bit (12) (a pixel left with none is not
// drawn: how texture edges cut a texture's transparent texels out), handed to the blender in place
// of the combined alpha under the alpha-coverage-select bit (13), and written to memory's alpha,
// where the console keeps it, by the coverage destination (bits 8-9: 0 clamp, 1 wrap, 2 full,
// 3 save). Wrap and save draw with the pipeline's coverage-add blend, which adds the written alpha
// to memory's: wrap adds the pixel's coverage (saturating rather than wrapping), save adds none.
// Memory's coverage cannot be read here, so clamp writes the pixel's own.
//
// Every pixel the GPU draws counts as fully covered: the console's partial coverage along edges is
// left to the GPU's own rasterisation and multisampling.

const uint otherModeCoverageTimesAlpha = 1u << 12;
const uint otherModeAlphaCoverageSelect = 1u << 13;

// The pixel's coverage in eighths, rounded to the nearest.
uint pixelCoverage(float combinedAlpha) {
    uint eighths = 8u;
    if ((rpOtherModeL & otherModeCoverageTimesAlpha) != 0u) {
        const uint alpha = uint(round(clamp(combinedAlpha, 0.0, 1.0) * 255.0));
        eighths = (eighths * alpha + 127u) / 255u;
    }
    return eighths;
}

// The alpha the blender reads as the pixel's.
float blenderAlpha(uint coverage, float combinedAlpha) {
    return (rpOtherModeL & otherModeAlphaCoverageSelect) != 0u ? float(coverage) / 8.0 : combinedAlpha;
}

// The alpha written (or with coverage add, added) to memory.
float memoryCoverage(uint coverage) {
    const float pixel = float(coverage) / 8.0;
    const float written[4] = float[4](pixel, pixel, 1.0, 0.0);
    return written[(rpOtherModeL >> 8) & 3u];
}
