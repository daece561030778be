#include "pages/Umrechnung.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "drivelink/StringTable.h"

const std::array<const char*, kEinheitCount> kEinheitNamen = {
    "Umdrehung", "Winkel-Grad", "Winkel-Minute", "Winkel-Sekunde", "Increment", "m", "dm",
    "cm",        "mm",          "\xC2\xB5m"};
const std::array<const char*, kAntriebEinheitCount> kAntriebEinheitNamen = {
    "Resolverincrement", "Motorumdrehung", "Getriebeumdrehung"};
const std::array<const char*, kAnwenderEinheitCount> kAnwenderEinheitNamen = {
    "Umdrehung", "m", "dm", "cm", "mm", "\xC2\xB5m"};
const std::array<const char*, kZeitbasisCount> kZeitbasisNamen = {"min", "sec"};

namespace {

constexpr int64_t kIncrementsPerRev = 4096;

// Display units: unit text and display units per revolution or per metre.
constexpr std::array<const char*, kEinheitCount> kEinheitText = {
    "", "\xC2\xB0", "'", "\"", "Inc", "m", "dm", "cm", "mm", "\xC2\xB5m"};
constexpr std::array<int64_t, kEinheitCount> kEinheitFaktor = {1, 360, 21600, 1296000, 4096,
                                                               1, 10,  100,   1000,    1000000};
// User units ("Umrechnung"): user units per revolution or per metre.
constexpr std::array<int64_t, kAnwenderEinheitCount> kAnwenderFaktor = {1,   1,    10,
                                                                        100, 1000, 1000000};

constexpr std::array<const char*, 7> kFormats = {"%.0f", "%.1f", "%.2f", "%.3f",
                                                 "%.4f", "%.5f", "%.6f"};

// A stored index outside its list (a broken file or drive reply) must not reach the tables.
int Index(int32_t value, int count, int fallback) {
    return value >= 0 && value < count ? value : fallback;
}

// Lowest terms. Stepping d = 2, 3, ... over both terms ends in the same place as dividing by
// their greatest common divisor, which does not take ages on large coprime terms.
void Reduce(SRatio& r) {
    if (r.a < 2 || r.b < 2) return;
    const int64_t g = std::gcd(r.a, r.b);
    r.a /= g;
    r.b /= g;
}

// r.a *= ma, r.b *= mb, then reduce. Cancelling across first gives the same lowest terms
// without overflowing on the way; should even those not fit, both terms are halved until
// they do, which keeps the ratio as close as 64 bits allow.
void MulReduce(SRatio& r, int64_t ma, int64_t mb) {
    int64_t g = std::gcd(ma, r.b);
    if (g > 1) ma /= g, r.b /= g;
    g = std::gcd(mb, r.a);
    if (g > 1) mb /= g, r.a /= g;
    __int128 a = __int128(r.a) * ma;
    __int128 b = __int128(r.b) * mb;
    constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
    while (a > kMax || b > kMax) {
        a = (a + 1) / 2;
        b = (b + 1) / 2;
    }
    r.a = int64_t(a);
    r.b = int64_t(b);
    Reduce(r);
}

int Digits(const SRatio& r) {
    if (r.a <= r.b) return 0;
    const int64_t q = r.a / r.b;
    int digits = 1;
    for (int64_t limit = 10; digits < 6 && q > limit; limit *= 10)
        ++digits;
    return digits;
}

// Picks the SI prefix of the torque ratio and scales the ratio to it.
const char* Prefix(SRatio& t) {
    Reduce(t);
    if (t.b < t.a) {
        MulReduce(t, 1, 10);
        if (t.b >= t.a) return "d";
        MulReduce(t, 1, 10);
        if (t.b >= t.a) return "c";
        MulReduce(t, 1, 10);
        if (t.b >= t.a) return "m";
        MulReduce(t, 1, 1000);
        return "\xC2\xB5";
    }
    if (t.b / t.a <= 1000) return "";
    MulReduce(t, 1000, 1);
    if (t.b / t.a <= 1000) return "k";
    MulReduce(t, 1000, 1);
    return "M";
}

// value * b / a in 64 bits, truncating; a product that would not fit is taken in 128 bits
// and the result limited to 64 bits.
int64_t MulDiv(int64_t value, const SRatio& r) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(value, r.b, &product)) return product / r.a;
    const __int128 q = __int128(value) * r.b / r.a;
    constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
    return int64_t(std::clamp<__int128>(q, -kMax, kMax));
}

