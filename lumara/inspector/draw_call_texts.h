// The text lines of the draw-call inspector that decode a draw call's words: its rectangle, other
// modes with the blender analysis, and geometry mode, plus the names of image formats, pixel sizes,
// clamp modes and framebuffer operations the debugger shows everywhere, and the video-interface
// registers. The window draws each line
// at its depth, with the optional second part on the same line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

class Workload;
struct DrawCall;
struct FixedRect;
struct FramebufferOperation;
struct TransformGroup;
struct VI;

struct TextLine {
    uint32_t depth = 0; // indent steps below the node
    std::string text;
    std::string sameLine; // drawn after text on the same line; empty for none

    bool operator==(const TextLine&) const = default;
};

// "G_IM_FMT_RGBA", "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I", else "Unknown (n)".
std::string imageFormatName(uint32_t format);
// "G_IM_SIZ_4b" to "G_IM_SIZ_32b", else "Unknown (n)".
std::string pixelSizeName(uint32_t size);
// "G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP", else "Unknown (n)".
std::string clampMirrorName(uint32_t mode);
// "WriteChanges", "CreateTileCopy", "ReinterpretTile", else "Unknown".
const char* framebufferOperationName(uint32_t kind);

// "Rect: ..." and the texture steps of a rectangle, each step sign-extended and printed unsigned.
std::vector<TextLine> rectangleLines(const DrawCall& call);
std::vector<TextLine> otherModeLowLines(uint32_t otherModeL, uint32_t otherModeH);
std::vector<TextLine> otherModeHighLines(uint32_t otherModeH);
std::vector<TextLine> geometryModeLines(const DrawCall& call);
// "Vertex contents" of a perspective or orthographic draw call and "Triangle contents" of a
// rectangle or triangle one: one line per vertex of its triangles. A face index or vertex number
// outside the workload's lists gives no line.
std::vector<std::string> vertexContentLines(const Workload& workload, const DrawCall& call);
std::vector<std::string> triangleContentLines(const Workload& workload, const DrawCall& call);
// A framebuffer operation's node content: its kind's name, then one line per operand.
std::vector<TextLine> framebufferOperationLines(const FramebufferOperation& operation);
// "0x%08X (POS %u ROT %u ... EDIT %u)": a transform group's id and its interpolation flags.
std::string transformGroupText(const TransformGroup& group);
// The screen rectangle, in quarter pixels, that a transform's viewport and clip ratios bound; an
// empty rectangle when the workload has no viewport for that transform.
FixedRect viewportRect(const Workload& workload, uint32_t transformIndex);
// The video-interface registers as the debugger's "VI" header lists them, groups one step deeper.
std::vector<TextLine> viRegisterLines(const VI& vi);

} // namespace Lumara
