// The geometry state: reset values, address translation, the matrix stacks and loads, inserted and
// forced matrices, viewports with origins, lights and look-at, the mode stacks with the attributes
// they mark, and the matrix-group tags.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"
#include "lumara/frame/matrix_math.h"
#include "tests/lumara_dl/microcode_settings.h"

#include <cstring>
#include <functional>

namespace rsp_test {

using lumara_test::StateTest;
using Lumara::Matrix4;
using Lumara::MatrixGroup;
using Lumara::RSP;
namespace Attr = Lumara::DrawAttribute;

// The microcode's matrix-parameter bits as one family encodes them.
constexpr uint8_t Projection = 0x01;
// Without this bit a matrix multiplies the top of its stack instead of replacing it, and without
// Push the result stays on the current level. A params value of 0 therefore means "multiply in
// place".
constexpr uint8_t Load = 0x02;
constexpr uint8_t Push = 0x04;

// Sets only the four diagonal elements and relies on Matrix4's default construction for the other
// twelve.
Matrix4 diagonal(float a, float b, float c, float d) {
    Matrix4 m;
    m.m[0] = a;
    m.m[5] = b;
    m.m[10] = c;
    m.m[15] = d;
    return m;
}

// The offsets sit in elements 12 to 14, the last row, so points are row vectors and
// multiplyMatrix(a, b) applies a before b. The expected products in these tests depend on that
// order.
Matrix4 translation(float x, float y, float z) {
    Matrix4 m = Matrix4::identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void expectMatrix(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << "element " << i;
}

// Googletest builds a new fixture for each test, so no stack level, segment or changed flag
// carries over from one test to the next. The constructor passes the parameter bits above to the
// RSP, because their meaning is a microcode setting and not fixed in the RSP.
class RSPTest : public StateTest {
protected:
    RSPTest() { lumara_test::setMicrocodeBits(rsp(), 0x3000, 0x1000, Projection, Load, Push, 0x200); }

    RSP& rsp() { return *state.rsp; }

    // Writes a console fixed-point matrix at the physical address, as the game would.
    void writeFixedMatrix(uint32_t address, const Matrix4& m) {
        // The sixteen integer halves fill bytes 0 to 31 and the sixteen fraction halves bytes 32
        // to 63. For example 2.5 becomes 0x00028000, so element 0 puts 0x0002 at the address and
        // 0x8000 at address + 32.
        for (uint32_t i = 0; i < 16; i++) {
            // The cast truncates towards zero, so only multiples of 1/65536 come back exactly, and
            // a value must stay within the signed 16-bit integer range to fit.
            const auto fixed = static_cast<int32_t>(m.m[i] * 65536.0f);
            // The guest accessors are given the address with bit 31 set, whereas direct indexing
            // of rdram uses the bare offset. The cast to unsigned before the shift keeps the two's
            // complement bits of negative elements: -3 gives 0xFFFD and 0x0000.
            vexil::guest::write_u16(rdram.data(), 0x80000000u | (address + i * 2),
                                    static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
            vexil::guest::write_u16(rdram.data(), 0x80000000u | (address + 32 + i * 2),
                                    static_cast<uint16_t>(fixed));
        }
    }

    // Copies the 64 bytes of floats in host order, without the halfword accessor. The caller must
    // leave 64 bytes free after the address.
    void writeFloatMatrix(uint32_t address, const Matrix4& m) { std::memcpy(&rdram[address], m.m, 64); }

    // Bypasses guest memory: the matrix comes straight from the argument, and the address is only
    // what the RSP records as its source.
    void applyMatrix(const Matrix4& m, uint8_t params, uint32_t address = 0) {
        rsp().applyMatrix(m.m, address, params);
    }

    void writeHalfwords(uint32_t address, std::initializer_list<int16_t> values) {
        for (int16_t v : values) {
            vexil::guest::write_u16(rdram.data(), 0x80000000u | address, static_cast<uint16_t>(v));
            address += 2;
        }
    }

    // Clears earlier marks first and returns the whole mask, so comparing it with a single bit
    // also fails when the action marks an attribute it should not.
    uint32_t marks(const std::function<void(RSP&)>& action) {
        state.changedAttributes.clear();
        action(rsp());
        return state.changedAttributes.value;
    }
};

TEST_F(RSPTest, ResetGivesTheConsoleStartingState) {
    // Moves the state away from its defaults first; otherwise the checks after reset() could pass
    // without reset() doing anything.
    applyMatrix(diagonal(2, 2, 2, 1), Load);
    rsp().setSegment(3, 0x1000);
    rsp().setClipRatios(2);
    rsp().setGeometryMode(0x4);
    rsp().setNoN(true);
    rsp().setViewportAlign(512, 4, 4);
    // The first flag pushes and the second, when false, picks the modelview stack, so tag 7 lands
    // on level 1. Reset shrinks the stack to one level but leaves that entry in place, which the
    // last check reads.
    rsp().setMatrixGroup(7, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, false);
    rsp().reset();

    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp().otherModeStack[0].high, 0x00080CFFu);
    EXPECT_EQ(rsp().otherModeStack[0].low, 0u);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{1, 1, -1, -1}));
    EXPECT_EQ(rsp().modelViewStackSize, 1);
    // No identity is assumed: the modelview stays zero until the game loads one.
    expectMatrix(rsp().modelViewStack[0], Matrix4{});
    EXPECT_EQ(rsp().segments[3], 0u);
    EXPECT_TRUE(rsp().fogChanged);
    EXPECT_TRUE(rsp().lookAtChanged);
    // Applying a modelview matrix raises this flag, so reset has to lower it, while it raises the
    // fog and look-at flags.
    EXPECT_FALSE(rsp().modelViewProjChanged);
    EXPECT_EQ(rsp().projectionPairIndex, -1);
    EXPECT_EQ(rsp().extendedViewportOrigin, 2048);
    EXPECT_EQ(rsp().viewportOrigins[0], 2048);
    expectMatrix(rsp().combinedAdjust, Matrix4::identity());
    EXPECT_EQ(rsp().modelViewGroupStackSize, 1);
    EXPECT_EQ(rsp().modelViewGroupStack[0].id, MatrixGroup::automaticId);
    // The microcode's settings and the tags above level 0 survive.
    EXPECT_TRUE(rsp().noN);
    EXPECT_EQ(rsp().loadFlag, Load);
    EXPECT_EQ(rsp().modelViewGroupStack[1].id, 7u);
}

