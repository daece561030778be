/*
 * Tests CUmrechnung, which converts between drive increments and user units for position, speed
 * and torque. Recompute derives each conversion from the settings and the gear set by SetGetriebe,
 * and torque also goes through the current factor set by SetStromfaktor. Each conversion is a
 * ratio a/b: a text value is the drive value times b divided by a, printed with the ratio's
 * format. The tests also cover the helpers for rounding, number scanning and the display-unit
 * rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pages/Umrechnung.h"

namespace {

// Only the six fields the conversion reads are set; any other setting keeps its default.
SSystemSettings Make(int einheit, int zeit, int antriebMenge, int antriebEinheit, int anwenderMenge,
                     int anwenderEinheit) {
    SSystemSettings s;
    s[kEinheit] = einheit;
    s[kZeitbasis] = zeit;
    s[kAntriebMenge] = antriebMenge;
    s[kAntriebEinheit] = antriebEinheit;
    s[kAnwenderMenge] = anwenderMenge;
    s[kAnwenderEinheit] = anwenderEinheit;
    return s;
}

// Ratios compare as fractions: the same ratio in other terms converts the same.
bool SameRatio(const SRatio& r, int64_t a, int64_t b) {
    // Cross-multiplying accepts a reduced or unreduced form, so 4096000/1000000 matches 512/125.
    return r.a * b == r.b * a;
}

struct SConfigCase {
    const char* name;
    SSystemSettings settings;
    uint32_t gearIn, gearOut;
    int64_t posA, posB;
    const char* posFormat;
    int64_t speedA, speedB;
    const char* speedFormat;
    int64_t torqueA, torqueB;
    const char* posUnit;
    const char* speedUnit;
    const char* torqueUnit;
    const char* text4096; // position text of 4096 increments
    const char* text3000; // speed text of 3000 rpm
};

// Text is value * b / a. For the spindle, 4096 * 5 / 2048 = 10.000 mm and 3000 * 10 / 1 = 30000
// mm/min. For the 3:1 gear, 4096 * 15 / 512 = 120.00 degrees and 3000 * 2 = 6000 degrees per
// second. In the last row, 3000 * 1 / 60 = 50.00 Inc/s; there the drive and user quantities leave
// position unchanged.
const SConfigCase kConfigs[] = {
    // 1 Resolverincrement = 1 Umdrehung: increments shown as they are, rpm x 4096.
    {"defaults", Make(kUmdrehung, 0, 1, kResolverincrement, 1, 0), 1, 1, 1, 1, "%.0f", 1, 4096,
     "%.0f", 4096000, 1000000, "", "/min", "\xC2\xB5Nm", "4096", "12288000"},
    {"motor revolution", Make(kUmdrehung, 0, 1, kMotorumdrehung, 1, 0), 1, 1, 4096, 1, "%.4f", 1, 1,
     "%.0f", 1, 1, "", "/min", "mNm", "1.0000", "3000"},
    // 1 Motorumdrehung = 10 mm, shown in mm: torque as a force in dN, 44/7 standing for 2 pi.
    {"spindle 10 mm", Make(kMillimeter, 0, 1, kMotorumdrehung, 10, 4), 1, 1, 2048, 5, "%.3f", 1, 10,
     "%.0f", 35, 220, "mm", "mm/min", "dN", "10.000", "30000"},
    {"gear 3:1 in degrees per second", Make(kWinkelGrad, 1, 1, kGetriebeumdrehung, 1, 0), 3, 1, 512,
     15, "%.2f", 1, 2, "%.0f", 1, 3, "\xC2\xB0", "\xC2\xB0/s", "mNm", "120.00", "6000"},
    {"increments", Make(kIncrement, 0, 1, kMotorumdrehung, 1, 0), 1, 1, 1, 1, "%.0f", 1, 1, "%.0f",
     1, 1, "Inc", "/min", "mNm", "4096", "3000"},
    {"increments per second", Make(kIncrement, 1, 7, kMotorumdrehung, 3, 4), 1, 1, 1, 1, "%.0f", 60,
     1, "%.2f", 1, 1, "Inc", "/s", "mNm", "4096", "50.00"},
};

TEST(Umrechnung, ConfigurationsGiveTheirRatiosFormatsAndUnits) {
    for (const auto& c : kConfigs) {
        SCOPED_TRACE(c.name);
        CUmrechnung u;
        u.SetGetriebe(c.gearIn, c.gearOut);
        u.Recompute(c.settings);
        EXPECT_EQ(u.PositionRatio().a, c.posA);
        EXPECT_EQ(u.PositionRatio().b, c.posB);
        EXPECT_STREQ(u.PositionRatio().Format(), c.posFormat);
        EXPECT_EQ(u.SpeedRatio().a, c.speedA);
        EXPECT_EQ(u.SpeedRatio().b, c.speedB);
        EXPECT_STREQ(u.SpeedRatio().Format(), c.speedFormat);
        EXPECT_TRUE(SameRatio(u.TorqueRatio(), c.torqueA, c.torqueB))
            << u.TorqueRatio().a << "/" << u.TorqueRatio().b;
        EXPECT_EQ(u.PositionUnit(), c.posUnit);
        EXPECT_EQ(u.SpeedUnit(), c.speedUnit);
        // Every configuration gives the acceleration unit as its speed unit followed by "*1/s".
        EXPECT_EQ(u.AccelerationUnit(), std::string(c.speedUnit) + "*1/s");
        EXPECT_EQ(u.TorqueUnit(), c.torqueUnit);
        EXPECT_EQ(u.PositionText(4096), c.text4096);
        EXPECT_EQ(u.SpeedText(3000), c.text3000);
    }
}

TEST(Umrechnung, ChangingTheGearRecomputesFromTheLastSettings) {
    CUmrechnung u;
    u.Recompute(Make(kUmdrehung, 0, 1, kGetriebeumdrehung, 1, 0));
    // The default gear is 1:1. After SetGetriebe(5, 2) the last settings are applied again, so
    // 4096 * 5 / 2 = 10240 without a new Recompute.
    EXPECT_EQ(u.PositionRatio(), (SRatio{4096, 1, 4}));
    u.SetGetriebe(5, 2);
    EXPECT_EQ(u.PositionRatio(), (SRatio{10240, 1, 5}));
}

TEST(Umrechnung, QuantityNamesFollowTheDisplayUnit) {
    CUmrechnung u;
    u.Recompute(Make(kWinkelSekunde, 0, 1, kMotorumdrehung, 1, 0));
    EXPECT_STREQ(u.SpeedName(), "Drehzahl");
    EXPECT_STREQ(u.TorqueName(), "Moment");
    u.Recompute(Make(kMeter, 0, 1, kMotorumdrehung, 1, 1));
    EXPECT_STREQ(u.SpeedName(), "Geschwindigkeit");
    EXPECT_STREQ(u.TorqueName(), "Kraft");
}

// A fraction of 0.495 or more rounds away from zero, so 2.497 gives 3. The value is taken as a
// float first, so 2.495 falls just below the threshold and gives 2. Results saturate at plus or
// minus 2147483647, and NaN gives 0.
TEST(Umrechnung, RoundingUsesSinglePrecisionAndTheThreshold0495) {
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {2.49, 2},           {2.497, 3},
        {-0.5, -1},          {0.5, 1},
        {0.49, 0},           {2.495, 2}, // 2.495f has a fraction just below 0.495
        {-2.497, -3},        {-0.49, 0},
        {3e9, 2147483647},   {-3e9, -2147483647},
        {1e300, 2147483647}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SvxRound(c.value), c.expected) << c.value;
}

TEST(Umrechnung, FromUserIsLimitedTo2147483647Increments) {
    CUmrechnung u;
    // With the ratio 2048/5, 10 mm becomes 10 * 2048 / 5 = 4096 increments.
    u.Recompute(Make(kMillimeter, 0, 1, kMotorumdrehung, 10, 4)); // (2048, 5)
    EXPECT_EQ(u.PositionFromUser(10.0f), 4096);
    EXPECT_EQ(u.PositionFromUser(6e9f), 2147483647);
    EXPECT_EQ(u.PositionFromUser(-6e9f), -2147483647);
    EXPECT_EQ(u.PositionFromText("1e30"), 2147483647);
    EXPECT_EQ(u.PositionFromText("-1e45"), -2147483647); // beyond single precision
    EXPECT_EQ(u.PositionFromText("1e-50"), 0);
    EXPECT_EQ(u.SpeedFromText("-1e12"), -2147483647);
    EXPECT_EQ(u.PositionFromUser(0.0f), 0);
}

TEST(Umrechnung, TextsAreScannedAsNumbers) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{" 12.5mm", 12.5f}, {"+3", 3.0f}, {"-0.25", -0.25f}, {"1,5", 1.0f},
                 {"abc", 0.0f},      {"", 0.0f},   {"+-1", 0.0f},     {".5", 0.5f}};
    // Leading blanks and a sign are accepted, and scanning stops at the first character that
    // cannot continue a number. So "1,5" reads as 1, and text with no number reads as 0.
    for (const auto& c : cases)
        EXPECT_EQ(ScanFloat(c.text), c.value) << c.text;
}

TEST(Umrechnung, SpeedValueKeepsSixSignificantDigits) {
    CUmrechnung u; // defaults: rpm x 4096
    // 3001 * 4096 = 12292096 is exact as text, while SpeedValue is a float holding 12292100;
    // reading the text back still gives 3001.
    EXPECT_EQ(u.SpeedText(3001), "12292096");
    EXPECT_EQ(u.SpeedValue(3001), 12292100.0f);
    EXPECT_EQ(u.SpeedFromText("12292096"), 3001);
}

TEST(Umrechnung, TorqueGoesThroughTheCurrentFactor) {
    CUmrechnung u;
    u.SetStromfaktor(1500);
    u.Recompute(Make(kUmdrehung, 0, 1, kMotorumdrehung, 1, 0)); // mNm, ratio 1:1
    // With a current factor of 1500, 1234 becomes 1234 * 1.5 = 1851 mNm, and 1851 converts back to
    // 1234.
    EXPECT_EQ(u.TorqueText(1234), "1851");
    EXPECT_FLOAT_EQ(u.TorqueValue(1234), 1851.0f);
    EXPECT_EQ(u.TorqueFromUser(1851.0f), 1234);
    EXPECT_EQ(u.TorqueFromText("0"), 0);

    u.Recompute(Make(kMillimeter, 0, 1, kMotorumdrehung, 10, 4)); // dN
    u.SetStromfaktor(1000);
    // 1000 mNm on a 10 mm spindle push with 2 pi x 100 N = 6283 dN; 44/7 gives 6285.
    EXPECT_EQ(u.TorqueText(1000), "6285");
    EXPECT_EQ(u.TorqueFromUser(6285.0f), 1000);
    // A current factor of 0 gives 0 instead of dividing by zero.
    EXPECT_EQ(TorqueFromMilliNm(5.0f, 0), 0);
}

TEST(Umrechnung, DisplayUnitMustFitTheUserUnit) {
    // The return value is true only when the rule changed the display unit. Millimetres fit user
    // unit 4. User unit 0 forces Increment. Minutes of angle fit user unit 0, but not user unit 5.
    SSystemSettings s = Make(kMillimeter, 0, 1, kMotorumdrehung, 10, 4);
    EXPECT_FALSE(ApplyEinheitRule(s));
    s[kAnwenderEinheit] = 0; // mm -> Umdrehung
    EXPECT_TRUE(ApplyEinheitRule(s));
    EXPECT_EQ(s[kEinheit], kIncrement);
    s[kEinheit] = kWinkelMinute;
    EXPECT_FALSE(ApplyEinheitRule(s));
    s[kAnwenderEinheit] = 5; // µm
    EXPECT_TRUE(ApplyEinheitRule(s));
    EXPECT_EQ(s[kEinheit], kIncrement);
}

// Settings out of their ranges come from broken files or replies; they must neither divide
// by zero nor overflow nor take ages to reduce.
TEST(Umrechnung, BrokenSettingsStillGiveUsableRatios) {
    CUmrechnung u;
    // A zero gear output, a zero drive quantity, a negative user quantity and user unit 99 must
    // still give ratios of at least 1, and a torque text for the largest value.
    u.SetGetriebe(65521, 0);
    u.Recompute(Make(kWinkelSekunde, 1, 0, kGetriebeumdrehung, -5, 99));
    EXPECT_GE(u.PositionRatio().a, 1);
    EXPECT_GE(u.TorqueRatio().a, 1);
    EXPECT_EQ(u.TorqueText(std::numeric_limits<int32_t>::max()).empty(), false);

    u.SetGetriebe(65521, 65519); // coprime terms far beyond 64 bits
    u.Recompute(Make(kWinkelSekunde, 1, 65000, kGetriebeumdrehung, 64997, 5));
    const SRatio& p = u.PositionRatio();
    EXPECT_GE(p.a, 1);
    EXPECT_GE(p.b, 1);
    // increments per µm x 10^6 per metre, shown per 1296000th
    const double expected = 65521.0 * 4096 * 65000 * 1e6 / (65519.0 * 64997 * 1296000.0);
    EXPECT_NEAR(double(p.a) / double(p.b), expected, expected * 1e-9);
}

} // namespace