double Scaled(int64_t value, const SRatio& r) {
    return double(value) * double(r.b) / double(r.a);
}

} // namespace

const char* SRatio::Format() const {
    return kFormats[size_t(std::clamp(digits, 0, 6))];
}

int32_t SvxRound(double value) {
    if (std::isnan(value)) return 0;
    if (std::fabs(value) >= double(std::numeric_limits<float>::max()))
        return value > 0 ? kLimit : -kLimit;
    const float v = float(value);
    if (std::fabs(v) < 0.5f) return 0;
    const float whole = std::trunc(v);
    const float fraction = v - whole;
    int64_t i = int64_t(std::clamp(double(whole), -double(kLimit), double(kLimit)));
    if (fraction >= 0.495)
        ++i;
    else if (fraction <= -0.495)
        --i;
    return int32_t(std::clamp<int64_t>(i, -kLimit, kLimit));
}

int32_t TorqueToMilliNm(int64_t value, uint32_t f) {
    return SvxRound(float(value) * 0.001f * float(f));
}

float TorqueNumber(int64_t value, uint32_t f) {
    return float(value) * 0.001f * float(f);
}

int32_t TorqueFromMilliNm(float torque, uint32_t f) {
    // Without a current factor no torque maps back to a drive value.
    if (torque == 0 || f == 0) return 0;
    return SvxRound(torque * 1000.0f / float(f));
}

float ScanFloat(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return 0;
    float value = 0;
    const auto res = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // "%f" gives infinity for a number too large, zero for one too small.
        const std::string_view number(text.data() + pos, size_t(res.ptr - (text.data() + pos)));
        const bool tiny = number.find("e-") != number.npos || number.find("E-") != number.npos;
        value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    } else if (res.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

std::string FormatFixed(double value, int digits) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   std::clamp(digits, 0, 6));
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

