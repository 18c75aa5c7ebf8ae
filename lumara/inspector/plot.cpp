/*
 * Draws line plots straight into the current ImGui window's draw list. A plot runs from beginPlot
 * through the set-up calls and plotLine to endPlot, all sharing the one current context: its
 * scratch fields are reset by beginPlot, while limits and hidden lines are kept by plot title.
 * Limits fitted in endPlot come from the lines just drawn, so they show in the next frame. Apart
 * from creating, destroying and querying the context, the functions need a current one and do not
 * check for it.
 */
#include "lumara/inspector/plot.h"

#include <algorithm>
#include <cmath>

namespace Lumara::plot {

namespace {

PlotContext* current = nullptr;

constexpr float defaultHeight = 300.0f;
constexpr float padding = 6.0f;

ImU32 lineColor(int index) {
    static const ImU32 palette[] = {IM_COL32(0, 114, 189, 255),  IM_COL32(217, 83, 25, 255),
                                    IM_COL32(237, 177, 32, 255), IM_COL32(126, 47, 142, 255),
                                    IM_COL32(119, 172, 48, 255), IM_COL32(77, 190, 238, 255),
                                    IM_COL32(162, 20, 47, 255)};
    // Seven colours, then they repeat: the line with index 7 gets the first one again.
    return palette[static_cast<size_t>(index) % (sizeof(palette) / sizeof(palette[0]))];
}

} // namespace

PlotContext* createContext() {
    auto* context = new PlotContext();
    // Only the first context becomes current by itself; a later one does not displace it.
    if (current == nullptr) current = context;
    return context;
}

void destroyContext(PlotContext* context) {
    if (current == context) current = nullptr;
    delete context;
}

PlotContext* currentContext() { return current; }

bool beginPlot(const char* title, ImVec2 size) {
    PlotContext& context = *current;
    const float width = size.x < 0.0f ? ImGui::GetContentRegionAvail().x : size.x;
    const float height = size.y > 0.0f ? size.y : defaultHeight;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the plot's area in ImGui's layout and gives IsItemVisible something to test. All
    // that follows is painted over this area.
    ImGui::Dummy(ImVec2(width, height));
    if (!ImGui::IsItemVisible()) return false;
    // Keeps equal line labels in different plots apart as ImGui ids. endPlot pops it, so the early
    // return above must stay ahead of it.
    ImGui::PushID(title);
    // Looked up by title, so plots with the same title share limits and hidden lines.
    context.current = &context.plots[title];
    context.yLabel.clear();
    context.yAutoFit = false;
    context.hideNextOnce = false;
    context.frameMin = at;
    context.frameMax = ImVec2(at.x + width, at.y + height);
    context.lineCount = 0;
    context.fittedMax = 0.0;
    context.fitted = false;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(context.frameMin, context.frameMax, ImGui::GetColorU32(ImGuiCol_FrameBg));
    const ImVec2 titleSize = ImGui::CalcTextSize(title);
    draw->AddText(ImVec2(at.x + (width - titleSize.x) * 0.5f, at.y + padding), ImGui::GetColorU32(ImGuiCol_Text),
                  title);
    return true;
}

void setupYLimitsOnce(double yMin, double yMax) {
    PlotContext::PlotState& plot = *current->current;
    // Also protects limits fitted by endPlot: without this test every frame would put the starting
    // values back.
    if (plot.limitsSet) return;
    plot.limitsSet = true;
    plot.yMin = yMin;
    plot.yMax = yMax;
}

void setupYAxis(const char* label, bool autoFit) {
    current->yLabel = label;
    current->yAutoFit = autoFit;
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(current->frameMin.x + padding, current->frameMax.y - padding - ImGui::GetFontSize()),
        ImGui::GetColorU32(ImGuiCol_Text), label);
}

void hideNextItemOnce() { current->hideNextOnce = true; }