TEST_F(RSPTest, AddressesGoThroughSegmentsAndMasks) {
    rsp().setSegment(6, 0x00200000);
    // The masked form clears the low three bits and the masked4 form the low two, so 0x0F becomes
    // 0x08 and 0x0C. Address 0x06000104 picks segment 6 and adds 0x104 to its base 0x00200000,
    // giving 0x00200104 before masking.
    const struct {
        bool extended;
        uint32_t address;
        uint32_t masked;
        uint32_t masked4;
    } cases[] = {
        {false, 0x06000104, 0x00200100, 0x00200104},
        {false, 0x86000010, 0x00200010, 0x00200010}, // bit 31 is ignored without extended addressing
        {false, 0x0000000F, 0x00000008, 0x0000000C},
        {true, 0x80400004, 0x00400004, 0x00400004}, // bypasses segments and alignment
        {true, 0x06000104, 0x00200100, 0x00200104},
    };
    for (const auto& c : cases) {
        state.setExtendedRDRAMAddressing(c.extended);
        EXPECT_EQ(rsp().fromSegmentedMasked(c.address), c.masked) << std::hex << c.address;
        EXPECT_EQ(rsp().fromSegmentedMasked4(c.address), c.masked4) << std::hex << c.address;
    }
}

TEST_F(RSPTest, ModelviewStackLoadsMultipliesAndHoldsThirtyTwoLevels) {
    applyMatrix(translation(1, 0, 0), Load);
    applyMatrix(diagonal(2, 2, 2, 1), 0, 0x06000040);
    // m × top: the new matrix applies first.
    expectMatrix(rsp().modelViewStack[0], Lumara::multiplyMatrix(diagonal(2, 2, 2, 1), translation(1, 0, 0)));
    EXPECT_EQ(rsp().modelViewSegmentedAddress[0], 0x06000040u);
    EXPECT_TRUE(rsp().modelViewProjChanged);

    // The stack already has one level, so pushes 1 to 31 fill levels 1 to 31 and the last two land
    // on the top level again. Level 30 therefore still holds 30.
    for (int i = 1; i <= 33; i++) applyMatrix(diagonal(float(i), 1, 1, 1), Push | Load);
    EXPECT_EQ(rsp().modelViewStackSize, 32);
    EXPECT_FLOAT_EQ(rsp().modelViewStack[31].m[0], 33.0f); // the push on a full stack overwrote the top
    EXPECT_FLOAT_EQ(rsp().modelViewStack[30].m[0], 30.0f);

    // Asking for more pops than there are levels stops at the bottom level, which is never
    // removed.
    rsp().popMatrix(40);
    EXPECT_EQ(rsp().modelViewStackSize, 1);
}

