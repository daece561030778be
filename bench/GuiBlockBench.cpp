// Long reads and the window: how long the window's thread is blocked at most while the program
// reads from a virtual drive at 38400 baud. Runs on the offscreen platform unless another is
// set:
//
//   build/release/bench/GuiBlockBench
//
// Counters: longest_ms = the longest time the window handled no event (goal: under 50 ms),
// over50 = gaps of 50 ms or more, total_ms = the whole operation. A page with a long read of
// its own (motion records, trace) adds a benchmark here: log in with CGuiDrive, then measure
// its read with CGuiBlockMeter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiBlockMeter.h"
#include "app/MenuTable.h"
#include "app/SvxApp.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "app/WireLogDlg.h"
#include "drivelink/PageMainView.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageHard.h"
#include "sim/SimBus.h"

namespace {

// The fastest of the repetitions too, beside mean and median.
void MinToo(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    });
}

constexpr int kBaud = 38400;

// The person at the window: empty passwords typed, every message confirmed (and counted, so
// a failed read does not pass for a fast one).
class CBenchUi : public CQtUiHost {
public:
    CBenchUi() : CQtUiHost("Pendravisor") {}
    bool AskPassword(const std::string&, std::string& password) override {
        password.clear();
        return true;
    }
    int MessageBox(const std::string&, EMsgIcon, int, const std::string&) override {
        ++m_nMessages;
        return kIdOk;
    }
    int m_nMessages = 0;
};

// The program's window against one virtual drive at 38400 baud, shown on the current
// platform.
class CGuiDrive {
public:
    explicit CGuiDrive(int storeDelay_ms = 1500, int baud = kBaud) {
        CSimOptions options;
        options.m_nBaud = baud;
        options.m_nStoreDelay_ms = storeDelay_ms;
        m_pSim = std::make_unique<CSimBus>(options);
        if (!m_pSim->Start(&m_strError)) return;
        m_app.Setup().SetPort(m_pSim->PtyPath());
        m_app.Link().SetPortName(m_pSim->PtyPath());
        m_pDlg = std::make_unique<CSvxDlg>(m_app, m_ui);
        m_pDlg->show();
        QApplication::processEvents();
    }
    ~CGuiDrive() {
        if (m_pDlg) {
            SetLevel(0);
            m_pDlg->close();
            m_pDlg.reset();
        }
        m_app.DestroyMonitors();
    }
    bool Ok() const { return m_pDlg != nullptr; }
    const std::string& Error() const { return m_strError; }

    // The Setup page's radio for `level`: log in (or out) and read every page.
    bool SetLevel(int level) {
        m_pDlg->Tabs()->setCurrentIndex(0);
        auto* setup = qobject_cast<CPageMainView*>(m_pDlg->PageWindow());
        if (!setup) return false;
        setup->Radio(level)->click();
        return m_app.Dlg().GetAccessLevel() == level;
    }
    void ShowTab(int index) { m_pDlg->Tabs()->setCurrentIndex(index); }
    CSvxDlg& Dlg() { return *m_pDlg; }

    CSvxApp& App() { return m_app; }
    int Messages() const { return m_ui.m_nMessages; }

private:
    std::string m_strError;
    std::unique_ptr<CSimBus> m_pSim;
    CSvxApp m_app;
    CBenchUi m_ui;
    std::unique_ptr<CSvxDlg> m_pDlg;
};

// Keeps the worst of every iteration and reports it.
class CWorst {
public:
    void Add(const CGuiBlockResult& r) {
        m_worst.longest_ms = std::max(m_worst.longest_ms, r.longest_ms);
        m_worst.over50 = std::max(m_worst.over50, r.over50);
        m_dTotal += r.total_ms;
        ++m_nRuns;
    }
    void Report(benchmark::State& state) const {
        state.counters["longest_ms"] = m_worst.longest_ms;
        state.counters["over50"] = m_worst.over50;
        state.counters["total_ms"] = m_nRuns ? m_dTotal / m_nRuns : 0;
    }

private:
    CGuiBlockResult m_worst;
    double m_dTotal = 0;
    int m_nRuns = 0;
};

