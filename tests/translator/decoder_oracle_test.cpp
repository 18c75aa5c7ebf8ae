// Compares the decoder with GNU objdump (-m mips:4300) over a generated blob of instruction words that
// covers every opcode and sub-opcode with random fields: mnemonic, operands and branch targets.
#include "translator/decoder_options.h"
#include "translator/instruction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace decoder_oracle_test {

using N64Vexil::InstrId;
using N64Vexil::Instruction;
using N64Vexil::Operand;
using N64Vexil::OperandType;

// Parses an objdump listing into a map from address to mnemonic and operands, decodes the same
// words from the binary blob, and compares both sides as one line of text per word. Numbers become
// decimal on both sides, and objdump's extra pseudo forms are rewritten to our base instructions
// before the comparison. Encodings that only one side is known to accept are skipped, as are those
// both refuse. Listing and blob must come from the same words at the same base address, since the
// address is the key that pairs them.
struct Listed {
    std::string mnemonic;
    std::vector<std::string> operands;
};

// Indexed by register number. Register 30 is s8, the name normalize_token also gives to a plain
// fp.
const char* const abi_names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};

// objdump prints numbers in hex or decimal depending on the operand; both sides are compared as decimal.
std::string normalize_number(const std::string& text) {
    // The sign comes off first so that the 0x prefix is found at the start of the digits: "-0x18"
    // becomes "-24", and "0x10" becomes "16". Text without digits makes stoull throw.
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    int64_t value = 0;
    if (digits.rfind("0x", 0) == 0) {
        value = static_cast<int64_t>(std::stoull(digits.substr(2), nullptr, 16));
    } else {
        value = static_cast<int64_t>(std::stoull(digits, nullptr, 10));
    }
    return std::to_string(negative ? -value : value);
}

// The first character decides. Register names start with a letter or a dollar sign, so "a0" and
// "$f4" are left alone. The cast is needed because isdigit is undefined for negative char values.
bool looks_numeric(const std::string& text) {
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
}

std::string normalize_token(const std::string& token) {
    auto open = token.find('(');
    // A memory operand such as "0x10(sp)" has only its offset normalised, giving "16(sp)". Testing
    // for npos first also keeps back() from being called on an empty token.
    if (open != std::string::npos && token.back() == ')') {
        return normalize_number(token.substr(0, open)) + token.substr(open);
    }
    if (looks_numeric(token)) return normalize_number(token);
    if (token == "fp") return "s8";
    return token;
}

std::string our_token(const Operand& op) {
    switch (op.type) {
    case OperandType::gpr:
        return abi_names[op.value];
    case OperandType::fpr:
        return "$f" + std::to_string(op.value);
    case OperandType::cop0_register:
    case OperandType::cop2_register:
        return "$" + std::to_string(op.value);
    case OperandType::cop1_control:
        // Control registers 31 and 0 are the ones compared by name; the others are compared by
        // number.
        if (op.value == 31) return "c1_fcsr";
        if (op.value == 0) return "c1_fir";
        return "$" + std::to_string(op.value);
    case OperandType::immediate:
    case OperandType::code:
        return std::to_string(op.value);
    case OperandType::target:
        // The cast keeps addresses unsigned: 0x80001010 becomes 2147487760, the same text
        // normalize_number makes of the hex form.
        return std::to_string(static_cast<uint32_t>(op.value));
    case OperandType::memory:
        return std::to_string(op.value) + "(" + abi_names[op.base] + ")";
    }
    return "?";
}

