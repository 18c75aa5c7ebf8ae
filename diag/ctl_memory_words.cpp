// "peek", "poke", "watch" and "ramsave": the game's memory, read and written while it runs.
#include "diag/ctl_console.h"
#include "diag/ctl_guest_words.h"
#include "diag/ctl_reply.h"
#include "host/console_count.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zanth::ctl {

namespace {
// Resolves an address or name, checks that it is an aligned RDRAM word, and then acts on guest
// memory. "peek", "poke" and "ramsave" do their work and answer within the command. "watch" only
// stores a request under lock_, which watch_poll compares on later controller reads. The memory
// pointer can still be null early in the run, so handlers that touch memory test it first.
constexpr std::int64_t max_peek_words = 256;
} // namespace

void Console::word_peek_poke(std::string_view word, Arguments& args) {
    const std::string name(word);
    const std::string_view address_text = args.next();
    std::uint32_t address = 0;
    const AddressRead read = read_address(address_text, true, symbol_lookup(), address);
    if (read == AddressRead::unknown_name)
        return reply("err " + name + " unknown name " + std::string(address_text));
    std::uint8_t* memory = rdram();
    // Covers the alignment and range that load_word and store_word rely on.
    if (address_text.empty() || read != AddressRead::ok || memory == nullptr || !rdram_word_address(address))
        return reply("err " + name + " bad address or no RDRAM yet");

    const std::string_view number = args.next();
    if (word == "poke") {
        // "poke ADDR" without a value writes 0. A value above 32 bits is refused, not cut down.
        const std::optional<std::uint64_t> value = number.empty() ? 0 : parse_unsigned(number);
        if (!value || *value > UINT32_MAX) return bad_number(word, number);
        store_word(memory, address, static_cast<std::uint32_t>(*value));
        return reply("ok poke " + std::string(address_text));
    }
    const std::optional<std::int64_t> count = number.empty() ? 1 : leading_count(number);
    if (!count) return bad_number(word, number);
    // At least 1, since the address was checked to lie below rdram_end.
    const std::uint32_t words_left = (rdram_end - address) / 4;
    // Limited by the request, by 256 words and by the end of RDRAM: "peek 0x807FFFF8 10" returns
    // the 2 words that are left.
    const auto words = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::clamp<std::int64_t>(*count, 1, max_peek_words), words_left));
    std::vector<std::uint32_t> values(words);
    load_words(memory, address, values.data(), values.size());
    std::string text = "ok peek " + std::string(address_text);
    for (std::uint32_t value : values) text += format(" %08X", value);
    reply(text);
}

void Console::word_watch(std::string_view, Arguments& args) {
    const std::string_view address_text = args.next();
    const std::string_view value_text = args.next();
    WatchRequest watch;
    const AddressRead read = read_address(address_text, false, symbol_lookup(), watch.address);
    if (read == AddressRead::unknown_name)
        return reply("err watch unknown name " + std::string(address_text));
    const std::optional<std::uint64_t> value = parse_unsigned(value_text);
    // Unlike "poke", a watch needs its value spelled out. RDRAM need not exist yet, because
    // watch_poll waits for it.
    if (read != AddressRead::ok || !rdram_word_address(watch.address) || !value || *value > UINT32_MAX)
        return reply("err watch usage: watch ADDR VALUE (aligned RDRAM address or @Name)");
    watch.armed = true;
    watch.value = static_cast<std::uint32_t>(*value);
    watch.label = std::string(address_text) + "=" + std::string(value_text);
    std::lock_guard lock(lock_);
    // Built in full before the lock is taken, then swapped in whole; it replaces an earlier watch,
    // fired or not.
    watch_ = std::move(watch);
}

void Console::word_ramsave(std::string_view, Arguments& args) {
    const std::string path(args.rest());
    const std::uint8_t* memory = rdram();
    if (path.empty() || memory == nullptr) return reply("err ramsave usage: ramsave PATH (after boot)");
    // The image goes through a temporary file renamed over the path, so that a failed write leaves no
    // half image behind.
    std::vector<std::uint32_t> image(rdram_size / 4);
    // The game runs on during the copy, so the image can mix words from different moments. Words
    // are saved in the host's byte order.
    load_words(memory, rdram_start, image.data(), image.size());
    bool written = false;
    try {
        written = platform::replace_file(platform::path_from_utf8(path),
                                         {reinterpret_cast<const char*>(image.data()), rdram_size});
    } catch (const std::system_error&) {
        // A path that can't be converted ends in the same reply as a failed write.
        written = false;
    }
    if (!written) return reply("err ramsave cannot open " + path);
    // The frame number is read after the file is written, so it can be later than the moment of
    // the copy.
    reply(format("ok ramsave frame=%llu path=%s",
                 static_cast<unsigned long long>(environment_.stats->game_frames.load()), path.c_str()));
}

} // namespace zanth::ctl
