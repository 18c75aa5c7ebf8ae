// The rasteriser's state between display-list commands: images, tile descriptors, texture memory,
// other mode, combiner, colours, scissor, convert and key registers, and the renderer's own
// wide-screen alignment and extended draw flags. Every setter marks the draw attribute it changed on
// the owning state, so that the next primitive closes the pending draw call and takes the new values.
//
// Texture loads are only recorded when their command arrives; the byte-exact copy into `tmem` runs
// when the full sync replays the recorded loads.
#pragma once

#include "lumara/dl/extended_alignment.h"
#include "lumara/dl/texture_memory.h"
#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/load_operation.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

class State;
struct GBI;

// The colour image has the texture image's four fields.
using ColorImage = TextureImage;

class RDP {
public:
    static constexpr int32_t StackDepth = 16;
    static constexpr uint32_t TMEMWordCount = 512;

    struct OtherMode {
        uint32_t low = 0;
        uint32_t high = 0;
    };

    using Color = std::array<float, 4>;

    explicit RDP(State* state);

    // Stack sizes to 1 with zeroed level 0, the full-screen scissor and default extents. Images,
    // tiles, TMEM and replacement hashes stay.
    void reset();

    // With the state's extended addressing and bit 31 set, the address without bit 31; otherwise its
    // low 24 bits.
    uint32_t maskAddress(uint32_t address) const;
    // x moved by origin/1024 of the colour image's width (x in quarter pixels); origins 2048 and up
    // leave it.
    int32_t applyOrigin(int32_t x, uint16_t origin) const;

