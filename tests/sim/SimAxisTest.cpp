// The simulated axis on a time passed in: linear and sin² ramps, the chain of records with
// its wait time, reversing, braking, and homing before the first start.
#include "SimTestUtil.h"
#include "support/ManualClock.h"

#include "sim/SimAxis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;

constexpr int kValues = CSimAxis::kRecordValues;
using V = CSimAxis::ERecordValue;

struct SRecords {
    std::array<int32_t, CSimAxis::kRecords * kValues> v{};
    int32_t* operator[](int n) { return v.data() + n * kValues; }
};

void Relative(SRecords& r, int n, int32_t increments, int32_t rpm, int32_t ramp, int shape,
              int next = 0) {
    int32_t* rec = r[n];
    rec[V::kReglerart] = 4;
    rec[V::kSollwert] = increments;
    rec[V::kDrehzahl] = rpm;
    rec[V::kBeschleunigung] = rec[V::kVerzoegerung] = ramp;
    rec[V::kBRampe] = rec[V::kVRampe] = shape;
    rec[V::kFolgesatz] = next;
}

// Runs the axis in steps of 1 ms until `done` or `limit_s`; the time taken and the largest
// acceleration seen.
struct SRun {
    double time_s = 0;
    double peakAccel = 0;
    double firstAccel = 0;
};
template <class Done> SRun RunAxis(CSimAxis& axis, Done done, double limit_s = 60) {
    SRun run;
    while (!done() && run.time_s < limit_s) {
        axis.Advance(0.001);
        run.time_s += 0.001;
        if (run.time_s < 0.0015) run.firstAccel = std::fabs(axis.Accel_rpm_s());
        run.peakAccel = std::max(run.peakAccel, std::fabs(axis.Accel_rpm_s()));
    }
    return run;
}

TEST(SimAxis, SinQuadratRampsArriveWithTheLinearOnesButStartSoftly) {
    // 40 revolutions at 3000 rpm, 5000 rpm/s: ramps of 0.6 s, 15 revolutions each.
    SRun runs[2];
    for (int shape : {0, 2}) {
        SRecords r;
        Relative(r, 0, 40 * 4096, 3000, 5000, shape);
        CSimAxis axis(r.v.data());
        axis.Start(0);
        runs[shape / 2] = RunAxis(axis, [&] { return axis.TargetReached(); });
        EXPECT_EQ(axis.Position(), 40 * 4096);
        EXPECT_FALSE(axis.IsRunning());
    }
    const SRun &linear = runs[0], &sin2 = runs[1];
    EXPECT_NEAR(linear.time_s, 0.6 + 10.0 / 50 + 0.6, 0.003);
    EXPECT_NEAR(sin2.time_s, linear.time_s, 0.003);
    EXPECT_NEAR(linear.peakAccel, 5000, 1);
    EXPECT_NEAR(sin2.peakAccel, 5000 * std::numbers::pi / 2, 10);
    EXPECT_LT(sin2.firstAccel, 50); // no jolt at the start
}

TEST(SimAxis, ChainWaitsItsTimeAndReversesToAnAbsoluteTarget) {
    SRecords r;
    Relative(r, 0, 20 * 4096, 3000, 10000, 0, 1);
    r[0][V::kWartezeit] = 500;
    // Record 1: absolute position -4096, the other way.
    r[1][V::kReglerart] = 3;
    r[1][V::kSollwert] = 4096;
    r[1][V::kRichtung] = 1;
    r[1][V::kDrehzahl] = 3000;
    r[1][V::kBeschleunigung] = r[1][V::kVerzoegerung] = 10000;
    CSimAxis axis(r.v.data());
    axis.Start(0);
    RunAxis(axis, [&] { return axis.TargetReached(); });
    axis.Advance(0.4);
    EXPECT_EQ(axis.ActiveRecord(), 0); // still waiting
    EXPECT_TRUE(axis.TargetReached());
    axis.Advance(0.2);
    EXPECT_EQ(axis.ActiveRecord(), 1);
    RunAxis(axis, [&] { return axis.TargetReached(); });
    EXPECT_EQ(axis.Position(), -4096);
    EXPECT_FALSE(axis.IsRunning());

    // A start against the running direction brakes first, then turns.
    axis.Start(0);
    axis.Advance(0.3);
    ASSERT_GT(axis.Speed_rpm(), 2000);
    axis.Start(1);
    RunAxis(axis, [&] { return axis.TargetReached(); });
    EXPECT_EQ(axis.Position(), -4096);
}

