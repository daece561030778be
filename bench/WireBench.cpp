// Wire efficiency of the batch jobs against the virtual drive. At 38400 baud a job should take
// little more than the wire time of the bytes it exchanges (10 bits a character); against a
// drive that answers at once, what is left is the program's own time per exchange.
//
//   build/release/bench/WireBench --benchmark_repetitions=5
//
// Counters: wire_ms = wire time of the bytes in the simulator's wire log; x_wire = measured
// time / wire time; line_x_wire = time spent inside the port's exchanges / wire time of their
// bytes (the paced line as the program sees it), over_us_exch = that difference per exchange.
// Against the instant drive: us_exch = job time per exchange, cpu_us_exch = CPU time of the
// thread running the job per exchange, line_us_exch = one round trip through the
// pseudo-terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/BatchUiHost.h"
#include "app/SvxApp.h"
#include "drivelink/SerialPort.h"
#include "sim/SimBus.h"

extern char** environ;

namespace {

// The fastest of the repetitions too, beside mean and median.
void MinToo(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    });
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 38400;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A folder of our own for the wire log and the configuration files, gone afterwards. In
// memory where the system has one, so a job's time is not the disk's: a save flushes its file
// to the disk before it renames it, which takes milliseconds (BM_BatchSaveInstant/disk:1).
class CScratch {
public:
    explicit CScratch(bool disk = false) {
        fs::path base = !disk && fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                              : fs::temp_directory_path();
        std::string pattern = (base / "svx_wirebench_XXXXXX").string();
        if (mkdtemp(pattern.data())) m_dir = pattern;
    }
    ~CScratch() {
        std::error_code ec;
        if (!m_dir.empty()) fs::remove_all(m_dir, ec);
    }
    std::string File(const std::string& name) const { return (m_dir / name).string(); }
    bool Ok() const { return !m_dir.empty(); }

private:
    fs::path m_dir;
};

// What the wire log holds from `offset` on: characters on the wire and exchanges. The log
// writes control bytes as escapes and requests without their carriage return.
struct CWire {
    size_t chars = 0;
    int exchanges = 0;
    double Time_ms() const { return double(chars) * 10.0 * 1000.0 / kBaud; }
};

CWire CountWire(const std::string& log, std::uintmax_t offset) {
    CWire wire;
    std::ifstream in(log, std::ios::binary);
    in.seekg(std::streamoff(offset));
    for (std::string line; std::getline(in, line);) {
        // "<stamp> pty > <text>" or "<stamp> pty < <text>"
        size_t dir = line.find(' ');
        if (dir == std::string::npos) continue;
        size_t arrow = line.find(' ', dir + 1);
        if (arrow == std::string::npos || arrow + 3 > line.size()) continue;
        bool request = line[arrow + 1] == '>';
        size_t n = 0;
        for (size_t i = arrow + 3; i < line.size(); ++i, ++n)
            if (line[i] == '\\') i += line[i + 1] == 'x' ? 3 : 1;
        wire.chars += n + (request ? 1 : 0);
        wire.exchanges += request ? 1 : 0;
    }
    return wire;
}

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// What the program spent inside its exchanges, and the wire time of what they carried.
struct COnLine {
    Clock::duration time{};
    size_t chars = 0;
    int exchanges = 0;
    double WireTime_ms() const { return double(chars) * 10.0 * 1000.0 / kBaud; }
};

// The serial port with a stopwatch around each exchange: the time the program spends waiting
// on the line, as opposed to its own work between exchanges.
class CTimedPort : public CBusPort {
public:
    explicit CTimedPort(COnLine* total) : m_pTotal(total) {
        m_port.SetIdleHook([this] { Idle(); });
    }
    bool Open(const std::string& name) override { return Track(m_port.Open(name)); }
    bool Write(std::string& text) override { return Track(m_port.Write(text)); }
    bool Read(std::string& text, int count) override { return Track(m_port.Read(text, count)); }
    bool Transfer(std::string& text, int count) override {
        m_pTotal->chars += text.size() + 1; // the request and its carriage return
        auto start = Clock::now();
        bool ok = m_port.Transfer(text, count);
        m_pTotal->time += Clock::now() - start;
        m_pTotal->chars += text.size(); // the reply
        ++m_pTotal->exchanges;
        return Track(ok);
    }
    intptr_t GetHandle() override { return m_port.GetHandle(); }

private:
    bool Track(bool ok) {
        SetError(m_port.ErrorNumber(), m_port.ErrorText());
        return ok;
    }
    CSerialPort m_port;
    COnLine* m_pTotal;
};

// One batch job as the program runs it, in this process; its messages go nowhere.
int RunJob(const std::string& line, COnLine* lineTime = nullptr) {
    FILE* sink = std::fopen("/dev/null", "w");
    int code = -1;
    {
        CSvxApp app;
        CBatchUiHost ui(sink);
        app.Dlg().SetUi(&ui);
        app.Dlg().SetStatusSink([sink](const std::string& text) {
            std::fprintf(sink, "pendravisor: %s\n", text.c_str());
        });
        if (lineTime)
            app.Link().SetPortFactory([lineTime](const std::string&) -> std::unique_ptr<CBusPort> {
                return std::make_unique<CTimedPort>(lineTime);
            });
        if (app.ParseBatchArguments(line)) code = app.RunBatch();
    }
    if (sink) std::fclose(sink);
    return code;
}