TEST_F(RSPTest, ProjectionLoadsSplitViewFromPerspective) {
    // [3][3] = 1 with a translation row: nothing to split.
    const Matrix4 ortho = Lumara::multiplyMatrix(diagonal(0.5f, 0.5f, 0.25f, 1), translation(0, 0, -3));
    applyMatrix(ortho, Projection | Load);
    expectMatrix(rsp().projectionPartStack[0], ortho);
    expectMatrix(rsp().projectionViewStack[0], Matrix4::identity());
    EXPECT_TRUE(rsp().projectionChanged);

    // An affine, non-identity multiply changes only the view part.
    const Matrix4 move = translation(4, 5, 6);
    // The projection stack holds the full product, and the view and projection parts must keep
    // multiplying to it. Here the view goes from identity to the move while the other part stays,
    // so the product is move × ortho.
    applyMatrix(move, Projection);
    expectMatrix(rsp().projectionViewStack[0], move);
    expectMatrix(rsp().projectionPartStack[0], ortho);
    expectMatrix(rsp().projectionStack[0], Lumara::multiplyMatrix(move, ortho));

    // A view × perspective product is split again; the parts multiply back to it.
    Matrix4 perspective = diagonal(1.5f, 2.0f, -1.01f, 0);
    perspective.m[11] = -1.0f;
    perspective.m[14] = -2.0f;
    const Matrix4 combined = Lumara::multiplyMatrix(translation(0, 0, -10), perspective);
    applyMatrix(combined, Projection | Load);
    // Only the product of the parts is checked, with a tolerance for rounding, so the test does
    // not fix how the split shares the factors.
    const Matrix4 back = Lumara::multiplyMatrix(rsp().projectionViewStack[0], rsp().projectionPartStack[0]);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(back.m[i], combined.m[i], 1e-4f) << i;

    rsp().pushProjectionMatrix();
    applyMatrix(ortho, Projection | Load);
    rsp().popProjectionMatrix();
    expectMatrix(rsp().projectionStack[0], combined);
    // This pop finds a single level and must leave it there. The twenty pushes that follow stop at
    // sixteen levels in the same way.
    rsp().popProjectionMatrix();
    EXPECT_EQ(rsp().projectionStackSize, 1);
    for (int i = 0; i < 20; i++) rsp().pushProjectionMatrix();
    EXPECT_EQ(rsp().projectionStackSize, 16);
}

TEST_F(RSPTest, CombinedMatrixIsModelviewThenProjection) {
    applyMatrix(translation(1, 2, 3), Load);
    applyMatrix(diagonal(2, 2, 2, 1), Projection | Load);
    rsp().computeModelViewProj();
    // The order shows in the last row: translating by (1, 2, 3) and then scaling by 2 gives (2, 4,
    // 6), while the reverse order would leave (1, 2, 3).
    expectMatrix(rsp().modelViewProj, Lumara::multiplyMatrix(translation(1, 2, 3), diagonal(2, 2, 2, 1)));
    EXPECT_FALSE(rsp().modelViewProjChanged);
    EXPECT_FALSE(rsp().modelViewProjForced);
}