TEST(SimAxis, StopAndQuickStopBrakeWithTheirRamps) {
    SRecords r;
    Relative(r, 0, 1000 * 4096, 3000, 1000, 0);
    CSimAxis axis(r.v.data());
    for (bool quick : {false, true}) {
        axis.Start(0);
        axis.Advance(4);
        ASSERT_NEAR(axis.Speed_rpm(), 3000, 1e-6);
        quick ? axis.QuickStop() : axis.Stop();
        SRun run = RunAxis(axis, [&] { return axis.Speed_rpm() == 0; });
        EXPECT_NEAR(run.time_s, quick ? 0.06 : 3.0, 0.002);
        EXPECT_FALSE(axis.IsRunning());
        EXPECT_FALSE(axis.TargetReached());
    }
}

TEST(SimAxis, RecordsChainedWithoutTimeDoNotRecurse) {
    SRecords r;
    r[3][V::kFolgesatz] = 3; // holds for 0 ms, then itself again
    CSimAxis axis(r.v.data());
    axis.Start(3);
    axis.Advance(5);
    EXPECT_TRUE(axis.IsRunning());
    axis.Stop();
    EXPECT_FALSE(axis.IsRunning());
}

// --- Homing on the drive -------------------------------------------------------------------

using simtest::Ask;

// Homing set: Art "Flanke", 600 rpm, 200, no resolver position, Start as given.
std::vector<uint8_t> Homing(uint8_t start) {
    return {0x02, 0x58, 0x00, 0xC8, 0xFF, 0xFF, start, 2, 0};
}

TEST(SimHoming, UnreferencedDriveHomesOrRefusesAbsoluteTargets) {
    svxtest::CManualClock clock;
    CSimOptions o;
    o.m_pClock = &clock;
    CSimBus bus(o);
    ASSERT_EQ(Ask(bus, 0xFF03).GetCode(), 0xFF03);
    const auto unreference = [&] {
        ASSERT_EQ(Ask(bus, 0x1003).GetCode(), 0x1003); // a homing run, stopped at once
        EXPECT_EQ(simtest::Status(bus).status & 0x8040, 0x0040);
        ASSERT_EQ(Ask(bus, 0x1004).GetCode(), 0x1004);
        clock.Advance(1s);
        EXPECT_EQ(simtest::Status(bus).status & 0x8040, 0);
    };

    // "Erster Start": the first start homes, then runs its record (0: ten turns forward).
    ASSERT_EQ(Ask(bus, 6, 0, Homing(1)).GetCode(), 6);
    unreference();
    ASSERT_EQ(Ask(bus, 0x1002, 0, {0}).GetCode(), 0x1002);
    EXPECT_EQ(simtest::Status(bus).status & 0x8044, 0x0040);
    clock.Advance(5s);
    simtest::StatusBlock s = simtest::Status(bus);
    EXPECT_EQ(s.status & 0x8044, 0x8000);
    EXPECT_EQ(s.position, 40960); // the edge now reads 0, the record went on from there

    // "Manuell": an absolute target needs the reference, a relative one does not.
    ASSERT_EQ(Ask(bus, 6, 0, Homing(2)).GetCode(), 6);
    unreference();
    EXPECT_EQ(Ask(bus, 0x1002, 0, {1}).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 0x1002, 0, {0}).GetCode(), 0x1002);
    clock.Advance(5s);

    // "Position" moves to the position given, "Marke" makes the present place the reference.
    ASSERT_EQ(Ask(bus, 0x1003, 0, {0, 0, 0x20, 0}).GetCode(), 0x1003);
    clock.Advance(3s);
    EXPECT_EQ(simtest::Status(bus).position, 8192);
    ASSERT_EQ(Ask(bus, 0x1005).GetCode(), 0x1005);
    s = simtest::Status(bus);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.status & 0x8000, 0x8000);
}

} // namespace