// Logging in at level 4 on the Setup page: bus scan, login and the refresh of every page.
void BM_GuiLoginAndRefresh(benchmark::State& state) {
    CGuiDrive drive;
    if (!drive.Ok()) return state.SkipWithError(drive.Error().c_str());
    CGuiBlockMeter meter;
    CWorst worst;
    for (auto _ : state) {
        bool ok = false;
        worst.Add(meter.Measure([&] { ok = drive.SetLevel(4); }));
        state.PauseTiming();
        if (!ok || drive.Messages() != 0) return state.SkipWithError("login failed");
        drive.SetLevel(0);
        state.ResumeTiming();
    }
    worst.Report(state);
}
BENCHMARK(BM_GuiLoginAndRefresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Apply(MinToo);

// Logged in at level 4 with the page of tab `tab` shown, measures `operation` (true = done).
template <class Op> void MeasureLoggedIn(benchmark::State& state, int tab, Op operation) {
    CGuiDrive drive;
    if (!drive.Ok()) return state.SkipWithError(drive.Error().c_str());
    if (!drive.SetLevel(4)) return state.SkipWithError("login failed");
    drive.ShowTab(tab);
    CGuiBlockMeter meter;
    CWorst worst;
    for (auto _ : state) {
        bool ok = false;
        worst.Add(meter.Measure([&] { ok = operation(drive.App()); }));
        if (!ok || drive.Messages() != 0) return state.SkipWithError("the operation failed");
    }
    worst.Report(state);
}

// A full refresh from the drive while logged in.
void BM_GuiRefresh(benchmark::State& state) {
    MeasureLoggedIn(state, CSvxApp::kPageSetup,
                    [](CSvxApp& app) { return app.RefreshFromDrive(true, 0); });
}
BENCHMARK(BM_GuiRefresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Apply(MinToo);

// Store in drive from the Service page (the drive takes 1.5 s), and the block read after it.
void BM_GuiStoreInDrive(benchmark::State& state) {
    MeasureLoggedIn(state, CSvxApp::kPageService, [](CSvxApp& app) {
        auto* hard = dynamic_cast<CPageHard*>(app.Pages()[CSvxApp::kPageService]);
        return hard && hard->OnResolverJustieren();
    });
}
BENCHMARK(BM_GuiStoreInDrive)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Apply(MinToo);

// A full refresh with the wire log window closed (window:0) and open (window:1), against a
// drive that answers at once (baud:0: the program's own time shows) and one at 38400 baud:
// us_exch = the refresh's time per exchange. The window reads the log on its timer, between
// exchanges; the exchanges note their lines either way.
void BM_GuiRefreshWireLog(benchmark::State& state) {
    CGuiDrive drive(1500, int(state.range(1)));
    if (!drive.Ok()) return state.SkipWithError(drive.Error().c_str());
    if (!drive.SetLevel(4)) return state.SkipWithError("login failed");
    if (state.range(0) != 0) {
        drive.Dlg().RunCommand(svx::menu::kProtokoll);
        if (!drive.Dlg().WireLogWindow()) return state.SkipWithError("no wire log window");
    }
    CGuiBlockMeter meter;
    CWorst worst;
    const CWireLog& log = drive.App().Link().WireLog();
    const uint64_t first = log.NextSeq();
    double total_ms = 0;
    for (auto _ : state) {
        bool ok = false;
        const CGuiBlockResult r =
            meter.Measure([&] { ok = drive.App().RefreshFromDrive(true, 0); });
        worst.Add(r);
        total_ms += r.total_ms;
        if (!ok || drive.Messages() != 0) return state.SkipWithError("refresh failed");
    }
    worst.Report(state);
    // Two lines an exchange: the request and its reply.
    const double exchanges = double(log.NextSeq() - first) / 2;
    state.counters["us_exch"] = exchanges > 0 ? total_ms * 1000 / exchanges : 0;
    if (CWireLogDlg* window = drive.Dlg().WireLogWindow()) state.counters["rows"] = window->Rows();
}
BENCHMARK(BM_GuiRefreshWireLog)
    ->ArgNames({"window", "baud"})
    ->ArgsProduct({{0, 1}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Apply(MinToo);
BENCHMARK(BM_GuiRefreshWireLog)
    ->ArgNames({"window", "baud"})
    ->ArgsProduct({{0, 1}, {kBaud}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Apply(MinToo);

// Reading the 100 motion records with their page shown ("Fahrdatensatz %d" in the status
// field meanwhile).
void BM_GuiReadMotionRecords(benchmark::State& state) {
    MeasureLoggedIn(state, CSvxApp::kPageFahrdaten, [](CSvxApp& app) {
        auto* records = dynamic_cast<CPageFahrdaten*>(app.Pages()[CSvxApp::kPageFahrdaten]);
        return records && records->ReadRecords(-1);
    });
}
BENCHMARK(BM_GuiReadMotionRecords)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Apply(MinToo);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
