/*
 * Fills a table, indexed by opcode number, with what the optimiser needs to know of an
 * instruction: whether it is accepted, where its ID and label operands sit and whether it yields a
 * result. The result flags come from the SPIR-V header's own helper and the rest from the passes
 * below, which write separate fields. The define has to precede the include, since the header
 * offers that helper only when it is set. Opcodes past the table's end get a default entry or go
 * back to the helper.
 */
#define SPV_ENABLE_UTILITY_CODE
#include "lumara/shaders/spirv_grammar.h"

#include <array>

namespace Lumara {

namespace {

using spv::Op;

constexpr uint32_t code(Op op) {
    return uint32_t(op);
}

using OpcodeTable = std::array<SpirvOpcodeInfo, spirvTableOpcodes>;

// The subset of SPIR-V that the system's specialisable modules use.
constexpr void acceptSubset(OpcodeTable& table) {
    // Both ends are included, and so is every opcode numbered between them, so a range depends on
    // the standard's numbering and not on the names given here.
    const auto accept = [&](Op first, Op last) {
        for (uint32_t op = code(first); op <= code(last); ++op) table[op].accepted = true;
    };
    for (Op op : {Op::OpUndef,
                  Op::OpSource,
                  Op::OpName,
                  Op::OpMemberName,
                  Op::OpExtension,
                  Op::OpExtInstImport,
                  Op::OpExtInst,
                  Op::OpMemoryModel,
                  Op::OpEntryPoint,
                  Op::OpExecutionMode,
                  Op::OpCapability,
                  Op::OpTypePointer,
                  Op::OpTypeFunction,
                  Op::OpConstantTrue,
                  Op::OpConstantFalse,
                  Op::OpConstant,
                  Op::OpConstantComposite,
                  Op::OpConstantNull,
                  Op::OpSpecConstant,
                  Op::OpFunction,
                  Op::OpFunctionParameter,
                  Op::OpFunctionEnd,
                  Op::OpFunctionCall,
                  Op::OpVariable,
                  Op::OpLoad,
                  Op::OpStore,
                  Op::OpAccessChain,
                  Op::OpDecorate,
                  Op::OpMemberDecorate,
                  Op::OpImageQuerySizeLod,
                  Op::OpImageQueryLevels,
                  Op::OpBitcast,
                  Op::OpAny,
                  Op::OpAll,
                  Op::OpDPdx,
                  Op::OpDPdy,
                  Op::OpFwidth,
                  Op::OpCopyLogical})
        table[code(op)].accepted = true;
    accept(Op::OpTypeVoid, Op::OpTypeStruct);
    accept(Op::OpVectorShuffle, Op::OpTranspose);
    accept(Op::OpSampledImage, Op::OpImage);
    accept(Op::OpConvertFToU, Op::OpConvertUToF);
    accept(Op::OpSNegate, Op::OpSMulExtended);
    accept(Op::OpLogicalEqual, Op::OpFUnordGreaterThanEqual);
    accept(Op::OpShiftRightLogical, Op::OpBitCount);
    // Besides OpPhi this takes in the merges, OpLabel and the block terminators up to
    // OpUnreachable.
    accept(Op::OpPhi, Op::OpUnreachable);
}

// A layout reads {first, count, stride, literal, literalString}. Result types and result IDs are
// not described, only operands: for OpIAdd, {3, 2, 1} passes over the first word, the type and the
// result and visits words 3 and 4. An opcode without a layout reports no ID operands.
constexpr void layIdOperands(OpcodeTable& table) {
    const auto lay = [&](std::initializer_list<Op> ops, SpirvOperandLayout layout) {
        for (Op op : ops) table[code(op)].ids = layout;
    };
    const auto layRange = [&](Op first, Op last, SpirvOperandLayout layout) {
        for (uint32_t op = code(first); op <= code(last); ++op) table[op].ids = layout;
    };
    constexpr uint8_t all = SpirvOperandLayout::all;
    lay({Op::OpTypeStruct, Op::OpTypeFunction}, {2, all, 1});
    // Word 3 is the instruction set's ID and word 4 a literal, the instruction's number in that
    // set, which is skipped; arguments follow from word 5.
    lay({Op::OpExtInst}, {3, all, 1, 1, false});
    // The name lies between the function ID and the interface IDs and varies in length, so it is
    // skipped as a string.
    lay({Op::OpEntryPoint}, {2, all, 1, 1, true});
    lay({Op::OpExecutionMode, Op::OpDecorate, Op::OpMemberDecorate, Op::OpBranchConditional, Op::OpSwitch,
         Op::OpReturnValue},
        {1, 1, 1});
    lay({Op::OpTypeVector, Op::OpTypeImage, Op::OpTypeSampledImage, Op::OpTypeRuntimeArray}, {2, 1, 1});
    lay({Op::OpTypeArray}, {2, 2, 1});
    lay({Op::OpTypePointer,      Op::OpLoad,       Op::OpCompositeExtract,
         Op::OpCopyObject,       Op::OpTranspose,  Op::OpImage,
         Op::OpImageQueryLevels, Op::OpBitcast,    Op::OpSNegate,
         Op::OpFNegate,          Op::OpAny,        Op::OpAll,
         Op::OpLogicalNot,       Op::OpNot,        Op::OpBitReverse,
         Op::OpBitCount,         Op::OpDPdx,       Op::OpDPdy,
         Op::OpFwidth,           Op::OpCopyLogical},
        {3, 1, 1});
    layRange(Op::OpConvertFToU, Op::OpConvertUToF, {3, 1, 1});
    lay({Op::OpConstantComposite, Op::OpFunctionCall, Op::OpAccessChain, Op::OpCompositeConstruct},
        {3, all, 1});
    lay({Op::OpFunction, Op::OpVariable}, {4, 1, 1});
    lay({Op::OpStore}, {1, 2, 1});
    lay({Op::OpVectorShuffle, Op::OpCompositeInsert, Op::OpSampledImage, Op::OpImageQuerySizeLod}, {3, 2, 1});
    layRange(Op::OpIAdd, Op::OpSMulExtended, {3, 2, 1});
    layRange(Op::OpLogicalEqual, Op::OpLogicalAnd, {3, 2, 1});
    layRange(Op::OpIEqual, Op::OpFUnordGreaterThanEqual, {3, 2, 1});
    layRange(Op::OpShiftRightLogical, Op::OpBitwiseAnd, {3, 2, 1});
    // The literal at position 2, word 5, is the optional image operands mask; the IDs it calls for
    // follow it.
    lay({Op::OpImageSampleImplicitLod, Op::OpImageSampleExplicitLod, Op::OpImageSampleProjImplicitLod,
         Op::OpImageSampleProjExplicitLod, Op::OpImageFetch, Op::OpImageRead},
        {3, all, 1, 2, false});
    lay({Op::OpImageSampleDrefImplicitLod, Op::OpImageSampleDrefExplicitLod,
         Op::OpImageSampleProjDrefImplicitLod, Op::OpImageSampleProjDrefExplicitLod, Op::OpImageGather,
         Op::OpImageDrefGather},
        {3, all, 1, 3, false});
    lay({Op::OpImageWrite}, {1, all, 1, 3, false});
    lay({Op::OpSelect, Op::OpBitFieldSExtract, Op::OpBitFieldUExtract}, {3, 3, 1});
    lay({Op::OpBitFieldInsert}, {3, 4, 1});
    // The stride of 2 visits the values at words 3, 5, 7 and passes over the parent labels between
    // them.
    lay({Op::OpPhi}, {3, all, 2});
}

constexpr void layLabelOperands(OpcodeTable& table) {
    table[code(Op::OpLoopMerge)].labels = {1, 2, 1};
    table[code(Op::OpSelectionMerge)].labels = {1, 1, 1};
    table[code(Op::OpBranch)].labels = {1, 1, 1};
    table[code(Op::OpBranchConditional)].labels = {2, 2, 1};
    // Word 2 is the default label; literal and label pairs follow, so the stride lands on words 4,
    // 6 and so on, given case literals of one word.
    table[code(Op::OpSwitch)].labels = {2, SpirvOperandLayout::all, 2};
}

OpcodeTable buildTable() {
    OpcodeTable table{};
    for (uint32_t op = 0; op < spirvTableOpcodes; ++op)
        spv::HasResultAndType(Op(op), &table[op].hasResult, &table[op].hasResultType);
    acceptSubset(table);
    layIdOperands(table);
    layLabelOperands(table);
    return table;
}

} // namespace

namespace detail {
// Built during static initialisation, so another file's static initialiser cannot count on finding
// it filled.
const std::array<SpirvOpcodeInfo, spirvTableOpcodes> spirvOpcodeTable = buildTable();
const SpirvOpcodeInfo spirvOutsideTable{};
} // namespace detail

// Where spirvOpcodeInfo gives cleared flags for an opcode beyond the table, this asks the header's
// helper and so still tells whether there is a result.
void spirvHasResultAndType(uint32_t opcode, bool& hasResult, bool& hasResultType) {
    if (opcode < spirvTableOpcodes) {
        hasResult = detail::spirvOpcodeTable[opcode].hasResult;
        hasResultType = detail::spirvOpcodeTable[opcode].hasResultType;
        return;
    }
    spv::HasResultAndType(Op(opcode), &hasResult, &hasResultType);
}

} // namespace Lumara
