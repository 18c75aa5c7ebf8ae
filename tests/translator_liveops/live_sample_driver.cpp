/*
 * Runs a compiled MIPS sample through the live generator and collects what it prints. The calls
 * must come in the order prepare, translate, run: the first flattens the ELF file into an image
 * and a relocatable module and reads that back through the symbol file format, the second turns
 * the module into host code, and the third loads the image into guest memory and calls __start.
 * The runtime functions given to the generator find the current run through the thread-local
 * `active`. Both an exit and an error leave the translated code by a jump back into run.
 */
#include "live_sample_driver.h"

#include "mips_elf.h"
#include "platform/virtual_memory.h"
#include "runtime/guest_memory.h"
#include "runtime/status_register.h"
#include "translator/decoder_options.h"
#include "translator/live/fpu_rounding_mode.h"
#include "translator/live/translate_function_live.h"
#include "translator/mod_symbols.h"

#include <fmt/format.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace live_test {

namespace {

// The stack of every sample starts at 0x7FFF0000 and grows down into this last megabyte of the guest
// address space.
constexpr uint32_t stack_pointer = 0x7FFF0000;
// The initial stack pointer leaves 0xF0000 bytes below it for the stack and 0x10000 bytes above
// it, all inside this area.
constexpr uint32_t stack_area = 0x7FF00000;
constexpr uint32_t stack_area_size = 0x00100000;

// What the driver's runtime functions need while a program runs. Set for the length of one run on the
// thread that runs it.
struct ActiveRun {
    // Borrowed from the LiveSample being run, which outlives the run.
    const SampleLinkage* linkage = nullptr;
    std::map<uint32_t, vexil_host_function_t> functions; // by guest address
    SampleRun result;
    std::jmp_buf stop;
};
// Null outside the window that run opens around the start routine. The functions below use it
// unchecked, so translated code may be called in that window alone.
thread_local ActiveRun* active = nullptr;

// Ends the run with an error. No object with a destructor may live in the frames this jumps over.
[[noreturn]] void stop_with(const char* text) {
    // Copies the text before the jump, because callers pass buffers from stack frames that the
    // jump abandons. Those buffers are plain char arrays for the same reason: a std::string there
    // would never be destroyed.
    active->result.error.assign(text);
    std::longjmp(active->stop, 1);
}

// Follows the Linux MIPS convention: the number is in r2 and the arguments start at r4. The
// numbers from 4000 are the o32 ABI's and those from 6000 the n32 ABI's, so both kinds of sample
// are served. The file descriptor is not looked at, so all writes join one output.
void system_call(uint8_t* rdram, vexil_context* ctx, uint32_t instruction_address) {
    const auto number = static_cast<uint32_t>(ctx->r2);
    if (number == 4004 || number == 6001) { // write(fd, buffer, length)
        const auto buffer = static_cast<uint32_t>(ctx->r5);
        const auto length = static_cast<uint32_t>(ctx->r6);
        for (uint32_t i = 0; i < length; ++i)
            active->result.output.push_back(static_cast<char>(vexil::guest::read_u8(rdram, buffer + i)));
        // Reports a complete write: r2 carries the result, and zero in r7 tells the program's C
        // side that the call succeeded.
        ctx->r2 = length;
        ctx->r7 = 0;
        return;
    }
    if (number == 4001 || number == 6058) { // exit(status)
        // An exit leaves `error` empty, which is how the caller tells it from a stop.
        active->result.status = static_cast<int>(static_cast<uint32_t>(ctx->r4));
        std::longjmp(active->stop, 1);
    }
    char text[96];
    std::snprintf(text, sizeof text, "unknown system call %u at 0x%08X", number, instruction_address);
    stop_with(text);
}

// Resolves calls whose target is known by address. Addresses arrive signed, so 0x80000400 comes in
// negative and is cast back to match the unsigned keys. An unknown address ends the run instead of
// returning null.
vexil_host_function_t find_function(int32_t address) {
    const auto found = active->functions.find(static_cast<uint32_t>(address));
    if (found != active->functions.end()) return found->second;
    char text[64];
    std::snprintf(text, sizeof text, "no function at 0x%08X", static_cast<uint32_t>(address));
    stop_with(text);
}

void bad_switch(const char* function, uint32_t address, uint32_t table) {
    char text[160];
    std::snprintf(text, sizeof text, "switch out of range in %s at 0x%08X (table 0x%08X)", function, address,
                  table);
    stop_with(text);
}

void break_trap(uint32_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "break at 0x%08X", address);
    stop_with(text);
}