// A virtual drive with the level passwords of the load job and a wire log.
std::unique_ptr<CSimBus> StartDrive(int baud, const std::string& log, std::string* error) {
    CSimOptions options;
    options.m_nBaud = baud;
    options.m_strWireLog = log;
    options.m_astrPassword[4] = "VIER";
    auto bus = std::make_unique<CSimBus>(options);
    if (!bus->Start(error)) return nullptr;
    return bus;
}

std::string JobLine(bool load, const std::string& file, const std::string& pty) {
    return load ? "-o4 -l " + file + " -p vier " + pty : "-s " + file + " " + pty;
}

// The save job (arg 0) and the load job (arg 1), a few runs each.
void SaveAndLoad(benchmark::internal::Benchmark* b) {
    b->ArgName("load")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    b->Iterations(3)->Apply(MinToo);
}

// Times `run(line)` (the job: save for arg 0, load for arg 1) against a drive at 38400 baud
// and compares it with the wire time of the bytes the drive logged. False when it could not.
template <class Run> bool TimeAgainstWire(benchmark::State& state, Run run) {
    const bool load = state.range(0) == 1;
    CScratch dir;
    std::string error;
    const std::string log = dir.File("wire.log");
    auto bus = dir.Ok() ? StartDrive(kBaud, log, &error) : nullptr;
    if (!bus) {
        state.SkipWithError(("no virtual drive: " + error).c_str());
        return false;
    }
    const std::string file = dir.File("drive.mkd");
    if (load && RunJob(JobLine(false, file, bus->PtyPath())) != 0) {
        state.SkipWithError("the save that makes the file failed");
        return false;
    }
    const std::string line = JobLine(load, file, bus->PtyPath());
    double job_ms = 0, wire_ms = 0;
    int exchanges = 0;
    for (auto _ : state) {
        auto offset = SizeOf(log);
        auto start = Clock::now();
        int code = run(line);
        job_ms += Ms(Clock::now() - start);
        state.PauseTiming();
        if (code != 0) {
            state.SkipWithError(("job ended with " + std::to_string(code)).c_str());
            return false;
        }
        CWire wire = CountWire(log, offset);
        wire_ms += wire.Time_ms();
        exchanges = wire.exchanges;
        state.ResumeTiming();
    }
    state.counters["wire_ms"] = wire_ms / double(state.iterations());
    state.counters["x_wire"] = job_ms / wire_ms;
    state.counters["exchanges"] = exchanges;
    return wire_ms > 0;
}

// Batch save (arg 0) or load (arg 1) in this process at 38400 baud.
void BM_BatchAt38400(benchmark::State& state) {
    COnLine onLine;
    if (!TimeAgainstWire(state, [&](const std::string& line) { return RunJob(line, &onLine); }))
        return;
    state.counters["line_x_wire"] = Ms(onLine.time) / onLine.WireTime_ms();
    state.counters["over_us_exch"] =
        (Ms(onLine.time) - onLine.WireTime_ms()) * 1000 / std::max(onLine.exchanges, 1);
}
BENCHMARK(BM_BatchAt38400)->Apply(SaveAndLoad);

#ifdef SVX_PROGRAM
// The same jobs run by the program as a process of its own, its start included.
int RunProgram(const std::string& line) {
    std::vector<std::string> words{SVX_PROGRAM};
    for (size_t pos = 0; pos < line.size();) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        if (end > pos) words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, SVX_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void BM_ProgramAt38400(benchmark::State& state) {
    TimeAgainstWire(state, RunProgram);
}
BENCHMARK(BM_ProgramAt38400)->Apply(SaveAndLoad);
#endif

// Batch save against a drive that answers at once: the program's own time per exchange
// (wall, and CPU of the thread running the job; the drive's thread is not counted).
void BM_BatchSaveInstant(benchmark::State& state) {
    CScratch dir(state.range(0) == 1);
    std::string error;
    // A first job against a logging drive counts the exchanges; the timed ones run against a
    // drive without a log, so its file writes do not count as the program's time.
    int exchanges = 0;
    {
        auto counting = dir.Ok() ? StartDrive(0, dir.File("wire.log"), &error) : nullptr;
        if (counting && RunJob(JobLine(false, dir.File("c.mkd"), counting->PtyPath())) == 0)
            exchanges = CountWire(dir.File("wire.log"), 0).exchanges;
    }
    auto bus = exchanges > 0 ? StartDrive(0, "", &error) : nullptr;
    if (!bus) {
        state.SkipWithError(("no virtual drive: " + error).c_str());
        return;
    }
    const std::string line = JobLine(false, dir.File("drive.mkd"), bus->PtyPath());
    double cpu_ms = 0, wall_ms = 0;
    COnLine onLine;
    for (auto _ : state) {
        double cpu = ThreadCpu_ms();
        auto start = Clock::now();
        if (RunJob(line, &onLine) != 0) {
            state.SkipWithError("job failed");
            break;
        }
        wall_ms += Ms(Clock::now() - start);
        cpu_ms += ThreadCpu_ms() - cpu;
    }
    double n = double(state.iterations()) * exchanges;
    state.counters["exchanges"] = exchanges;
    state.counters["us_exch"] = wall_ms * 1000 / n;
    state.counters["cpu_us_exch"] = cpu_ms * 1000 / n;
    state.counters["line_us_exch"] = Ms(onLine.time) * 1000 / std::max(onLine.exchanges, 1);
}
BENCHMARK(BM_BatchSaveInstant)
    ->ArgName("disk")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(MinToo);

} // namespace