TEST_F(RSPTest, InsertMatrixPatchesFixedPointHalves) {
    // The offset counts bytes in the fixed-point layout, two per element, and one word patches two
    // neighbouring elements. Offset 0x0C is thus elements 6 and 7, and offsets from 0x20 reach the
    // fraction halves.
    rsp().insertMatrix(0x00, 0x00020003);
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[0], 2.0f);
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[1], 3.0f);
    EXPECT_TRUE(rsp().modelViewProjForced);
    // 0x8000 / 65536 is 0.5 and 0x4000 / 65536 is 0.25. They join the integer halves 2 and 3
    // already there, so a patch of one half must preserve the other.
    rsp().insertMatrix(0x20, 0x80004000); // fraction halves of the same elements
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[0], 2.5f);
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[1], 3.25f);
    rsp().insertMatrix(0x0C, 0x00070008); // row 1, columns 2 and 3
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[6], 7.0f);
    EXPECT_FLOAT_EQ(rsp().modelViewProj.m[7], 8.0f);

    // The offset is read as a signed 16-bit number relative to the combined matrix. The projection
    // starts 64 bytes before it and the modelview 128 bytes before it, 64 bytes being the size of
    // one fixed-point matrix.
    rsp().insertMatrix(0xFF80, 0x00050000); // -128: the modelview, without a flag
    EXPECT_FLOAT_EQ(rsp().modelViewStack[0].m[0], 5.0f);
    EXPECT_FALSE(rsp().projectionChanged);
    rsp().insertMatrix(0xFFC0, 0x00060000); // -64: the projection
    EXPECT_FLOAT_EQ(rsp().projectionStack[0].m[0], 6.0f);
    EXPECT_TRUE(rsp().projectionChanged);

    const Matrix4 before = rsp().modelViewProj;
    rsp().insertMatrix(0x40, 0x00090009); // 64 and up address nothing
    expectMatrix(rsp().modelViewProj, before);
}

TEST_F(RSPTest, MatricesAreReadFromGuestMemoryThroughSegments) {
    // Negative elements check that the sign survives the split into halves: -7 is stored as 0xFFF9
    // and 0x0000.
    const Matrix4 m = Lumara::multiplyMatrix(diagonal(2, -3, 4, 1), translation(-7, 8, 9));
    writeFixedMatrix(0x2040, m);
    rsp().setSegment(6, 0x2000);
    rsp().setMatrix(0x06000040, Load);
    expectMatrix(rsp().modelViewStack[0], m);
    EXPECT_EQ(rsp().modelViewPhysicalAddress[0], 0x2040u);
    EXPECT_EQ(rsp().modelViewSegmentedAddress[0], 0x06000040u);

    writeFloatMatrix(0x3000, translation(0.25f, 0.5f, 0.75f));
    rsp().setMatrixFloat(0x00003000, Load);
    expectMatrix(rsp().modelViewStack[0], translation(0.25f, 0.5f, 0.75f));

    rsp().forceMatrix(0x06000040);
    expectMatrix(rsp().modelViewProj, m);
    EXPECT_TRUE(rsp().modelViewProjForced);

    // Sources past the end of RDRAM are refused and change nothing.
    rsp().modelViewProjChanged = false;
    // This source starts inside RDRAM but its 64 bytes end 32 past it, so a check of the start
    // address alone would not be enough.
    rsp().setMatrix(rdramSize - 32, Load);
    rsp().setMatrixFloat(0x00FFFFF8, Load);
    rsp().forceMatrix(0x00FFFFF8);
    expectMatrix(rsp().modelViewStack[0], translation(0.25f, 0.5f, 0.75f));
    expectMatrix(rsp().modelViewProj, m);
    EXPECT_FALSE(rsp().modelViewProjChanged);
}

