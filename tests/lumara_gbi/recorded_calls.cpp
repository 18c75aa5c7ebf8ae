// Recording definitions of the state operations the command handlers call: each appends its name and
// arguments to recordedCalls() and changes nothing, except the return stack and address translation,
// which behave as the real ones do (the translation without segments), and the background queries,
// which answer what backgroundAnswers() holds.
#include "recorded_calls.h"

#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/gbi_manager.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/framebuffer_ram_rendering.h"

namespace lumara_test {

// Defines the State, RSP, RDP and processor operations so that a handler's effect can be read as a
// list of text lines. Each recording operation passes its arguments through record() to call(),
// and the line joins one list shared by the whole test program, which the fixture and expectRows
// clear before use. Handlers get real results back only from the return stack, the address
// translation and the background queries. Fields that a handler writes directly leave no line, so
// tests read those from the state itself.
std::vector<std::string>& recordedCalls() {
    // A function-local static is built on first use, so callers in other translation units do not
    // depend on static initialisation order.
    static std::vector<std::string> calls;
    return calls;
}

// Answers are shared by the whole program and the fixture's constructor does not reset them, so a
// test that changes them has to put them back.
BackgroundAnswers& backgroundAnswers() {
    static BackgroundAnswers answers;
    return answers;
}

} // namespace lumara_test

using lumara_test::call;

namespace {

// Arguments arrive here already converted to the operation's parameter types, so a line shows the
// narrowed value: 0xFFFE passed to an int16_t parameter reads -2. Bytes and booleans print as
// numbers because call() casts each argument to int64_t.
template <class... Args> void record(const char* name, Args... args) {
    lumara_test::recordedCalls().push_back(call(name, args...));
}

} // namespace

