// The recording's arithmetic: trigger ranges and requests, header and sample replies, the speed,
// markers, zoom and the mapping of samples to pixels.
#include <gtest/gtest.h>

#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "trace/TraceBuffer.h"
#include "trace/TracePlot.h"
#include "trace/Trigger.h"

#include <vector>

namespace {

using namespace svx;

// Builds a reply record as the drive would send it: the code, then each word appended in the order
// listed, so a case can give its words exactly as the layout under test expects them.
CIntelHex Reply(uint16_t code, const std::vector<uint16_t>& words) {
    CIntelHex rec;
    rec.SetCode(code);
    for (uint16_t w : words)
        rec.AddWord(w);
    return rec;
}

TEST(Trigger1, DurationRangeAndStepsFollowTheSamplePeriod) {
    CTrigger1 t;
    t.SetSamplePeriod(100);
    EXPECT_EQ(t.MinDuration(), 25);
    EXPECT_EQ(t.MaxDuration(), 6528);
    // Clamp lifts the duration to the minimum and then keeps a negative delay within the duration
    // just set, so -500 ends as -25.
    t.m_nDuration_ms = 1;
    t.m_nDelay_ms = -500;
    t.Clamp();
    EXPECT_EQ(t.m_nDuration_ms, 25);
    EXPECT_EQ(t.m_nDelay_ms, -25); // no further back than the recording
    // More and Less move between allowed durations: 25 goes up to 51, two steps down stop at 25,
    // and at the maximum More leaves 6528 as it is.
    t.More();
    EXPECT_EQ(t.m_nDuration_ms, 51);
    t.Less();
    t.Less();
    EXPECT_EQ(t.m_nDuration_ms, 25); // not below the minimum
    t.m_nDuration_ms = 6528;
    t.More();
    EXPECT_EQ(t.m_nDuration_ms, 6528);
    t.SetSamplePeriod(0); // no controller period known: never a division by zero
    EXPECT_EQ(t.Blocks(10), 40);
}

// Each case is compared with the whole request, so flags, block count and the last value are
// checked together; in the last case a duration of 6528 no longer fits one word and the value is
// expected to stop at 0xFFFF.
TEST(Trigger1, RequestCarriesBlocksCountAndFlags) {
    const struct {
        const char* what;
        int state, record;
        bool rising, falling, und;
        int delay, duration;
        STrigger1Request want;
    } cases[] = {
        {"delay back", 3, 5, true, false, false, -10, 51, {5, 0x03, 2, 413}},
        {"no status: no edges", 0, -1, true, true, true, 0, 25, {-1, 0x00, 1, 257}},
        {"falling, und", 2, 7, false, true, true, 100, 100, {7, 0x04, 4, 2025}},
        {"count beyond one word", 1, 0, false, false, false, 6528, 6528, {0, 0x01, 255, 0xFFFF}},
    };
    // A fresh trigger per case with the same period of 100 as above, so every duration in the
    // table is already inside 25..6528.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTrigger1 t;
        t.SetSamplePeriod(100);
        t.m_nState = c.state, t.m_nRecord = c.record;
        t.m_bRising = c.rising, t.m_bFalling = c.falling, t.m_bUnd = c.und;
        t.m_nDelay_ms = c.delay, t.m_nDuration_ms = c.duration;
        EXPECT_EQ(t.Request(), c.want);
    }
}

// With no status set, the record is shown and sent unchanged; once state 4 is set it is hidden and
// -128 goes out in its place.
TEST(Trigger, RecordOnlyWithoutStatus) {
    CTrigger t;
    t.m_nRecord = 12;
    EXPECT_TRUE(t.RecordShown());
    EXPECT_EQ(t.RecordSent(), 12);
    t.m_nState = 4;
    EXPECT_FALSE(t.RecordShown());
    EXPECT_EQ(t.RecordSent(), -128);
}