// A file that cannot be opened gives an empty map, which the size check in the test then rejects.
// The flag is set when the listing holds the marker line written in place of objdump's output.
std::map<uint32_t, Listed> read_listing(const std::string& path, bool& objdump_missing) {
    std::map<uint32_t, Listed> listing;
    std::ifstream in(path);
    std::string line;
    objdump_missing = false;
    while (std::getline(in, line)) {
        if (line == "objdump missing") objdump_missing = true;
        // "80001000:\t27bdffe8 \taddiu\tsp,sp,-24"
        auto colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        std::string address = line.substr(0, colon);
        // When the address part is all blanks, find_first_not_of returns npos and the whole string
        // is erased; the empty check on the next line then drops the line.
        address.erase(0, address.find_first_not_of(' '));
        // Headings can also contain a colon and a tab; only lower-case hex counts as an address.
        if (address.empty() || address.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        std::vector<std::string> fields;
        std::stringstream rest(line.substr(colon + 2));
        std::string field;
        while (std::getline(rest, field, '\t')) fields.push_back(field);
        // The fields are the raw word, the mnemonic and the operands. Two are enough, because
        // instructions such as nop have no operands.
        if (fields.size() < 2) continue;
        Listed entry;
        entry.mnemonic = fields[1];
        if (fields.size() > 2) {
            std::stringstream ops(fields[2]);
            std::string op;
            while (std::getline(ops, op, ',')) {
                if (op.find(' ') != std::string::npos) op = op.substr(0, op.find(' ')); // "<sym>" suffixes
                entry.operands.push_back(normalize_token(op));
            }
        }
        listing[static_cast<uint32_t>(std::stoul(address, nullptr, 16))] = entry;
    }
    return listing;
}

// The reviewed differences between objdump's spelling and ours. objdump shows some extra pseudo forms
// (ours decodes their base instruction), decodes what the VR4300 lacks (jalx, wait, the COP2 branches
// and doubleword moves, the generic coprocessor operations "c0" to "c3") and refuses the MIPS IV instructions
// that the VR4300 tables still number (movz, movn, pref).
Listed to_our_spelling(Listed theirs, const Instruction& ours) {
    const std::string zero = "zero";
    auto& ops = theirs.operands;
    const std::string& m = theirs.mnemonic;
    if ((m == "neg" || m == "dneg" || m == "dnegu") && ops.size() == 2) {
        theirs.mnemonic = m == "neg" ? "sub" : m == "dneg" ? "dsub" : "dsubu";
        // The pseudo form leaves out the zero source, which goes back in after the destination:
        // "neg v0,a1" becomes "sub v0 zero a1".
        ops.insert(ops.begin() + 1, zero);
    } else if (m == "li" && ops.size() == 2) {
        // More than one base instruction can be shown as li, so the name is taken from our side
        // and only the operands are really compared.
        theirs.mnemonic = std::string(ours.mnemonic());
        ops.insert(ops.begin() + 1, zero);
    } else if ((m == "beqzl" || m == "bnezl") && ops.size() == 2) {
        theirs.mnemonic = m == "beqzl" ? "beql" : "bnel";
        ops.insert(ops.begin() + 1, zero);
    } else if (m == "b" && ours.id() == InstrId::bgez) {
        // An unconditional b can also be encoded as bgez on register 0. Only then is it rewritten;
        // a b that we decode as b too passes through unchanged.
        theirs.mnemonic = "bgez";
        ops.insert(ops.begin(), zero);
    } else if ((m == "ssnop" || m == "ehb") && ops.empty()) {
        theirs.mnemonic = "sll";
        ops = {zero, zero, m == "ssnop" ? "1" : "3"};
    }
    return theirs;
}

const std::set<std::string> objdump_only{"jalx", "c0",   "c1",    "c2",    "c3",    "wait",
                                         "bc2f", "bc2t", "bc2fl", "bc2tl", "dmfc2", "dmtc2"};

// The reverse of objdump_only: ids that we decode where objdump prints an invalid word.
bool refused_by_objdump_only(const Instruction& ours) {
    return ours.id() == InstrId::movz || ours.id() == InstrId::movn || ours.id() == InstrId::pref;
}

TEST(DecoderOracle, AgreesWithObjdumpOnEveryEncoding) {
    bool objdump_missing = false;
    auto listing = read_listing(ZANTH_DECODER_LISTING, objdump_missing);
    if (objdump_missing) GTEST_SKIP() << "mips-linux-gnu-objdump is not installed";
    std::ifstream blob(ZANTH_DECODER_BLOB, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(blob)),
                                     std::istreambuf_iterator<char>());
    // Without this, a missing or empty blob would leave the loop with nothing to compare.
    ASSERT_GT(bytes.size(), 4000u);
    // Each word needs its own listing line, so a listing that leaves some out fails here at once.
    ASSERT_EQ(listing.size(), bytes.size() / 4);

    // objdump shows every pseudo form of ours but "not".
    N64Vexil::set_pseudo_forms(N64Vexil::all_pseudo_forms & ~N64Vexil::pseudo_not);
    int mismatches = 0;
    std::set<std::string> seen;
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        // The blob is big-endian: bytes 27 BD FF E8 make 0x27BDFFE8. Widening to uint32_t before
        // the shift keeps a high first byte out of the sign bit of int.
        uint32_t word = (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
                        (uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
        uint32_t vram = static_cast<uint32_t>(ZANTH_DECODER_VMA + offset);
        Instruction ours(word, vram);
        auto it = listing.find(vram);
        ASSERT_NE(it, listing.end()) << std::hex << vram;
        Listed theirs = to_our_spelling(it->second, ours);

        std::string text = theirs.mnemonic;
        for (const auto& op : theirs.operands) text += " " + op;
        std::string mine = ours.is_valid() ? std::string(ours.mnemonic()) : ".word";
        if (ours.is_valid()) {
            for (const Operand& op : ours.operands()) mine += " " + our_token(op);
        } else {
            mine += " " + std::to_string(word);
        }
        bool objdump_invalid = theirs.mnemonic == ".word" || theirs.mnemonic == "(bad)";
        // These skips cover agreed differences only. If one side alone refuses a word and it is
        // not on the matching list, it goes on to the comparison and fails there.
        if (!ours.is_valid() && objdump_only.count(theirs.mnemonic) != 0) continue;
        if (objdump_invalid && !ours.is_valid()) continue;
        if (objdump_invalid && refused_by_objdump_only(ours)) continue;
        // Recorded after the skips, so the final count covers only mnemonics that were really
        // compared.
        seen.insert(mine.substr(0, mine.find(' ')));
        if (text != mine) {
            ADD_FAILURE() << std::hex << "word 0x" << word << " at 0x" << vram << ": objdump '" << text
                          << "' ours '" << mine << "' (" << it->second.mnemonic << ")";
            // Stops at the 81st mismatch, so one systematic error does not flood the log.
            if (++mismatches > 80) break;
        }
    }
    // Every valid id of the VR4300 but the SN divides and the MIPS IV forms objdump refuses shows up.
    EXPECT_GE(seen.size(), 200u);
}

} // namespace decoder_oracle_test