    // Images.
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);

    // Tiles.
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette,
                 uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setReplacementHash(uint8_t tile, uint64_t hash);
    void clearReplacementHash(uint8_t tile);

    // Modes and colours: each writes the top of its stack. A push copies the top one level up (ignored
    // on a full stack); a pop lowers the size (ignored at one level) and marks the attribute again.
    void setCombine(uint64_t combine);
    void pushCombine();
    void popCombine();
    void setOtherMode(uint32_t high, uint32_t low);
    void setEnvColor(uint32_t rgba);
    void pushEnvColor();
    void popEnvColor();
    void setPrimColor(uint8_t lodFrac, uint8_t minLevel, uint32_t rgba);
    void pushPrimColor();
    void popPrimColor();
    void setPrimDepth(uint16_t z, uint16_t dz);
    void pushPrimDepth();
    void popPrimDepth();
    void setBlendColor(uint32_t rgba);
    void pushBlendColor();
    void popBlendColor();
    void setFogColor(uint32_t rgba);
    void pushFogColor();
    void popFogColor();
    void setFillColor(uint32_t color);
    void pushFillColor();
    void popFillColor();
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint8_t center, uint8_t scale, uint16_t width);
    void setKeyGB(uint8_t centerG, uint8_t scaleG, uint16_t widthG, uint8_t centerB, uint8_t scaleB,
                  uint16_t widthB);

    // Scissor.
    void setScissor(uint8_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
    void setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                           const ExtendedAlignment& alignment);
    void pushScissor();
    void popScissor();

    // Extended settings.
    void setRectAlign(const ExtendedAlignment& alignment);
    void setScissorAlign(const ExtendedAlignment& alignment);
    void setRectFlag(uint8_t flag);
    void setExtendedFlag0(bool on);
    void setExtendedFlags1(uint8_t value);
    void setExtendedFlag3(bool on);
    // Both alignments to their default, level 0's scissor origins to none, no extended flags.
    void resetImageExtents();

    // Load commands: store the coordinates in the tile's size fields, check what the load reads and
    // record it in the workload.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t th);
    // One load: with recordOnly the bookkeeping of the command, otherwise the copy into `tmem`. The
    // tile's size fields hold the command's coordinates. A copy whose source leaves RDRAM is refused
    // (false) and leaves `tmem` as it was.
    bool loadTileIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly);
    bool loadBlockIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly);
    bool loadTLUTIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly);

    // XXH3-64 of the RDRAM a background rectangle reads from the texture image, then siz, fmt,
    // loadMode and palette, stored through hash. False at once when lrs < uls or the range leaves
    // RDRAM (hash untouched); otherwise whether the texture cache has a replacement for the digest.
    bool backgroundHash(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz,
                        uint8_t fmt, uint16_t loadMode, uint16_t palette, uint64_t* hash);
    // Whether a background rectangle reads a framebuffer that GPU copies serve, as a tile of it
    // (stored through tile). A pair that drew into the range is closed first.
    bool backgroundFramebufferTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt,
                                   FramebufferTile* out);

    // Before every primitive: a changed colour or depth image closes the current framebuffer pair and
    // opens one for the current images.
    void checkFramebufferPair();
    // Closes the current pair when [start, end) meets the rows it drew into its colour image (reason
    // 1) or its depth image (reason 2), so a load that samples them sees what the pair drew.
    void checkFramebufferOverlap(uint32_t start, uint32_t end);
    // Records which TMEM words a load from framebuffer memory filled (when GPU copies serve such
    // loads) and, for tile and block loads that read a rectangle of it, asks for a tile copy.
    void recordFramebufferLoad(uint32_t start, uint32_t end, uint32_t tmemWord, uint32_t words, uint32_t wrapMask,
                               uint32_t texelsPerLine, uint32_t rows, bool split, bool tileFlag);
    // Widens the sampled area of each tile of the pending draw call to hold (s, t).
    void extendTileCoordinates(float s, float t);

    // Rectangles, each a draw call of two triangles of its own, placed in quarter pixels after the
    // alignment moved its edges. The plain forms use the stored rectangle alignment. Fill
    // rectangles ignore lower-right corners above their upper-left ones.
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& a);
    // s and t in s10.5, dsdx and dtdy in s5.10; flip swaps the axes of the texture.
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                 int16_t dsdx, int16_t dtdy, bool flip);
    void texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                        int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                  int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a);
    // count decoded triangles: per corner four position floats (x and y in pixels), two texture
    // coordinates and four colour floats.
    void drawRawTriangles(uint32_t count, const float positions[], const float texcoords[], const float colors[],
                          uint8_t tile, uint8_t level);

    // With a scissor in force: merges it into the current pair's scissor union and, clipped to it, the
    // area into the pair's colour area and, when the primitive writes depth, its depth area.
    void recordDrawnArea(const FixedRect& area, bool writesDepth);

    // Length in 64-bit words of a raw rasteriser command.
    static uint8_t commandLength(uint8_t opcode);
    // rawCommandTable becomes the display-list processor's table of raw commands.
    void bindRawCommandTable();

    // A raw command cut by the end of one range of raw commands, completed by the next range.
    struct PendingCommand {
        alignas(8) std::array<uint8_t, 22 * 8> bytes{}; // the longest command
        uint32_t storedBytes = 0;
        uint32_t remainingBytes = 0;
    };

    // Where the current values are: the top of each stack.
    uint64_t combine() const { return combineStack[combineStackSize - 1]; }
    const Color& envColor() const { return envColorStack[envColorStackSize - 1]; }
    const Color& primColor() const { return primColorStack[primColorStackSize - 1]; }
    const Color& primLOD() const { return primLODStack[primColorStackSize - 1]; }
    const Color& primDepth() const { return primDepthStack[primDepthStackSize - 1]; }
    const Color& blendColor() const { return blendColorStack[blendColorStackSize - 1]; }
    const Color& fogColor() const { return fogColorStack[fogColorStackSize - 1]; }
    uint32_t fillColor() const { return fillColorStack[fillColorStackSize - 1]; }
    const FixedRect& scissor() const { return scissorStack[scissorStackSize - 1]; }
    uint8_t scissorMode() const { return scissorModes[scissorStackSize - 1]; }
    uint16_t scissorLeftOrigin() const { return scissorLeftOrigins[scissorStackSize - 1]; }
    uint16_t scissorRightOrigin() const { return scissorRightOrigins[scissorStackSize - 1]; }

    TMEM tmem{};
    TextureImage textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<uint64_t, 8> replacementHashes{};
    ColorImage colorImage;
    bool colorImageChanged = false;
    uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    ExtendedAlignment rectAlignment;
    ExtendedAlignment scissorAlignment;
    uint8_t rectFlag = 0;
    std::array<uint16_t, StackDepth> scissorLeftOrigins{};
    std::array<uint16_t, StackDepth> scissorRightOrigins{};
    uint32_t extendedFlags = 0;
    std::array<LoadOperation, TMEMWordCount> loadsByTMEMAddress{};
    const GBI* rawCommandTable = nullptr;
    PendingCommand pendingCommand;
    std::array<uint8_t, 256> commandLengths{};
    State* state = nullptr;
    OtherMode otherMode;
    std::array<uint64_t, StackDepth> combineStack{};
    std::array<Color, StackDepth> envColorStack{};
    std::array<Color, StackDepth> primColorStack{};
    std::array<Color, StackDepth> primLODStack{};   // lodFrac / 256, minLevel / 32
    std::array<Color, StackDepth> primDepthStack{}; // z, dz
    std::array<Color, StackDepth> blendColorStack{};
    std::array<Color, StackDepth> fogColorStack{};
    std::array<uint32_t, StackDepth> fillColorStack{};
    std::array<FixedRect, StackDepth> scissorStack{};
    std::array<uint8_t, StackDepth> scissorModes{};
    int32_t combineStackSize = 1;
    int32_t envColorStackSize = 1;
    int32_t primColorStackSize = 1; // colour and LOD together
    int32_t primDepthStackSize = 1;
    int32_t blendColorStackSize = 1;
    int32_t fogColorStackSize = 1;
    int32_t fillColorStackSize = 1;
    int32_t scissorStackSize = 1;
    std::array<int32_t, 6> convertK{};
    Color keyCenter{}; // r, g, b / 255 and a spare
    Color keyScale{};
    std::vector<TMEMRegion*> loadRegions; // scratch: the regions of the current framebuffer-sourced load

private:
    void mark(uint32_t attribute);
    // The pending draw call samples `levels` levels from the tile, marking the texture attribute when
    // that changes.
    void useTexture(uint8_t tile, uint8_t levels);

    RDRAMView rdramView() const;
    // Records a load command in the workload after the developer warnings; n is its number.
    void recordLoad(uint32_t type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // Loads and tile sizes keep their four coordinates in the tile, as the hardware's tile registers do.
    void storeTileCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // Appends a developer warning about load operation `index`.
    void warn(std::string text, uint32_t index);
};

} // namespace Lumara