TEST_F(RSPTest, AdjustMatricesKeepTheirInversesAndProduct) {
    writeFloatMatrix(0x100, diagonal(2, 2, 2, 1));
    writeFloatMatrix(0x140, translation(1, 2, 3));
    // The combined matrix is view adjust × projection adjust, and its inverse has to follow
    // whenever either one is set. The scale of 2 inverts to 0.5 and the offsets change sign.
    rsp().setViewAdjust(0x100);
    rsp().setProjectionAdjust(0x140);
    const Matrix4 product = Lumara::multiplyMatrix(diagonal(2, 2, 2, 1), translation(1, 2, 3));
    expectMatrix(rsp().combinedAdjust, product);
    expectMatrix(rsp().invViewAdjust, diagonal(0.5f, 0.5f, 0.5f, 1));
    expectMatrix(rsp().invProjectionAdjust, translation(-1, -2, -3));
    expectMatrix(Lumara::multiplyMatrix(rsp().combinedAdjust, rsp().invCombinedAdjust), Matrix4::identity());
    EXPECT_FLOAT_EQ(rsp().normalAdjust[1][1], 2.0f);
}

TEST_F(RSPTest, ViewportsScaleAndMoveByTheirOrigin) {
    // The colour image's width must be known before the viewport is set, since an origin moves the
    // viewport by a share of it: 320 pixels × 4 × 512 / 1024 is 640 quarter pixels, which takes x
    // from 160 to 320.
    rdp().setColorImage(0, 2, 320, 0x1000);
    // Scale comes first and translation second, with x and y in quarter pixels: 640 / 4 is 160 and
    // 480 / 4 is 120. Depth is divided by 1024 instead.
    writeHalfwords(0x200, {640, 480, 511, 0, 640, 480, 511, 0});
    const struct {
        uint16_t origin;
        int16_t offsetX;
        float translateX;
    } cases[] = {
        {2048, 0, 160.0f},
        {1024, 0, 480.0f}, // the right edge: 1280 quarter pixels more
        {512, 0, 320.0f},
        {2048, -8, 158.0f},
    };
    for (const auto& c : cases) {
        // The offsets are quarter pixels as well: -8 moves x from 160 to 158, and the constant 4
        // moves y from 120 to 121 in every case.
        rsp().setViewport(0x200, c.origin, c.offsetX, 4);
        const RSP::Viewport& v = rsp().viewportStack[0];
        EXPECT_FLOAT_EQ(v.translate[0], c.translateX) << c.origin;
        EXPECT_FLOAT_EQ(v.translate[1], 121.0f);
        EXPECT_FLOAT_EQ(v.scale[0], 160.0f);
        EXPECT_FLOAT_EQ(v.scale[2], 511.0f / 1024.0f);
        EXPECT_EQ(rsp().viewportOrigins[0], c.origin);
    }

    // The command form takes no origin or offsets of its own and uses the ones stored here. Level
    // 0 keeps the 158 of the last case above, which the pops must bring back.
    rsp().setViewportAlign(1024, 0, 0);
    rsp().pushViewport();
    rsp().setViewportFromCommand(0x200);
    EXPECT_FLOAT_EQ(rsp().viewportStack[1].translate[0], 480.0f);
    // Lowered by hand so that the later check proves the pops raise it. The second pop meets the
    // last level and leaves it.
    rsp().viewportChanged = false;
    rsp().popViewport();
    rsp().popViewport();
    EXPECT_EQ(rsp().viewportStackSize, 1);
    EXPECT_TRUE(rsp().viewportChanged);
    EXPECT_FLOAT_EQ(rsp().viewportStack[0].translate[0], 158.0f);

    rsp().setClipRatios(2);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2}));
}

