// "press", "pressat" and "pressif": scripted presses queued for the first port's reads.
#include "diag/ctl_console.h"
#include "diag/ctl_guest_words.h"
#include "host/buttons.h"
#include "host/console_count.h"

#include <string>

namespace zanth::ctl {

// Builds one press from an optional start condition, a read number for "pressat" or a memory
// threshold for "pressif", followed by the shared BUTTONS, HOLD and GAP. A bad argument returns
// before anything is queued. The finished press joins the end of the queue under lock_, and
// press_poll plays it and sends the "ok" reply later.
void Console::word_press(std::string_view word, Arguments& args) {
    PressRequest press;
    if (word == "pressat") {
        const std::optional<std::uint64_t> start = parse_unsigned(args.next());
        if (!start) return reply("err press usage: press BUTTONS [HOLD [GAP]]");
        press.start_read = *start;
    } else if (word == "pressif") {
        const std::string_view address_text = args.next();
        const AddressRead read = read_address(address_text, false, symbol_lookup(), press.address);
        if (read == AddressRead::unknown_name)
            return reply("err pressif unknown name " + std::string(address_text));
        const std::optional<std::uint64_t> threshold = parse_unsigned(args.next());
        // Address 0 fails this check, so it stays free to mean "no condition" in press_poll.
        if (read != AddressRead::ok || !rdram_word_address(press.address) || !threshold ||
            *threshold > UINT32_MAX) {
            return reply("err pressif usage: pressif ADDR GE BUTTONS [HOLD [GAP]]");
        }
        press.threshold = static_cast<std::uint32_t>(*threshold);
    }
    const std::string_view buttons = args.next();
    const std::string_view hold_text = args.next();
    const std::string_view gap_text = args.next();
    const std::optional<std::int64_t> hold = hold_text.empty() ? press.hold : leading_count(hold_text);
    const std::optional<std::int64_t> gap = gap_text.empty() ? press.gap : leading_count(gap_text);
    // Each half is limited so that hold + gap fits an int: 2 * 1073741823 is 2147483646. A gap of
    // 0 is allowed, a hold of 0 is not.
    if (buttons.empty() || !hold || !gap || *hold <= 0 || *gap < 0 || *hold > INT32_MAX / 2 ||
        *gap > INT32_MAX / 2) {
        return reply("err press usage: press BUTTONS [HOLD [GAP]]");
    }
    press.hold = static_cast<int>(*hold);
    press.gap = static_cast<int>(*gap);
    // The call can also fill in the stick values, which it takes by reference.
    press.buttons = static_cast<std::uint16_t>(parse_buttons(buttons, press.stick_x, press.stick_y));
    press.label = buttons;
    std::lock_guard lock(lock_);
    presses_.push_back(std::move(press));
}

} // namespace zanth::ctl