void plotLine(const char* label, const double* values, int count, int offset) {
    PlotContext& context = *current;
    PlotContext::PlotState& plot = *context.current;
    // emplace leaves an existing entry alone, so a request to start hidden counts only on the
    // first draw and a later click in the legend persists. The request is used up either way.
    const auto [entry, added] = plot.hidden.emplace(label, context.hideNextOnce);
    context.hideNextOnce = false;
    bool& hidden = entry->second;
    // Counted for hidden lines too, so hiding one does not change the colours or legend rows of
    // the others.
    const int index = context.lineCount++;
    const ImU32 color = lineColor(index);

    // The legend entry, one line per plotted line; a click hides or shows the line.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 entryAt(context.frameMin.x + padding, context.frameMin.y + padding + row * static_cast<float>(index + 1));
    // The legend button moves ImGui's cursor; putting it back keeps the layout below the plot
    // undisturbed.
    const ImVec2 restore = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(entryAt);
    const float swatch = ImGui::GetFontSize();
    if (ImGui::InvisibleButton(label, ImVec2(swatch + 4.0f + ImGui::CalcTextSize(label).x, swatch))) hidden = !hidden;
    ImGui::SetCursorScreenPos(restore);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(entryAt, ImVec2(entryAt.x + swatch, entryAt.y + swatch),
                        hidden ? ImGui::GetColorU32(ImGuiCol_TextDisabled) : color);
    draw->AddText(ImVec2(entryAt.x + swatch + 4.0f, entryAt.y),
                  ImGui::GetColorU32(hidden ? ImGuiCol_TextDisabled : ImGuiCol_Text), label);
    // Hidden lines leave before the fitting below, so they do not stretch the axis.
    if (hidden || count <= 0) return;

    // Equal or reversed limits would give a zero or negative divisor, so a range of 1 stands in.
    const double range = plot.yMax > plot.yMin ? plot.yMax - plot.yMin : 1.0;
    const float left = context.frameMin.x;
    const float width = context.frameMax.x - left;
    const float bottom = context.frameMax.y;
    const float height = context.frameMax.y - context.frameMin.y;
    // Spreads the samples over the full width: 5 values across 400 pixels lie 100 apart.
    const float step = count > 1 ? width / static_cast<float>(count - 1) : 0.0f;
    ImVec2 previous;
    for (int i = 0; i < count; ++i) {
        // Oldest first when offset is the ring's next write position: with count 4 and offset 3
        // the order is 3, 0, 1, 2. The offset must not be negative.
        const double value = values[(offset + i) % count];
        if (std::isfinite(value)) {
            context.fittedMax = context.fitted ? std::max(context.fittedMax, value) : value;
            context.fitted = true;
        }
        const double clamped = std::clamp((value - plot.yMin) / range, 0.0, 1.0);
        const ImVec2 point(left + step * static_cast<float>(i), bottom - static_cast<float>(clamped) * height);
        if (i > 0) draw->AddLine(previous, point, color, 1.0f);
        previous = point;
    }
}

void endPlot() {
    PlotContext& context = *current;
    PlotContext::PlotState& plot = *context.current;
    if (context.yAutoFit && context.fitted) {
        plot.yMin = 0.0;
        // Leaves a tenth of headroom: a maximum of 50 gives a top of about 55. With no positive
        // value the top is 1, so the range never collapses. If no finite value was shown, the old
        // limits stay.
        plot.yMax = context.fittedMax > 0.0 ? context.fittedMax * 1.1 : 1.0;
    }
    context.current = nullptr;
    ImGui::PopID();
}

bool isHidden(const char* plotTitle, const char* label) {
    // Uses find rather than the index operator, so asking about an unknown plot or line adds no
    // entry.
    const auto plot = current->plots.find(plotTitle);
    if (plot == current->plots.end()) return false;
    const auto line = plot->second.hidden.find(label);
    return line != plot->second.hidden.end() && line->second;
}

} // namespace Lumara::plot