void paused(uint8_t*) {
    stop_with("pause_self");
}

void event(uint8_t*, vexil_context* ctx, uint32_t index) {
    const std::vector<std::string>& events = active->linkage->events;
    const uint32_t k = index - active->linkage->base_event_index;
    // With a base of 5, index 5 is event 0. Index 4 would wrap to 0xFFFFFFFF in the subtraction,
    // so the base is compared as well as the list's size.
    if (index < active->linkage->base_event_index || k >= events.size())
        stop_with("an event the module does not have");
    active->result.output += fmt::format("{} {:08x}\n", events[k], static_cast<uint32_t>(ctx->r4));
}

void hook(uint8_t*, vexil_context*, uint64_t slot) {
    active->result.output += fmt::format("hook {:08x}\n", slot);
}

// The index found here also selects the function's hooks in the parameters and its entry in the
// finished code, since all of them follow the context's order.
std::optional<std::size_t> function_index(const N64Vexil::Context& context, const std::string& name) {
    for (std::size_t i = 0; i < context.functions.size(); ++i)
        if (context.functions[i].name == name) return i;
    return std::nullopt;
}

} // namespace

// Returns false with `error` set on failure. Call it once on a fresh object, because data_words_
// is added to and not cleared.
bool LiveSample::prepare(const std::filesystem::path& elf_path, bool n32, const SampleLinkage& linkage,
                         std::string& error) {
    n32_ = n32;
    linkage_ = linkage;
    const std::optional<MipsElf> elf = read_mips_elf(elf_path, error);
    if (!elf) return false;

    // One flat image of the loaded sections from the lowest address; zero-filled data after it.
    uint32_t begin = UINT32_MAX, end = 0, zero_end = 0;
    // Say code fills 0x400000 to 0x401000, data 0x410000 to 0x410200 and zero-filled data the next
    // 0x100 bytes. Then begin is 0x400000, end is 0x410200 and zero_end is 0x410300, which gives
    // an image of 0x10200 bytes and a zero-filled size of 0x100.
    for (const ElfSection& section : elf->sections) {
        if (!section.loadable() || section.size == 0) continue;
        begin = std::min(begin, section.address);
        if (section.zero_filled())
            zero_end = std::max(zero_end, section.address + section.size);
        else
            end = std::max(end, section.address + section.size);
    }
    // Also catches a file with no loadable section, where begin is still UINT32_MAX and end still
    // 0.
    if (begin >= end) {
        error = "the program has no loaded bytes";
        return false;
    }
    link_address_ = begin;
    // Starting from zeros fills the gaps between sections, so an image offset is simply an address
    // minus begin.
    image_.assign(end - begin, 0);
    for (const ElfSection& section : elf->sections) {
        if (!section.loadable() || section.zero_filled()) continue;
        std::copy_n(elf->bytes.begin() + section.offset, section.size,
                    image_.begin() + (section.address - begin));
    }
    // The comparison keeps the unsigned subtraction from wrapping when there is no zero-filled
    // data or it ends below the loaded bytes.
    zero_filled_size_ = zero_end > end ? zero_end - end : 0;

    N64Vexil::Context module;
    module.rom = image_;
    N64Vexil::Section section;
    section.ram_addr = begin;
    section.size = static_cast<uint32_t>(image_.size());
    section.bss_size = zero_filled_size_;
    section.relocatable = true;
    std::vector<uint32_t> event_addresses;
    for (const std::string& name : linkage.events) {
        // Type 2 is the ELF symbol type for functions.
        const auto symbol = std::find_if(elf->symbols.begin(), elf->symbols.end(),
                                         [&](const ElfSymbol& s) { return s.name == name && s.type == 2; });
        if (symbol == elf->symbols.end()) {
            error = "no function " + name + " to make an event of";
            return false;
        }
        // Must stay in step with add_event: the position in this list becomes the event index in
        // the relocations below.
        event_addresses.push_back(symbol->value);
        module.add_event(name);
    }
    for (const ElfRelocation& relocation : elf->relocations) {
        N64Vexil::Relocation reloc{
            relocation.address, relocation.target - begin, 0, 0, relocation.type, false};
        // Just a jump-type relocation to an event's function becomes an event. Other references to
        // the same address, such as a pointer in data, keep the ordinary relocation, whose target
        // is an offset from the section's start.
        const auto event = std::find(event_addresses.begin(), event_addresses.end(), relocation.target);
        if (relocation.type == N64Vexil::reloc_mips_26 && event != event_addresses.end()) {
            reloc = {relocation.address,
                     0,
                     static_cast<uint32_t>(event - event_addresses.begin()),
                     N64Vexil::section_event,
                     relocation.type,
                     true};
        }
        // Keeps the link-time address of each word holding an absolute address; run moves these
        // words itself when it loads the image.
        if (relocation.type == N64Vexil::reloc_mips_32) data_words_.push_back(relocation.address);
        section.relocs.push_back(reloc);
    }
    // Stable, so relocations at the same address keep the order they had in the ELF file.
    std::stable_sort(section.relocs.begin(), section.relocs.end(),
                     [](const auto& a, const auto& b) { return a.address < b.address; });
    module.sections.push_back(std::move(section));
    module.section_functions.emplace_back();

    std::vector<ElfSymbol> functions;
    for (const ElfSymbol& symbol : elf->symbols)
        if (symbol.type == 2 && symbol.size > 0) functions.push_back(symbol);
    std::sort(functions.begin(), functions.end(),
              [](const auto& a, const auto& b) { return a.value < b.value; });
    for (const ElfSymbol& symbol : functions) {
        N64Vexil::Function function;
        function.vram = symbol.value;
        function.rom = symbol.value - begin;
        function.name = symbol.name;
        function.words.resize(symbol.size / 4);
        // A plain byte copy: the words keep the image's big-endian byte order and are not swapped
        // for the host.
        std::memcpy(function.words.data(), image_.data() + function.rom, function.words.size() * 4);
        // Every function is exported, so that its name travels through the symbol file.
        module.exported_funcs.push_back(module.functions.size());
        // Taken before the push_back below, so the size is the index this function is about to
        // get.
        module.section_functions[0].push_back(module.functions.size());
        module.functions.push_back(std::move(function));
    }

    // The local module ends here. Translation uses context_, filled from the written file, so the
    // samples also exercise the symbol file in both directions.
    const std::vector<uint8_t> symbol_file = N64Vexil::write_mod_symbol_file(module);
    if (symbol_file.empty()) {
        error = "the module cannot be written as a symbol file";
        return false;
    }
    if (N64Vexil::load_mod_symbol_file(symbol_file, image_, {}, context_) != N64Vexil::ModSymbolsResult::ok) {
        error = "the written symbol file does not read back";
        return false;
    }
    // What the mod system adds to a loaded module's context.
    context_.rom.insert(context_.rom.end(), image_.begin(), image_.end());
    context_.all_reference_sections_relocatable = true;
    context_.skip_addend_check = true;
    return true;
}