namespace Lumara {

// The RSP and RDP are given a pointer to a State still under construction, which works because
// their constructors here only store it. The RDRAM and interrupt word are borrowed: the fixture
// declares both before its State, so they are destroyed after it.
State::State(uint8_t* rdramBase, uint32_t* mi, std::function<void()> check, uint32_t size)
    : rdram(rdramBase), miInterrupt(mi), checkInterrupts(std::move(check)), rsp(std::make_unique<RSP>(this)),
      rdp(std::make_unique<RDP>(this)), rdramSize(size) {}
State::~State() = default;
// Not recorded, so a test sees a push through returnStack or through where a later pop puts the
// cursor.
void State::pushReturnAddress(DisplayList* cursor) {
    returnStack.push_back(cursor);
}
// A key with its top bit set prints as a negative number, since call() casts to int64_t. Expected
// lines built with call() from the same key still match.
void State::beginDrawCallGroup(uint64_t key) {
    record("State::beginDrawCallGroup", key);
}
void State::endDrawCallGroup() {
    record("State::endDrawCallGroup");
}
DisplayList* State::popReturnAddress() {
    // The empty check has to come before back(), which is undefined on an empty vector. Null tells
    // the caller that no return address is left.
    if (returnStack.empty()) return nullptr;
    DisplayList* cursor = returnStack.back();
    returnStack.pop_back();
    return cursor;
}
// Leaves miInterrupt alone and does not run checkInterrupts. Having its own line lets the FULLSYNC
// rows check that it comes after State::fullSync.
void State::dpInterrupt() {
    record("State::dpInterrupt");
}
void State::fullSync() {
    record("State::fullSync");
}

// Ignores the signature rows, which is why the fixture can pass a null pointer with a count of 0.
GBIDatabase::GBIDatabase(const GBISignatureRow*, size_t) {}
GBIManager::GBIManager(const GBIDatabase& db) : database(db) {}
DisplayListProcessor::DisplayListProcessor(const GBIDatabase& database) : gbiManager(database) {}
// Recorded without a class prefix, so rows must spell it that way. No microcode is looked up and
// currentGBI is unchanged.
void DisplayListProcessor::loadUCode(uint32_t text, uint32_t data, bool taskStart) {
    record("loadUCode", text, data, taskStart);
}

RSP::RSP(State* owner) : state(owner) {}
// Keeps the low 24 bits and drops the segment number: 0x06000100 becomes 0x000100. A row that
// expects the full 0x06000100 therefore shows that the handler passed the address on untranslated.
uint32_t RSP::fromSegmented(uint32_t address) const {
    return address & 0xFFFFFF;
}
// Also clears the low three bits, rounding down to a multiple of 8: 0x06001237 becomes 0x001230.
uint32_t RSP::fromSegmentedMasked(uint32_t address) const {
    return address & 0xFFFFF8;
}
// The base is not stored, so a segment row cannot change how later addresses translate.
void RSP::setSegment(uint32_t index, uint32_t base) {
    record("RSP::setSegment", index, base);
}
void RSP::setMatrix(uint32_t address, uint8_t params) {
    record("RSP::setMatrix", address, params);
}
void RSP::popMatrix(uint32_t count) {
    record("RSP::popMatrix", count);
}
void RSP::insertMatrix(uint32_t offset, uint32_t value) {
    record("RSP::insertMatrix", offset, value);
}
void RSP::forceMatrix(uint32_t address) {
    record("RSP::forceMatrix", address);
}
// Does not touch modelViewProjChanged, so a change in that flag comes from the handler.
void RSP::computeModelViewProj() {
    record("RSP::computeModelViewProj");
}
void RSP::setViewportFromCommand(uint32_t address) {
    record("RSP::setViewportFromCommand", address);
}
void RSP::setClipRatio(uint8_t index, int16_t value) {
    record("RSP::setClipRatio", index, value);
}
void RSP::setClipRatios(int16_t ratio) {
    record("RSP::setClipRatios", ratio);
}
void RSP::setLight(uint8_t index, uint32_t address) {
    record("RSP::setLight", index, address);
}
void RSP::setLightColor(uint8_t index, uint32_t color) {
    record("RSP::setLightColor", index, color);
}
void RSP::setLightCount(uint8_t count) {
    record("RSP::setLightCount", count);
}
void RSP::setLookAt(uint8_t index, uint32_t address) {
    record("RSP::setLookAt", index, address);
}
// The casts in call() cut off fractions, so 0.5 would be recorded as 0. The unit axes the reset
// hooks pass are whole numbers and lose nothing.
void RSP::setLookAtVectors(const float x[3], const float y[3]) {
    record("RSP::setLookAtVectors", x[0], x[1], x[2], y[0], y[1], y[2]);
}
void RSP::setFog(int16_t multiplier, int16_t offset) {
    record("RSP::setFog", multiplier, offset);
}
void RSP::setGeometryMode(uint32_t bits) {
    record("RSP::setGeometryMode", bits);
}
void RSP::clearGeometryMode(uint32_t bits) {
    record("RSP::clearGeometryMode", bits);
}
void RSP::modifyGeometryMode(uint32_t keep, uint32_t set) {
    record("RSP::modifyGeometryMode", keep, set);
}
// Leaves objRenderMode as it was. The reset tests rely on this: the field reaching 0 there must be
// the hook's own write.
void RSP::setObjRenderMode(uint32_t mode) {
    record("RSP::setObjRenderMode", mode);
}
void RSP::setOtherMode(uint32_t high, uint32_t low) {
    record("RSP::setOtherMode", high, low);
}
void RSP::setOtherModeLow(uint8_t length, uint8_t shift, uint32_t data) {
    record("RSP::setOtherModeLow", length, shift, data);
}
void RSP::setOtherModeHigh(uint8_t length, uint8_t shift, uint32_t data) {
    record("RSP::setOtherModeHigh", length, shift, data);
}
void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    record("RSP::setTexture", tile, level, on, scaleS, scaleT);
}
void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    record("RSP::setColorImage", fmt, siz, width, address);
}
void RSP::setDepthImage(uint32_t address) {
    record("RSP::setDepthImage", address);
}
void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    record("RSP::setTextureImage", fmt, siz, width, address);
}
// The destination is unsigned, so a start below slot 0 is recorded wrapped: 4 - 32 reads
// 4294967268. Nothing is read from the address.
void RSP::loadVertices(uint32_t address, uint32_t count, uint32_t destination) {
    record("RSP::loadVertices", address, count, destination);
}
void RSP::loadIndexedColorVertices(uint32_t address, uint32_t count, uint32_t destination) {
    record("RSP::loadIndexedColorVertices", address, count, destination);
}
void RSP::modifyVertex(uint16_t slot, uint16_t where, uint32_t value) {
    record("RSP::modifyVertex", slot, where, value);
}
void RSP::drawTriangle(uint32_t i0, uint32_t i1, uint32_t i2, bool raw) {
    record("RSP::drawTriangle", i0, i1, i2, raw);
}
// The cursor parameter is ignored, so the branch is not taken whatever the depth, and a BRANCH_Z
// row expects the cursor where it started.
void RSP::branchZ(uint32_t address, uint16_t slot, uint32_t depthValue, DisplayList**) {
    record("RSP::branchZ", address, slot, depthValue);
}
void RSP::branchW(uint32_t address, uint16_t slot, uint32_t wValue, DisplayList**) {
    record("RSP::branchW", address, slot, wValue);
}

