// The inspector's line plots: a small plotting layer of our own over ImGui's draw lists, with the
// one kind of plot the game editor draws (lines over sample rings, a legend that hides and shows
// them, a Y axis with fixed or fitted limits). Like ImGui, it works on one current context.
#pragma once

#include <imgui.h>

#include <map>
#include <string>

namespace Lumara::plot {

// What survives between frames: per plot, the axis limits set once and the lines hidden in the legend.
struct PlotContext {
    struct PlotState {
        bool limitsSet = false;
        double yMin = 0.0;
        double yMax = 1.0;
        std::map<std::string, bool> hidden; // by line label; set when first drawn
    };
    std::map<std::string, PlotState> plots;

    // The plot between beginPlot and endPlot.
    PlotState* current = nullptr;
    std::string yLabel;
    bool yAutoFit = false;
    bool hideNextOnce = false;
    ImVec2 frameMin;
    ImVec2 frameMax;
    int lineCount = 0;
    double fittedMax = 0.0;
    bool fitted = false;
};

PlotContext* createContext();
void destroyContext(PlotContext* context);
PlotContext* currentContext();

// A plot of `size` (-1 fills the width, 0 takes the default height); false when it is clipped away,
// and then endPlot is not called.
bool beginPlot(const char* title, ImVec2 size);
// The Y axis limits, taken only the first time for this plot.
void setupYLimitsOnce(double yMin, double yMax);
// The Y axis label; with autoFit the axis fits the shown lines from the next frame on.
void setupYAxis(const char* label, bool autoFit);
// The next line starts hidden, the first time it is drawn.
void hideNextItemOnce();
// A line over a ring of `count` values, x from 0 in steps of 1, starting at ring index `offset`.
void plotLine(const char* label, const double* values, int count, int offset);
void endPlot();

// Whether the line is hidden in the current plot (for tests and the legend).
bool isHidden(const char* plotTitle, const char* label);

} // namespace Lumara::plot
