/*
 * Maps sample indices to x and values to y inside the plot rectangle, and splits a curve into
 * connected polylines built from those points. PlotSampleAt inverts PlotX, so a mouse x picks the
 * sample drawn at that column; the widget uses both for curves, zero marks, cursor and markers.
 */
#include "trace/TracePlot.h"

#include <algorithm>

namespace svx {

int PlotX(const SPlotRect& r, int i, int nSlots) {
    if (nSlots <= 0) return r.left;
    return r.left + int((int64_t(i) * (r.right - r.left)) / nSlots);
}

int PlotY(const SPlotRect& r, int64_t v, int64_t dmin, int64_t dmax) {
    const int64_t base = r.bottom - 1;
    if (dmax == dmin) return int(base);
    // With top 10, bottom 111 (base 110) and range -100..100: v = 0 gives 110 + (−100·100)/200 =
    // 60, and v = 100 gives 10, the top.
    return int(base + ((dmin - v) * (base - r.top)) / (dmax - dmin));
}

int PlotSampleAt(const SPlotRect& r, int x, int nSlots) {
    if (r.right <= r.left || x < r.left || x >= r.right) return -1;
    return int((int64_t(x - r.left) * nSlots) / (r.right - r.left));
}

std::vector<std::vector<SPlotPoint>> CurvePieces(const SPlotRect& r, const SPlotCurve& c,
                                                 int nSlots) {
    std::vector<std::vector<SPlotPoint>> pieces;
    if (c.dmax == c.dmin) return pieces;
    const int n = std::min<int>(nSlots, int(c.samples.size()));
    std::vector<SPlotPoint> piece;
    for (int i = std::max(c.first, 0); i < n; ++i) {
        const int64_t v = c.samples[size_t(i)];
        if (c.breakOutside && (v < c.dmin || v > c.dmax)) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
            continue;
        }
        piece.push_back({PlotX(r, i, nSlots), PlotY(r, v, c.dmin, c.dmax)});
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace svx