// Needs the context_ that prepare filled. A hook naming an unknown function, a function that does
// not translate and a module that does not finish each return false with `error` set.
bool LiveSample::translate(std::string& error) {
    N64Vexil::configure_decoder_for_translation();
    N64Vexil::LiveGeneratorParams params;
    params.base_event_index = linkage_.base_event_index;
    params.cop0_status_write = vexil::cop0_status_write;
    params.cop0_status_read = vexil::cop0_status_read;
    params.switch_error = bad_switch;
    params.do_break = break_trap;
    params.get_function = find_function;
    params.syscall_handler = system_call;
    params.pause_self = paused;
    params.trigger_event = event;
    // Hands over a pointer into this object, so the object has to stay in place while the code is
    // in use.
    params.local_section_addresses = section_addresses_.data();
    params.run_hook = hook;
    // One loop serves both kinds of hook by pairing each parameter map with the linkage's list of
    // names; the names turn into function indices because the generator knows functions by index.
    for (const auto& [hooks, names] : {std::pair{&params.entry_hooks, &linkage_.entry_hooks},
                                       std::pair{&params.return_hooks, &linkage_.return_hooks}}) {
        for (const auto& [name, slot] : *names) {
            const std::optional<std::size_t> index = function_index(context_, name);
            if (!index) {
                error = "no function " + name + " to hook";
                return false;
            }
            (*hooks)[*index] = slot;
        }
    }

    N64Vexil::LiveGenerator generator(context_.functions.size(), params);
    std::ostringstream discarded;
    for (std::size_t i = 0; i < context_.functions.size(); ++i) {
        if (!N64Vexil::translate_function_live(generator, context_, i, discarded,
                                               std::vector<std::vector<uint32_t>>(context_.sections.size()),
                                               true)) {
            error = "function " + context_.functions[i].name + " did not translate";
            generator.finish();
            return false;
        }
    }
    // A module can still be refused here after all its functions translated, so `good` decides the
    // result.
    code_ = generator.finish();
    if (!code_.good) error = "the module did not finish";
    return code_.good;
}

