// The trace plot on the offscreen platform: one full frame (the curve layer of five channels of
// 256 samples with their scale labels, painted anew and put on the widget) and one cursor move
// (the two one-pixel columns of the old and the new line), which must not repaint the curves.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include "trace/TraceBuffer.h"
#include "trace/TracePlot.h"
#include "trace/TracePlotWidget.h"

#include <cmath>

namespace {

using namespace svx;

// Five curves of 256 samples as a recording of an accelerating axis gives them.
SPlotScene Scene() {
    SPlotScene scene;
    scene.valid = true;
    const uint32_t colours[] = {colour::kGreen, colour::kYellow, colour::kRed, colour::kCyan,
                                colour::kBlue};
    for (int c = 0; c < 5; ++c) {
        SPlotCurve curve;
        curve.colour = colours[c];
        curve.first = c == 1 ? 1 : 0;
        for (int i = 0; i < kTraceSamples; ++i)
            curve.samples.push_back(int32_t(1000 * std::sin(i * 0.05 * (c + 1)) + 37 * c * i));
        curve.dmin = -2000;
        curve.dmax = 2000 + 37 * 5 * 256;
        scene.curves.push_back(std::move(curve));
    }
    for (const char* unit : {"mNm", "U", "1/min"})
        scene.columns.push_back({unit, "12345.678", "-12345.678", colour::kGreen, true});
    for (int i = 3; i < 256; i += 17)
        scene.zeroMarks.push_back(i);
    return scene;
}

// The widget painted into an image of the window's size, as the backing store would be.
struct CPlot {
    CPlot() : image(900, 420, QImage::Format_ARGB32_Premultiplied) {
        plot.resize(900, 420);
        plot.SetScene(Scene());
        plot.render(&image);
    }
    void Paint(const QRect& area) { plot.render(&image, area.topLeft(), QRegion(area)); }
    TracePlotWidget plot;
    QImage image;
};

void BM_GuiTracePlotFrame(benchmark::State& state) {
    CPlot p;
    SPlotScene scene = Scene();
    for (auto _ : state) {
        p.plot.SetScene(scene); // the curves are painted anew
        p.Paint(p.plot.rect());
    }
    state.counters["curve_layers"] = double(p.plot.CurveRenders());
}
BENCHMARK(BM_GuiTracePlotFrame)->Unit(benchmark::kMillisecond);

void BM_GuiTraceCursorMove(benchmark::State& state) {
    CPlot p;
    const SPlotRect r = p.plot.PlotRect();
    const int y = (r.top + r.bottom) / 2;
    const int layers = p.plot.CurveRenders();
    int k = 0;
    for (auto _ : state) {
        k = (k + 7) % 256;
        const QPointF at(PlotX(r, k, 256) + 1, y);
        QMouseEvent move(QEvent::MouseMove, at, p.plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&p.plot, &move);
        // The old and the new line, and everything between them.
        p.Paint(QRect(int(at.x()) - 40, r.top, 80, r.bottom - r.top));
    }
    if (p.plot.CurveRenders() != layers) state.SkipWithError("a cursor move painted the curves");
}
BENCHMARK(BM_GuiTraceCursorMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
