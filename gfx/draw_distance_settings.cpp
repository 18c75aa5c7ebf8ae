#include "gfx/draw_distance_settings.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace zanth {

namespace {

std::atomic<bool> g_bigger_buffers{true};

std::mutex g_mode_lock;      // guards g_mode
std::string g_mode = "full"; // always one of the four mode words
std::atomic<float> g_factor{64.0f};
std::atomic<bool> g_mode_logged{false};

std::string_view canonical_mode(std::string_view text) {
    if (text == "far") return "2x";
    if (text == "max") return "4x";
    return text;
}

float mode_factor(std::string_view mode) {
    if (mode == "2x") return 2.0f;
    if (mode == "4x") return 4.0f;
    if (mode == "full") return 64.0f;
    return 1.0f;
}

} // namespace

namespace dd {

bool is_mode_word(std::string_view text) {
    return text == "2x" || text == "4x" || text == "full" || text == "original" || text == "far" ||
           text == "max";
}

bool parse_far_mode(std::string_view text) {
    return text == "original" || text == "bigger";
}

void set_far_mode(std::string_view text) {
    if (parse_far_mode(text)) g_bigger_buffers.exchange(text == "bigger");
}

const char* far_mode_name() {
    return g_bigger_buffers.load() ? "bigger" : "original";
}

} // namespace dd

namespace drawdist {

void set_mode(std::string_view text) {
    if (!dd::is_mode_word(text)) return;
    const std::string_view mode = canonical_mode(text);
    {
        std::lock_guard<std::mutex> lock(g_mode_lock);
        g_mode = mode;
    }
    const float factor = mode_factor(mode);
    g_factor.store(factor);
    // A start in "original" stays quiet; once the line was printed every change is shown.
    if (factor > 1.0f || g_mode_logged.load()) {
        std::printf("[zanth] draw distance: %.*s (far plane x%.1f%s)\n", static_cast<int>(mode.size()),
                    mode.data(), static_cast<double>(factor), "");
        std::fflush(stdout);
        g_mode_logged.store(true);
    }
}

std::string mode_name() {
    std::lock_guard<std::mutex> lock(g_mode_lock);
    return g_mode;
}

float factor_in_use() {
    return g_factor.load();
}

} // namespace drawdist

} // namespace zanth
