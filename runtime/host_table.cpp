/*
 * Builds the table through which host functions are called. One list macro is expanded for the
 * names and again for the guards, so an index means the same entry in both. Each entry starts as
 * its own guard; bind_host_function first claims the slot here and then overwrites it with the
 * real function. The table and its flags are plain data without a lock, so binding has to be over
 * before other threads use them.
 */
#include "runtime/host_table.h"

#include "runtime/error_handling.h"

#include <cstdio>
#include <string>

extern "C" const char* const vexil_host_function_names[VEXIL_HOST_FUNCTION_COUNT] = {
#define VEXIL_HOST_NAME_(index, name, type) #name,
    VEXIL_HOST_FUNCTIONS(VEXIL_HOST_NAME_)
#undef VEXIL_HOST_NAME_
};

namespace vexil {

namespace {

[[noreturn]] void report_unbound(std::size_t index) {
    const std::string text = std::string("Host function `") + vexil_host_function_names[index] + "` (entry " +
                             std::to_string(index) + ") was called, but this build does not provide it yet.";
    drovik::error_handling::message_box(text.c_str());
    drovik::error_handling::exit_with_status("runtime/host_table", __LINE__, vexil_host_function_names[index],
                                             1);
}

// The guard that stands in an entry until its area binds it.
template <std::size_t Index, typename Function> struct Unbound;
// Taking the function type apart gives the guard exactly the signature of its entry. Index makes a
// separate guard per entry, so the guard knows which entry was called although the call itself
// carries no index.
template <std::size_t Index, typename Result, typename... Args> struct Unbound<Index, Result (*)(Args...)> {
    static Result call(Args...) { report_unbound(Index); }
};

// Constant-initialised, so the areas' bindings during dynamic initialisation always find it complete.
constinit vexil_host_table table = {
#define VEXIL_HOST_UNBOUND_(index, name, type) &Unbound<index, type>::call,
    VEXIL_HOST_FUNCTIONS(VEXIL_HOST_UNBOUND_)
#undef VEXIL_HOST_UNBOUND_
};

// Constant initialisation matters here too: a dynamic initialiser could run after other files had
// bound their entries and wipe their flags.
constinit bool bound_slots[VEXIL_HOST_FUNCTION_COUNT] = {};

} // namespace

const vexil_host_table& host_function_table() {
    return table;
}

const char* host_function_name(std::size_t index) {
    return vexil_host_function_names[index];
}

// The index is not range-checked; the caller keeps it below VEXIL_HOST_FUNCTION_COUNT.
bool host_function_bound(std::size_t index) {
    return bound_slots[index];
}

namespace detail {

vexil_host_table& mutable_host_function_table() {
    return table;
}

void claim_host_function(std::size_t index) {
    // The claim comes before bind_host_function writes the slot, so on a second binding the first
    // function is still in place when the process ends.
    if (bound_slots[index]) {
        const std::string text =
            std::string("Host function `") + vexil_host_function_names[index] + "` was bound twice.";
        drovik::error_handling::message_box(text.c_str());
        drovik::error_handling::exit_with_status("runtime/host_table", __LINE__, "vexil::bind_host_function",
                                                 1);
    }
    bound_slots[index] = true;
}

} // namespace detail
} // namespace vexil
