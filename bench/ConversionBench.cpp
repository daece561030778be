// The conversions run for every number a page shows and for every trace sample, so their cost
// per call matters more than anything else in the unit conversion.
#include <benchmark/benchmark.h>

#include <string>

#include "pages/Umrechnung.h"

namespace {

// 1 Motorumdrehung = 10 mm, shown in mm per second: every ratio is a real fraction.
CUmrechnung Spindle() {
    SSystemSettings s;
    s[kEinheit] = kMillimeter;
    s[kZeitbasis] = 1;
    s[kAntriebEinheit] = kMotorumdrehung;
    s[kAnwenderMenge] = 10;
    s[kAnwenderEinheit] = 4;
    CUmrechnung u;
    u.SetStromfaktor(1500);
    u.Recompute(s);
    return u;
}

void BM_Recompute(benchmark::State& state) {
    CUmrechnung u = Spindle();
    SSystemSettings s = u.Settings();
    // Both numbers are primes, so no common factor shortens the gear ratio before the
    // recomputation.
    u.SetGetriebe(65521, 65519);
    // With the drive unit switched to a gear revolution, the gear ratio set above takes part in
    // each Recompute of the loop.
    s[kAntriebEinheit] = kGetriebeumdrehung;
    for (auto _ : state) {
        u.Recompute(s);
        // Reading the ratio through DoNotOptimize keeps the compiler from dropping the Recompute
        // call as unused work.
        benchmark::DoNotOptimize(u.PositionRatio());
    }
}
BENCHMARK(BM_Recompute);

void BM_PositionValue(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    int64_t inc = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u.PositionValue(inc));
        // The input grows by 4099 each call, so after n calls it is 4099 times n and no two calls
        // see the same count.
        inc += 4099;
    }
}
BENCHMARK(BM_PositionValue);

void BM_PositionText(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    // Starting below zero covers negative text first: after 301 steps the count is -768, and the
    // 302nd step makes it 3331.
    int64_t inc = -1234567;
    for (auto _ : state) {
        std::string text = u.PositionText(inc);
        benchmark::DoNotOptimize(text);
        inc += 4099;
    }
}
BENCHMARK(BM_PositionText);

void BM_SpeedValue(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    int64_t rpm = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u.SpeedValue(rpm));
        // The modulo keeps the speed between 0 and 5999 while it steps by 7.
        rpm = (rpm + 7) % 6000;
    }
}
BENCHMARK(BM_SpeedValue);

void BM_TorqueText(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    int64_t torque = 0;
    for (auto _ : state) {
        std::string text = u.TorqueText(torque);
        benchmark::DoNotOptimize(text);
        // The modulo keeps the torque between 0 and 2999 while it steps by 13.
        torque = (torque + 13) % 3000;
    }
}
BENCHMARK(BM_TorqueText);

void BM_TorqueValue(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    int64_t torque = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u.TorqueValue(torque));
        torque = (torque + 13) % 3000;
    }
}
BENCHMARK(BM_TorqueValue);

void BM_PositionFromText(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    // A value with three decimals, a negative one, a large one with a fraction and zero are taken
    // in turn, as i cycles through 0 to 3.
    const std::string texts[] = {"10.000", "-2.5", "123456.789", "0"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u.PositionFromText(texts[i]));
        i = (i + 1) % 4;
    }
}
BENCHMARK(BM_PositionFromText);

void BM_SpeedFromUser(benchmark::State& state) {
    const CUmrechnung u = Spindle();
    float v = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u.SpeedFromUser(v));
        // The input runs 0.25, 0.75, 1.25 and so on, growing by 0.5 each call.
        v += 0.5f;
    }
}
BENCHMARK(BM_SpeedFromUser);

} // namespace