RDP::RDP(State* owner) : state(owner) {}
void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    record("RDP::setColorImage", fmt, siz, width, address);
}
void RDP::setDepthImage(uint32_t address) {
    record("RDP::setDepthImage", address);
}
void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    record("RDP::setTextureImage", fmt, siz, width, address);
}
// Takes each T field before its S partner, so cmt, maskt and shiftt come first in their pairs.
// Expected lines must keep that order.
void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress,
                  uint8_t palette, uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt,
                  uint8_t shifts) {
    record("RDP::setTile", tile, fmt, siz, line, tmemAddress, palette, cmt, cms, maskt, masks, shiftt,
           shifts);
}
void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    record("RDP::setTileSize", tile, uls, ult, lrs, lrt);
}
void RDP::setReplacementHash(uint8_t tile, uint64_t hash) {
    record("RDP::setReplacementHash", tile, hash);
}
void RDP::clearReplacementHash(uint8_t tile) {
    record("RDP::clearReplacementHash", tile);
}
// Writes the digest through hash whatever the answer is, so the pointer must be valid even when
// the result is false.
bool RDP::backgroundHash(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz,
                         uint8_t fmt, uint16_t loadMode, uint16_t palette, uint64_t* hash) {
    record("RDP::backgroundHash", tile, uls, ult, lrs, lrt, siz, fmt, loadMode, palette);
    *hash = lumara_test::backgroundAnswers().hash;
    return lumara_test::backgroundAnswers().replaced;
}
// The tile pointer is ignored, so a true answer leaves the caller's FramebufferTile as the caller
// set it up.
bool RDP::backgroundFramebufferTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt,
                                    FramebufferTile*) {
    record("RDP::backgroundFramebufferTile", tile, uls, ult, lrs, lrt);
    return lumara_test::backgroundAnswers().framebufferTile;
}
void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    record("RDP::loadTile", tile, uls, ult, lrs, lrt);
}
void RDP::loadBlock(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t dxt) {
    record("RDP::loadBlock", tile, sl, tl, sh, dxt);
}
void RDP::loadTLUT(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t th) {
    record("RDP::loadTLUT", tile, sl, tl, sh, th);
}
void RDP::setCombine(uint64_t combine) {
    // Recorded as two words, low half first, to match w0 and w1. As one number, a combine with its
    // top bit set, such as w1 = 0xFF33FFFF, would print negative and be hard to compare with the
    // command words.
    record("RDP::setCombine", static_cast<uint32_t>(combine), static_cast<uint32_t>(combine >> 32));
}
void RDP::setOtherMode(uint32_t high, uint32_t low) {
    record("RDP::setOtherMode", high, low);
}
void RDP::setEnvColor(uint32_t rgba) {
    record("RDP::setEnvColor", rgba);
}
void RDP::setPrimColor(uint8_t lodFrac, uint8_t minLevel, uint32_t rgba) {
    record("RDP::setPrimColor", lodFrac, minLevel, rgba);
}
void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    record("RDP::setPrimDepth", z, dz);
}
void RDP::setBlendColor(uint32_t rgba) {
    record("RDP::setBlendColor", rgba);
}
void RDP::setFogColor(uint32_t rgba) {
    record("RDP::setFogColor", rgba);
}
void RDP::setFillColor(uint32_t color) {
    record("RDP::setFillColor", color);
}
// Coefficients are recorded as given. The SETCONVERT row expects k4 = 511 to arrive as 511 and not
// -1, so the nine-bit fields must not be sign-extended before this call.
void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    record("RDP::setConvert", k0, k1, k2, k3, k4, k5);
}
void RDP::setKeyR(uint8_t center, uint8_t scale, uint16_t width) {
    record("RDP::setKeyR", center, scale, width);
}
void RDP::setKeyGB(uint8_t centerG, uint8_t scaleG, uint16_t widthG, uint8_t centerB, uint8_t scaleB,
                   uint16_t widthB) {
    record("RDP::setKeyGB", centerG, scaleG, widthG, centerB, scaleB, widthB);
}
// Takes x before y: 0xED020010 is recorded as 32, 16.
void RDP::setScissor(uint8_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    record("RDP::setScissor", mode, ulx, uly, lrx, lry);
}
void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    record("RDP::fillRect", ulx, uly, lrx, lry);
}
// The corners are 32-bit but s, t and the deltas are int16_t, so a texture half of 0xFFF0 reads
// -16. The flip flag closes the line as 0 or 1 and is what tells TEXRECTFLIP from TEXRECT.
void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                  int16_t dsdx, int16_t dtdy, bool flip) {
    record("RDP::texRect", ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip);
}

} // namespace Lumara