std::string FormatGeneral(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

bool ApplyEinheitRule(SSystemSettings& s) {
    const bool umdrehung = s[kAnwenderEinheit] == 0;
    const int lo = umdrehung ? kUmdrehung : kIncrement;
    const int hi = umdrehung ? kIncrement : kMikrometer;
    if (s[kEinheit] >= lo && s[kEinheit] <= hi) return false;
    s[kEinheit] = kIncrement;
    return true;
}

void CUmrechnung::SetGetriebe(uint32_t eingang, uint32_t abtrieb) {
    if (eingang == m_nGetriebeEingang && abtrieb == m_nGetriebeAbtrieb) return;
    m_nGetriebeEingang = eingang;
    m_nGetriebeAbtrieb = abtrieb;
    Recompute(m_Settings);
}

void CUmrechnung::Recompute(const SSystemSettings& s) {
    m_Settings = s;
    const int einheit = Index(s[kEinheit], kEinheitCount, kIncrement);
    const int antrieb = Index(s[kAntriebEinheit], kAntriebEinheitCount, kResolverincrement);
    const int anwender = Index(s[kAnwenderEinheit], kAnwenderEinheitCount, 0);
    // Quantities and gear outside their ranges (a broken file or reply) would give a zero
    // term and a division by zero in every conversion.
    const int64_t antriebMenge = std::clamp(s[kAntriebMenge], kMengeMin, kMengeMax);
    const int64_t anwenderMenge = std::clamp(s[kAnwenderMenge], kMengeMin, kMengeMax);

    m_strPositionUnit = kEinheitText[size_t(einheit)];
    if (einheit == kIncrement) {
        m_Position = m_Speed = m_Torque = SRatio{};
        m_strTorqueUnit = "mNm";
        m_strSpeedUnit.clear();
    } else {
        SRatio r; // a: drive side, b: user side
        if (antrieb == kGetriebeumdrehung)
            MulReduce(r, std::max<int64_t>(m_nGetriebeEingang, 1),
                      std::max<int64_t>(m_nGetriebeAbtrieb, 1));
        if (antrieb != kResolverincrement) MulReduce(r, kIncrementsPerRev, 1);

        // Increments per revolution or per metre.
        m_Position = r;
        MulReduce(m_Position, antriebMenge, anwenderMenge);
        MulReduce(m_Position, kAnwenderFaktor[size_t(anwender)], 1);
        m_Torque = SRatio{m_Position.b, m_Position.a, 0};

        MulReduce(m_Position, 1, kEinheitFaktor[size_t(einheit)]);
        m_Speed = m_Position;
        MulReduce(m_Speed, 1, kIncrementsPerRev);

        MulReduce(m_Torque, kIncrementsPerRev, 1);
        MulReduce(m_Torque, 1000, 1);
        const char* unit = "Nm";
        if (anwender != 0) {
            unit = "N";
            MulReduce(m_Torque, 7, 44); // 44/7 stands for 2 pi
        }
        m_strTorqueUnit = std::string(Prefix(m_Torque)) + unit;
        m_strSpeedUnit = m_strPositionUnit;
    }
    if (s[kZeitbasis] == 1) {
        m_strSpeedUnit += "/s";
        MulReduce(m_Speed, 60, 1);
    } else {
        m_strSpeedUnit += "/min";
    }
    Reduce(m_Position);
    Reduce(m_Speed);
    Reduce(m_Torque);
    m_Position.digits = Digits(m_Position);
    m_Speed.digits = Digits(m_Speed);
}

const char* CUmrechnung::SpeedName() const {
    return svx::LoadString(m_Settings[kEinheit] >= kMeter ? 124 : 126);
}

const char* CUmrechnung::TorqueName() const {
    return svx::LoadString(m_Settings[kEinheit] >= kMeter ? 125 : 127);
}

std::string CUmrechnung::PositionText(int64_t increments) const {
    return FormatFixed(Scaled(increments, m_Position), m_Position.digits);
}

double CUmrechnung::PositionValue(int64_t increments) const {
    return Scaled(increments, m_Position);
}

int32_t CUmrechnung::PositionFromUser(float value) const {
    if (value == 0) return 0;
    return SvxRound(double(m_Position.a) * value / double(m_Position.b));
}

int32_t CUmrechnung::PositionFromText(std::string_view text) const {
    return PositionFromUser(ScanFloat(text));
}

std::string CUmrechnung::SpeedText(int64_t speed) const {
    return FormatFixed(Scaled(speed, m_Speed), m_Speed.digits);
}

float CUmrechnung::SpeedValue(int64_t speed) const {
    // Six significant digits, as the number is shown.
    return ScanFloat(FormatGeneral(Scaled(speed, m_Speed)));
}

int32_t CUmrechnung::SpeedFromUser(float value) const {
    if (value == 0) return 0;
    return SvxRound(double(m_Speed.a) * value / double(m_Speed.b));
}

int32_t CUmrechnung::SpeedFromText(std::string_view text) const {
    return SpeedFromUser(ScanFloat(text));
}

int64_t CUmrechnung::TorqueDrive(int64_t torque) const {
    return MulDiv(torque, m_Torque);
}

std::string CUmrechnung::TorqueText(int64_t torque) const {
    return std::to_string(TorqueToMilliNm(TorqueDrive(torque), m_nStromfaktor));
}

float CUmrechnung::TorqueValue(int64_t torque) const {
    return ScanFloat(FormatGeneral(TorqueNumber(TorqueDrive(torque), m_nStromfaktor)));
}

int32_t CUmrechnung::TorqueFromUser(float value) const {
    return TorqueFromMilliNm(value * float(m_Torque.a) / float(m_Torque.b), m_nStromfaktor);
}

int32_t CUmrechnung::TorqueFromText(std::string_view text) const {
    return TorqueFromUser(ScanFloat(text));
}
