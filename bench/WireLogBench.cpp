// What the link's wire log costs an exchange. The log is always on (the window shows what
// happened before it was opened), so noting a line must cost next to nothing beside the
// exchange itself; reading it is the open window's business, between exchanges.
//
//   build/release/bench/WireLogBench
//
// BM_WireLogAdd: one line noted in a full ring (the usual case after the first 2000).
// BM_LinkExchange/log:0 and log:1: a block read through the link against a port that answers
// at once, with the log off and on: the difference is all the log costs an exchange.
// BM_LinkExchange/log:2: the same with a reader that copies what is new every 20 exchanges, as
// the open window does on its timer (its time counted in).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivelink/BusPort.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/WireLog.h"

namespace {

// A typical reply: a block of 28 bytes.
const std::string kReply =
    ":1C0005000000000000000000000000000101000100016E526D00006E0000000040\r\n@";

void BM_WireLogAdd(benchmark::State& state) {
    CWireLog log;
    for (size_t i = 0; i < CWireLog::kCapacity; ++i)
        log.Add(EWireDir::Received, kReply);
    for (auto _ : state)
        log.Add(EWireDir::Received, kReply);
    benchmark::DoNotOptimize(log.NextSeq());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WireLogAdd);

// Answers every request at once with the block reply.
class CInstantPort : public CBusPort {
public:
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        text = kReply;
        return true;
    }
};

void BM_LinkExchange(benchmark::State& state) {
    const int mode = int(state.range(0));
    CSvxConnection conn;
    conn.SetPort(std::make_unique<CInstantPort>());
    conn.WireLog().SetEnabled(mode != 0);
    uint64_t next = 0;
    size_t taken = 0;
    int n = 0;
    for (auto _ : state) {
        if (!conn.ReadBlock(nullptr, 5)) {
            state.SkipWithError("exchange failed");
            break;
        }
        if (mode == 2 && ++n % 20 == 0) {
            // The window's update: copy what is new (its texts are made for the rows in sight
            // when the view paints, which BM_GuiRefreshWireLog measures).
            const CWireLog& log = conn.WireLog();
            std::vector<SWireEntry> fresh;
            for (uint64_t seq = std::max(next, log.FirstSeq()); seq < log.NextSeq(); ++seq)
                fresh.push_back(*log.At(seq));
            next = log.NextSeq();
            taken += fresh.size();
        }
    }
    benchmark::DoNotOptimize(taken);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkExchange)->ArgName("log")->Arg(0)->Arg(1)->Arg(2);

} // namespace