TEST_F(RSPTest, LightsAndLookAt) {
    const uint32_t record[4] = {0x11223300, 0x11223300, 0x7F000000, 0};
    std::memcpy(&rdram[0x400], record, sizeof(record));
    rsp().setLight(2, 0x400);
    EXPECT_EQ(rsp().lights[2][2], 0x7F000000u);
    EXPECT_TRUE(rsp().lightsChanged);
    rsp().setLightColor(3, 0xAABBCC00);
    EXPECT_EQ(rsp().lights[3][0], 0xAABBCC00u);
    EXPECT_EQ(rsp().lights[3][1], 0xAABBCC00u);

    // Indices past the eight slots are ignored; a count past them reads lights 0 to 7.
    const auto before = rsp().lights;
    rsp().setLight(8, 0x400);
    rsp().setLightColor(9, 0x1);
    EXPECT_EQ(rsp().lights, before);
    rsp().setLightCount(12);
    EXPECT_EQ(rsp().lightNumber, 7u);

    // Direction bytes at offsets 8, 9 and 10: (3, -4, 0).
    vexil::guest::write_u8(rdram.data(), 0x80000508u, 3);
    vexil::guest::write_u8(rdram.data(), 0x80000509u, static_cast<uint8_t>(-4));
    vexil::guest::write_u8(rdram.data(), 0x8000050Au, 0);
    // Index 1 fills the Y vector and index 0 the X vector. The signed bytes are normalised: (3,
    // -4, 0) has length 5, giving 0.6 and -0.8.
    rsp().setLookAt(1, 0x500);
    EXPECT_FLOAT_EQ(rsp().lookAtY[0], 0.6f);
    EXPECT_FLOAT_EQ(rsp().lookAtY[1], -0.8f);
    // A zero direction has no length to divide by; the result must be zeros and not NaN, which
    // would fail these comparisons.
    std::memset(&rdram[0x600], 0, 16);
    rsp().setLookAt(0, 0x600);
    EXPECT_EQ(rsp().lookAtX[0], 0.0f);
    EXPECT_EQ(rsp().lookAtX[1], 0.0f);
    EXPECT_EQ(rsp().lookAtX[2], 0.0f);

    rsp().setFog(256, -128);
    EXPECT_FLOAT_EQ(rsp().fogMultiplier, 256.0f);
    EXPECT_FLOAT_EQ(rsp().fogOffset, -128.0f);
}

TEST_F(RSPTest, ModeStacksMarkTheirAttributes) {
    EXPECT_EQ(marks([](RSP& r) { r.setGeometryMode(0x4); }), 1u << Attr::GeometryMode);
    EXPECT_EQ(rsp().geometryMode(), 0x00800004u);
    rsp().clearGeometryMode(0x00800000);
    EXPECT_EQ(rsp().geometryMode(), 0x4u);
    // The first argument is the mask of bits to keep and the second the bits to set: 0x4 &
    // 0xFFFFFFF0 is 0, and adding 0x30 gives 0x30.
    rsp().modifyGeometryMode(0xFFFFFFF0, 0x30);
    EXPECT_EQ(rsp().geometryMode(), 0x30u);
    rsp().pushGeometryMode();
    rsp().setGeometryMode(0x1);
    EXPECT_EQ(marks([](RSP& r) { r.popGeometryMode(); }), 1u << Attr::GeometryMode);
    EXPECT_EQ(rsp().geometryMode(), 0x30u);
    // Only the bottom level is left, so the pop changes nothing and must mark nothing.
    EXPECT_EQ(marks([](RSP& r) { r.popGeometryMode(); }), 0u);

    EXPECT_EQ(marks([](RSP& r) { r.setObjRenderMode(5); }), 1u << Attr::ObjRenderMode);

    // The rasteriser's other mode follows the top level, marked only on a change.
    EXPECT_EQ(marks([](RSP& r) { r.setOtherMode(0x00080CFF, 0x1234); }), 1u << Attr::OtherMode);
    EXPECT_EQ(rdp().otherMode.low, 0x1234u);
    EXPECT_EQ(marks([](RSP& r) { r.setOtherMode(0x00080CFF, 0x1234); }), 0u);
    rsp().pushOtherMode();
    // The arguments are width, shift and bits already in position: two bits from bit 20 cover
    // 0x00300000, and 0x00080CFF with them set is 0x00380CFF.
    EXPECT_EQ(marks([](RSP& r) { r.setOtherModeHigh(2, 20, 0x00300000); }), 1u << Attr::OtherMode);
    EXPECT_EQ(rdp().otherMode.high, 0x00380CFFu);
    // A width of 32 is the edge case for building the mask, since shifting a 32-bit one by 32 is
    // undefined in C++.
    rsp().setOtherModeLow(32, 0, 0xCAFE); // a whole-word field
    EXPECT_EQ(rdp().otherMode.low, 0xCAFEu);
    EXPECT_EQ(marks([](RSP& r) { r.popOtherMode(); }), 1u << Attr::OtherMode);
    EXPECT_EQ(rdp().otherMode.high, 0x00080CFFu);
    EXPECT_EQ(rdp().otherMode.low, 0x1234u);
    for (int i = 0; i < 20; i++) rsp().pushOtherMode();
    EXPECT_EQ(rsp().otherModeStackSize, 16);

    // The second argument is the highest mipmap level, so 3 gives four levels.
    rsp().setTexture(2, 3, 1, 0x8000, 0x4000);
    EXPECT_EQ(rsp().textureLevels, 4);
    EXPECT_EQ(rsp().textureScaleT, 0x4000);
}

