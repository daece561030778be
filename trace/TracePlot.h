// What a trace plot shows, free of any toolkit: the plot rectangle and the mapping of samples
// to pixels, the curves in drawing order, the scale columns and the zero marks. The page logic
// builds a scene, the plot widget paints it; both trace pages share the mapping.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace svx {

struct SPlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const SPlotRect&) const = default;
};

// x of sample i of `nSlots`: left + (i·(right − left))/nSlots, truncating toward zero.
int PlotX(const SPlotRect& r, int i, int nSlots);
// y of value v in the displayed range dmin..dmax (dmin at the bottom, dmax at the top), in 64-bit
// arithmetic; dmax == dmin has no y and gives the bottom line.
int PlotY(const SPlotRect& r, int64_t v, int64_t dmin, int64_t dmax);
// The sample under x: ((x − left)·nSlots)/(right − left); -1 outside left <= x < right.
int PlotSampleAt(const SPlotRect& r, int x, int nSlots);

// Colours as 0xRRGGBB.
namespace colour {
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kCyan = 0x00FFFF;
constexpr uint32_t kGray = 0x808080;
} // namespace colour

// One curve: samples [first, nSlots) joined by lines over the displayed range. With
// `breakOutside` a sample outside the range is not drawn and breaks the line.
struct SPlotCurve {
    uint32_t colour = colour::kBlue;
    std::vector<int32_t> samples;
    int first = 0;
    int64_t dmin = 0;
    int64_t dmax = 0;
    bool breakOutside = false;
};

// A scale column left of the plot: unit text on top, the maximum at the plot top, the minimum
// at the plot bottom, and a vertical line in the channel's colour beside the minimum.
struct SPlotColumn {
    std::string unit;
    std::string max;
    std::string min;
    uint32_t colour = colour::kWhite;
    bool line = false; // the channel is drawn: its scale line too
};

struct SPlotScene {
    int nSlots = 256;
    uint32_t background = colour::kBlack;
    bool valid = false;               // nothing but the background is drawn otherwise
    std::vector<SPlotCurve> curves;   // in drawing order
    std::vector<SPlotColumn> columns; // left to right; the last one borders the plot
    std::vector<int> zeroMarks;       // samples with a gray vertical line
};

// The polyline pieces of a curve in pixels: each inner vector is one connected line.
struct SPlotPoint {
    int x;
    int y;
    bool operator==(const SPlotPoint&) const = default;
};
std::vector<std::vector<SPlotPoint>> CurvePieces(const SPlotRect& r, const SPlotCurve& c,
                                                 int nSlots);

} // namespace svx