// Reserves new guest memory and a new register context for each call, so one translated sample can
// run repeatedly without seeing an earlier run's state.
SampleRun LiveSample::run() const {
    // Everything the run changes lives on the heap: the jump back from a stop leaves no stale copies.
    const auto run = std::make_unique<ActiveRun>();
    const std::optional<std::size_t> entry = function_index(context_, "__start");
    if (!code_.good || !entry) {
        run->result.error = "no translated module with a start routine";
        return run->result;
    }
    uint8_t* rdram = vexil::reserve_guest_memory();
    if (rdram == nullptr ||
        !zanth::platform::make_read_write(rdram + vexil::guest::offset(stack_area), stack_area_size)) {
        run->result.error = "no guest memory";
        if (rdram != nullptr) vexil::release_guest_memory(rdram);
        return run->result;
    }
    // The image in guest word order, moved to the load address: the words that hold addresses move with it.
    for (std::size_t at = 0; at + 4 <= image_.size(); at += 4) {
        // Builds the value from big-endian bytes, so 3C 1C 00 05 becomes 0x3C1C0005, and lets the
        // guest accessor store it in the layout translated code reads.
        const uint32_t word = (uint32_t{image_[at]} << 24) | (uint32_t{image_[at + 1]} << 16) |
                              (uint32_t{image_[at + 2]} << 8) | image_[at + 3];
        vexil::guest::write_u32(rdram, sample_load_address + at, word);
    }
    // Runs after the copy, since it adjusts words already in place. A word linked at base + 0x40
    // that holds base + 0x120 ends up at the load address + 0x40 and holds the load address +
    // 0x120.
    for (uint32_t address : data_words_) {
        const uint32_t guest = address - link_address_ + sample_load_address;
        vexil::guest::write_u32(rdram, guest,
                                vexil::guest::read_u32(rdram, guest) - link_address_ + sample_load_address);
    }

    run->linkage = &linkage_;
    // Keyed by the moved address, because that is what the guest computes when it calls through a
    // pointer.
    for (std::size_t i = 0; i < context_.functions.size(); ++i)
        run->functions[context_.functions[i].vram - link_address_ + sample_load_address] = code_.functions[i];
    const auto ctx = std::make_unique<vexil_context>();
    ctx->r29 = stack_pointer;
    ctx->f_odd = reinterpret_cast<uint32_t*>(&ctx->f0) + 1;
    // The n32 ABI expects 32 full 64-bit float registers, which the FR bit of the status register
    // selects.
    if (n32_) vexil::cop0_status_write(ctx.get(), vexil::status_fr_bit);

    active = run.get();
    // The first return is 0 and starts the program; a jump back returns 1 and skips to the
    // cleanup. The locals used afterwards are not changed after this point, so their values remain
    // valid.
    if (setjmp(run->stop) == 0) {
        code_.functions[*entry](rdram, ctx.get());
        // A sample is expected to end through the exit system call, so coming back here counts as
        // an error.
        run->result.error = "the start routine returned";
    }
    // Both ways out pass through this cleanup. The rounding mode belongs to the host thread, so a
    // sample that changed it would otherwise affect whatever runs next.
    active = nullptr;
    N64Vexil::set_fpu_rounding_mode(0);
    vexil::release_guest_memory(rdram);
    return run->result;
}

} // namespace live_test