TEST_F(RSPTest, NoNearClippingFlushesOnlyOnAChange) {
    openPair();
    drawTriangles(1);
    // Setting the value it already has keeps the pending triangle. A real change must flush first,
    // so that the triangle stays in a draw call with the old setting.
    rsp().setNoN(false);
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
    rsp().setNoN(true);
    EXPECT_EQ(state.drawCall.triangleCount, 0u);
    EXPECT_TRUE(rsp().noN);
}

TEST_F(RSPTest, MatrixGroupTagsPushPopAndEditByAddress) {
    const RSP::GroupSettings settings{0, 1, 1, 1, 1, 1, 3, 3, 1, 1, 0, 1, 1};
    rsp().setMatrixGroup(42, true, false, settings, false, false);
    EXPECT_EQ(rsp().modelViewGroupStackSize, 2);
    EXPECT_EQ(rsp().modelViewGroupStack[1].id, 42u);
    EXPECT_EQ(rsp().modelViewGroupStack[1].vertexMode, 3);
    EXPECT_TRUE(rsp().modelViewGroupChanged);
    // From one level, 255 pushes fill the stack to 256 and the other 45 replace the top in turn,
    // which leaves the last id, 299.
    for (int i = 0; i < 300; i++) rsp().setMatrixGroup(uint32_t(i), true, true, settings, false, false);
    EXPECT_EQ(rsp().projectionGroupStackSize, 256);
    EXPECT_EQ(rsp().projectionGroupStack[255].id, 299u); // a full stack's top is overwritten
    rsp().popMatrixGroup(255, true);
    rsp().popMatrixGroup(1, true);
    EXPECT_EQ(rsp().projectionGroupStackSize, 1);

    // Two transforms drew from the matrix at 0x2040; only the editable tag takes the settings.
    Lumara::Workload& w = workload();
    MatrixGroup editable = MatrixGroup::automatic();
    editable.id = 11;
    editable.editable = 1;
    MatrixGroup fixed = MatrixGroup::automatic();
    fixed.id = 12;
    // The address map leads from a physical matrix address to transform indices, and
    // worldTransformGroups from a transform to its tag. Transforms 1 and 2 share 0x2040, while
    // transform 0 is at another address and must stay untouched.
    w.transformGroups = {fixed, editable, fixed};
    w.worldTransformGroups = {0, 1, 2};
    w.addressMap.insert({0x2040, 1});
    w.addressMap.insert({0x2040, 2});
    w.addressMap.insert({0x3000, 0});
    rsp().setSegment(6, 0x2000);
    const RSP::GroupSettings edit{0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 1, 1, 0};
    // With the last two flags set, the first argument is a segmented matrix address and not an id:
    // segment 6 turns it into 0x2040. The matching tag takes the settings but keeps its id 11, and
    // its editable field becomes 0.
    rsp().setMatrixGroup(0x06000040, false, false, edit, true, true);
    EXPECT_EQ(w.transformGroups[1].id, 11u);
    EXPECT_EQ(w.transformGroups[1].translationMode, 0);
    EXPECT_EQ(w.transformGroups[1].vertexMode, 2);
    EXPECT_EQ(w.transformGroups[1].editable, 0);
    EXPECT_EQ(w.transformGroups[2].translationMode, 2);
    EXPECT_EQ(w.transformGroups[0].translationMode, 2);
    EXPECT_EQ(rsp().modelViewGroupStack[1].id, 42u); // the stacks stay as they were
}

} // namespace rsp_test