// Codes 11 and 29 scale the first word by sixteen (120 gives 1920, 1 gives 16), while 31 and 34
// take it as it stands and order the remaining words differently; a 0 in the nTa word of code 29
// comes out as 1, and code 31 reads 0xFFFE as the signed value -2.
TEST(TraceHeader, EachCodeByItsLayout) {
    const struct {
        const char* what;
        uint16_t code;
        std::vector<uint16_t> words;
        STraceHeader want;
    } cases[] = {
        {"11", cmd::kTraceHeader11, {120, 1440, 25, 800}, {1920, 8192, 4500, 800, 1, 0, 0, 0, 0}},
        {"11, c = 0", cmd::kTraceHeader11, {1, 0, 0, 0}, {16, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"29",
         cmd::kTraceHeader29,
         {120, 1440, 25, 800, 3},
         {1920, 8192, 4500, 800, 3, 0, 0, 0, 0}},
        {"29, nTa 0 raised", cmd::kTraceHeader29, {1, 2, 3, 4, 0}, {16, 341, 0, 4, 1, 0, 0, 0, 0}},
        {"34",
         cmd::kTraceHeader34,
         {1920, 4500, 8000, 3276, 800, 2},
         {1920, 8000, 4500, 800, 2, 3276, kTraceKlValid, 0, 0}},
        {"31 with channel 4",
         cmd::kTraceHeader31,
         {1920, 4500, 8000, 3276, 800, 1, 1, 0xFFFE, 8, 0x0101},
         {1920, 8000, 4500, 800, 1, 3276, kTraceKlValid | kTraceHasCh4, -2, 8}},
        {"31 without",
         cmd::kTraceHeader31,
         {1, 2, 3, 4, 5, 6, 0, 1, 1, 0},
         {1, 3, 2, 5, 6, 4, kTraceKlValid, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CIntelHex rec = Reply(c.code, c.words);
        STraceHeader h;
        ASSERT_TRUE(DecodeTraceHeader(rec, h));
        EXPECT_EQ(h, c.want);
    }
    // A reply of another length leaves the header as it was.
    for (uint16_t code :
         {cmd::kTraceHeader11, cmd::kTraceHeader29, cmd::kTraceHeader31, cmd::kTraceHeader34}) {
        CIntelHex rec = Reply(code, {1, 2, 3});
        STraceHeader h;
        // 77 acts as a marker: finding it unchanged shows the length check fails before any field
        // is written.
        h.nKp = 77;
        EXPECT_FALSE(DecodeTraceHeader(rec, h));
        EXPECT_EQ(h.nKp, 77);
    }
}

TEST(TraceSamples, FourthChannelNeedsTheScaleOfAHeader31) {
    TraceBuffer t;
    // The first two words form one signed 32-bit position (0xFFFF, 0xFFF0 is -16); current and
    // regdiff are single signed words, so 0xFFFF is -1.
    CIntelHex rec = Reply(cmd::kTraceSample + 3, {0xFFFF, 0xFFF0, 0x0010, 0xFFFF, 400});
    ASSERT_TRUE(t.TakeSample(3, rec));
    EXPECT_EQ(t.Sample(kTracePosition, 3), -16);
    EXPECT_EQ(t.Sample(kTraceCurrent, 3), 16);
    EXPECT_EQ(t.Sample(kTraceRegdiff, 3), -1);
    EXPECT_EQ(t.Sample(kTraceCh4, 3), 0); // no denominator yet

    // With numerator -3 and denominator 8, the raw 400 scales to 400 · -3 / 8 = -150.
    t.m_header.nNumerator = -3;
    t.m_header.nDenominator = 8;
    rec = Reply(cmd::kTraceSample + 4, {0, 1, 2, 3, 400});
    ASSERT_TRUE(t.TakeSample(4, rec));
    EXPECT_EQ(t.Sample(kTraceCh4, 4), -150);
    // Five words are 10 bytes; a reply of any other length is refused.
    rec = Reply(cmd::kTraceSample + 5, {0, 1, 2}); // 6 bytes: no sample
    EXPECT_FALSE(t.TakeSample(5, rec));
}

// Speed is increments · 60000000 / (Ta · nTa), shifted right by 12: 4096 · 60000000 / 1000 =
// 245760000, and >> 12 gives 60000; for -1 the quotient -60000 >> 12 gives -15.
TEST(TraceSpeed, IncrementsPerSampleToRpmIn64Bits) {
    TraceBuffer t;
    t.m_header.nTa = 1000;
    t.m_header.nNTa = 1;
    EXPECT_EQ(t.SpeedRpm(4096), 60000);
    EXPECT_EQ(t.SpeedRpm(-1), -15); // the shift rounds toward minus infinity
    t.m_header.nNTa = 0;
    EXPECT_EQ(t.SpeedRpm(4096), 0); // a period of 0 never divides
    t.m_header.nTa = 65535, t.m_header.nNTa = 65535;
    // The largest inputs need more than 32 bits in the product, which is why the expected value is
    // worked out in int64_t.
    EXPECT_EQ(t.SpeedRpm(2147483647), (int64_t(2147483647) * 60000000 / (65535LL * 65535)) >> 12);
}

TEST(TraceMarkers, RowsDifferenceAndMeans) {
    TraceBuffer t;
    // Ta 500 with nTa 2 makes a sample period of 1000 µs, so marker 10 lies at 10000 µs and its
    // position is 100 · 10 = 1000.
    t.m_header.nTa = 500, t.m_header.nNTa = 2;
    for (int i = 0; i < kTraceSamples; ++i) {
        t.Channel(kTracePosition).anSample[size_t(i)] = 100 * i;
        t.Channel(kTraceCurrent).anSample[size_t(i)] = i % 4;
        t.Channel(kTraceRegdiff).anSample[size_t(i)] = -i;
    }
    t.DeriveSpeed();
    const SMarkerRow t1 = t.MarkerRow(10), t2 = t.MarkerRow(3);
    EXPECT_EQ(t1, (SMarkerRow{11, 10000, 2, 100, 1000, -10, 0}));
    EXPECT_EQ(t.MarkerRow(0)[kMarkSpeed], 0);
    // From sample 3 (included) to 10 (excluded), whatever the order of the markers.
    const SMarkerRow between = t.Between(t1, t2);
    // Time and position become differences from t1 to t2 (3000 - 10000 = -7000), current the
    // integer mean 10 / 7 = 1 over samples 3..9, and regdiff the mean -6.
    EXPECT_EQ(between, (SMarkerRow{0, -7000, (3 + 0 + 1 + 2 + 3 + 0 + 1) / 7, 0, -700, -6, 0}));
    EXPECT_EQ(t.Between(t1, t1), SMarkerRow{});
}

TEST(TraceZoom, FixedRangesAreSymmetricAndToggleBack) {
    const struct {
        int32_t dataMin, dataMax;
        int64_t lo, hi;
        int32_t wantMin, wantMax;
    } cases[] = {
        {-100, 50, -1000, 1000, -1000, 1000},
        {-5000, 20, -1000, 1000, -5000, 5000},
        {10, 3000, -1000, 1000, -3000, 3000},
        {-40000, 10, -32768, 32767, -40000, 40000},
    };
    // The fixed range stays the given one unless the data reach beyond it; it then becomes plus
    // and minus the larger absolute data limit, e.g. -5000 gives ±5000 and 3000 gives ±3000.
    for (const auto& c : cases) {
        TraceChannel ch;
        ch.nDataMin = c.dataMin, ch.nDataMax = c.dataMax;
        FixRange(ch, c.lo, c.hi);
        EXPECT_EQ(ch.nShowMin, c.wantMin);
        EXPECT_EQ(ch.nShowMax, c.wantMax);
    }

    TraceBuffer t;
    t.m_header.nTa = 800, t.m_header.nNTa = 1;
    for (int i = 0; i < kTraceSamples; ++i) {
        t.Channel(kTracePosition).anSample[size_t(i)] = i;
        t.Channel(kTraceCurrent).anSample[size_t(i)] = i - 100;
        t.Channel(kTraceRegdiff).anSample[size_t(i)] = 5 - i;
    }
    t.DeriveSpeed();
    t.ComputeRanges();
    const TraceBuffer before = t;
    // Zoom sets fixed ranges for current, regdiff, speed and channel 4 but keeps position; a
    // second call restores every channel as it was before.
    t.ToggleZoom(3000, 6000);
    EXPECT_EQ(t.Channel(kTraceCurrent).nShowMax, 3000);
    EXPECT_EQ(t.Channel(kTraceRegdiff).nShowMin, -32768);
    EXPECT_EQ(t.Channel(kTraceCh4).nShowMax, 32768); // symmetric around 0
    // 6000 rpm at 800 µs a sample: 327.68 increments, rounded up.
    EXPECT_EQ(t.Channel(kTraceSpeed).nShowMax, 328);
    EXPECT_EQ(t.Channel(kTracePosition), before.Channel(kTracePosition));
    t.ToggleZoom(3000, 6000);
    EXPECT_EQ(t.m_aChannel, before.m_aChannel);
}

TEST(TraceZeroMarks, EachCrossingOfARevolution) {
    TraceBuffer t;
    for (int i = 0; i < kTraceSamples; ++i)
        t.Channel(kTracePosition).anSample[size_t(i)] = 4000 + 50 * i; // crosses 4096 at 2
    t.DeriveSpeed();
    const std::vector<int> marks = t.ZeroMarks();
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front(), 2);
    // A crossing shows as the low 12 bits of the position dropping from one sample to the next.
    for (int m : marks)
        EXPECT_LT((t.Sample(kTracePosition, m) & 0xFFF), (t.Sample(kTracePosition, m - 1) & 0xFFF));
}

TEST(TracePlot, SamplesToPixelsAndBack) {
    // Left 10, top 20, right 522, bottom 220: 512 pixels for 256 samples gives x = 10 + 2i, and
    // the plot's height of 200 puts 0 of -100..100 at 120.
    const SPlotRect r{10, 20, 522, 220};
    const struct {
        int i;
        int x;
    } xs[] = {{0, 10}, {1, 12}, {255, 520}, {256, 522}};
    for (const auto& c : xs)
        EXPECT_EQ(PlotX(r, c.i, 256), c.x) << c.i;
    EXPECT_EQ(PlotY(r, -100, -100, 100), 219); // minimum on the bottom line
    EXPECT_EQ(PlotY(r, 100, -100, 100), 20);   // maximum on top
    EXPECT_EQ(PlotY(r, 0, -100, 100), 120);
    EXPECT_EQ(PlotY(r, 2000000000, -2000000000, 2000000000), 20); // no overflow
    // The inverse mapping gives -1 left of the rectangle, at or beyond its right edge, and for a
    // rectangle of width zero.
    EXPECT_EQ(PlotSampleAt(r, 10, 256), 0);
    EXPECT_EQ(PlotSampleAt(r, 521, 256), 255);
    EXPECT_EQ(PlotSampleAt(r, 522, 256), -1);
    EXPECT_EQ(PlotSampleAt(r, 9, 256), -1);
    EXPECT_EQ(PlotSampleAt(SPlotRect{5, 5, 5, 50}, 5, 256), -1);

    // Out of range breaks a DSP line; an equal range draws nothing.
    SPlotCurve c;
    // 50 lies outside 0..10, so the line breaks there into {0, 5} and {6, 7}; when dmax is set to
    // dmin, nothing is drawn.
    c.samples = {0, 5, 50, 6, 7};
    c.dmin = 0, c.dmax = 10, c.breakOutside = true;
    const auto pieces = CurvePieces(r, c, 5);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 2u);
    EXPECT_EQ(pieces[1].size(), 2u);
    c.dmax = 0;
    EXPECT_TRUE(CurvePieces(r, c, 5).empty());
}

} // namespace
