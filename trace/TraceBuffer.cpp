/*
 * Decodes the drive's header and sample replies into a TraceBuffer through field tables that
 * DecodeBlock reads, then derives what the page shows from the stored samples. TakeSample scales
 * the fourth channel by m_header's numerator and denominator, so the header has to be decoded
 * before the samples for that channel to carry values. After the last sample, DeriveSpeed has to
 * run before ComputeRanges so that the speed range covers the derived values. ToggleZoom rewrites
 * only the displayed ranges; ZeroMarks, MarkerRow, Between and Text only read the channels.
 */
#include "trace/TraceBuffer.h"

#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/WireBlock.h"
#include "pages/Umrechnung.h"

#include <algorithm>
#include <limits>

using namespace svx;

namespace {

// ---- Header replies ---------------------------------------------------------------------------

// Places of the header words as the replies carry them.
enum EHeaderSlot : int16_t { kA, kB, kC, kD, kE, kF, kFlag, kNum, kDen, kG, kHeaderSlots };

// Each entry gives a field's wire type and the slot it lands in. Headers 11 and 29 carry raw words
// that DecodeTraceHeader converts; 34 and 31 carry the settings as they are.
constexpr SWireField kHeader11[] = {
    {EWire::U16, kA}, {EWire::U16, kB}, {EWire::U16, kC}, {EWire::U16, kD}};
constexpr SWireField kHeader29[] = {
    {EWire::U16, kA}, {EWire::U16, kB}, {EWire::U16, kC}, {EWire::U16, kD}, {EWire::U16, kE}};
// Kp, Tv, Tn, Kl, Ta, nTa in the slots a..f.
constexpr SWireField kHeader34[] = {{EWire::U16, kA}, {EWire::U16, kB}, {EWire::U16, kC},
                                    {EWire::U16, kD}, {EWire::U16, kE}, {EWire::U16, kF}};
// As 34, then whether the fourth channel is there, its scale, and a word the page leaves alone.
constexpr SWireField kHeader31[] = {{EWire::U16, kA},    {EWire::U16, kB},   {EWire::U16, kC},
                                    {EWire::U16, kD},    {EWire::U16, kE},   {EWire::U16, kF},
                                    {EWire::U16, kFlag}, {EWire::I16, kNum}, {EWire::U16, kDen},
                                    {EWire::U16, kG}};

constexpr SWireBlock kBlock11{kHeader11};
constexpr SWireBlock kBlock29{kHeader29};
constexpr SWireBlock kBlock34{kHeader34};
constexpr SWireBlock kBlock31{kHeader31};

// Any code without a table gives nullptr, which both IsTraceHeaderCode and DecodeTraceHeader treat
// as not a header.
const SWireBlock* HeaderBlock(uint16_t code) {
    switch (code) {
    case cmd::kTraceHeader11:
        return &kBlock11;
    case cmd::kTraceHeader29:
        return &kBlock29;
    case cmd::kTraceHeader34:
        return &kBlock34;
    case cmd::kTraceHeader31:
        return &kBlock31;
    default:
        return nullptr;
    }
}

// ---- Sample replies ---------------------------------------------------------------------------

constexpr SWireField kSample[] = {{EWire::U32, kTracePosition},
                                  {EWire::I16, kTraceCurrent},
                                  {EWire::I16, kTraceRegdiff},
                                  {EWire::I16, kTraceCh4, 0, 1}};
constexpr SWireBlock kSampleBlock{kSample};
constexpr uint32_t kWithCh4 = 1; // the "option" that puts the fourth value on the wire

// Saturates a 64-bit intermediate to the int32 range instead of wrapping; e.g. 3000000000 becomes
// 2147483647.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

bool IsTraceHeaderCode(uint16_t code) {
    return HeaderBlock(code) != nullptr;
}

bool DecodeTraceHeader(CIntelHex& rec, STraceHeader& h) {
    const uint16_t code = rec.GetCode();
    const SWireBlock* block = HeaderBlock(code);
    if (!block) return false;
    // Zero-initialised, so slots a shorter header does not carry read as 0.
    std::array<int32_t, kHeaderSlots> slots{};
    if (!DecodeBlock(rec, *block, 0, std::span<int32_t>(slots))) return false;
    // Widens each slot to 64 bits so that the products below cannot overflow before Clamp32.
    const auto w = [&slots](int i) { return int64_t(slots[size_t(i)]); };

    STraceHeader r;
    // With a=10, b=512, c=128, d=250: Kp 160, Ta 250, Tv 512·250/256 = 500, Tn 250·256/128 = 500.
    // A c of 0 gives Tn 0 instead of dividing. Header 11 has no period count, so nNTa is 1.
    // Neither header carries Kl, so the flags stay 0.
    if (code == cmd::kTraceHeader11 || code == cmd::kTraceHeader29) {
        const int64_t a = w(kA), b = w(kB), c = w(kC), d = w(kD);
        r.nKp = Clamp32(a * 16);
        r.nTa = Clamp32(d);
        r.nTv = Clamp32((b * d) / 256);
        r.nTn = Clamp32(c != 0 ? (d * 256) / c : c);
        r.nNTa = code == cmd::kTraceHeader29 ? Clamp32(w(kE)) : 1;
        r.nFlags = 0;
    } else {
        r.nKp = Clamp32(w(kA));
        r.nTv = Clamp32(w(kB));
        r.nTn = Clamp32(w(kC));
        r.nKl = Clamp32(w(kD));
        r.nTa = Clamp32(w(kE));
        r.nNTa = Clamp32(w(kF));
        r.nFlags = kTraceKlValid;
        // Only header 31 adds the fourth-channel flag and its scale; for 34 both scale fields stay
        // 0, so TakeSample stores 0 for channel 4.
        if (code == cmd::kTraceHeader31) {
            if (w(kFlag) != 0) r.nFlags |= kTraceHasCh4;
            r.nNumerator = Clamp32(w(kNum));
            r.nDenominator = Clamp32(w(kDen));
        }
    }
    // Each recorded sample spans at least one controller period. h is written only here, so every
    // failed decode above leaves the caller's header unchanged.
    if (r.nNTa < 1) r.nNTa = 1;
    h = r;
    return true;
}

// ---- The recording ----------------------------------------------------------------------------

TraceBuffer::TraceBuffer() {
    // Position and channel 4 keep nColumn -1, so they have no scale column. Speed starts drawing
    // at sample 1 because speed[0] has no predecessor.
    m_aChannel[kTracePosition].eFormat = ETraceFormat::Position;
    m_aChannel[kTraceCurrent].eFormat = ETraceFormat::Torque;
    m_aChannel[kTraceCurrent].nColumn = kColumnTorque;
    m_aChannel[kTraceRegdiff].eFormat = ETraceFormat::Position;
    m_aChannel[kTraceRegdiff].nColumn = kColumnPosition;
    m_aChannel[kTraceSpeed].eFormat = ETraceFormat::Speed;
    m_aChannel[kTraceSpeed].nColumn = kColumnSpeed;
    m_aChannel[kTraceSpeed].nFirst = 1;
    m_aChannel[kTraceCh4].eFormat = ETraceFormat::Position;
}

bool TraceBuffer::TakeSample(int i, CIntelHex& rec) {
    if (i < 0 || i >= kTraceSamples) return false;
    const int n = rec.GetCount();
    // The reply length picks the form: only the exact size with the fourth value selects kWithCh4.
    // The channels are written only after DecodeBlock succeeds, so a failed decode changes
    // nothing.
    const uint32_t form = n == WireSize(kSampleBlock, kWithCh4) ? kWithCh4 : 0;
    std::array<int32_t, kTraceChannels> v{};
    if (!DecodeBlock(rec, kSampleBlock, form, std::span<int32_t>(v))) return false;
    for (int c : {kTracePosition, kTraceCurrent, kTraceRegdiff})
        m_aChannel[size_t(c)].anSample[size_t(i)] = v[size_t(c)];
    // Without the scale of a code-31 header the fourth value means nothing.
    const int64_t den = m_header.nDenominator;
    // Raw value 100 with numerator 3 and denominator 4 gives 75; the division truncates toward
    // zero, so -5 gives -3. The value is 0 when the reply lacks it or the denominator is 0.
    m_aChannel[kTraceCh4].anSample[size_t(i)] =
        form && den != 0 ? Clamp32(int64_t(v[kTraceCh4]) * m_header.nNumerator / den) : 0;
    return true;
}

void TraceBuffer::DeriveSpeed() {
    auto& pos = m_aChannel[kTracePosition].anSample;
    auto& speed = m_aChannel[kTraceSpeed].anSample;
    speed[0] = 0;
    // Subtracting as uint32 makes a position that wraps past the int32 limit still give the small
    // step; e.g. 2147483647 followed by -2147483648 gives 1.
    for (int i = 1; i < kTraceSamples; ++i)
        speed[size_t(i)] = int32_t(uint32_t(pos[size_t(i)]) - uint32_t(pos[size_t(i - 1)]));
}

void TraceBuffer::ComputeRanges() {
    for (TraceChannel& ch : m_aChannel) {
        // The range starts at nFirst, so speed's fixed 0 at sample 0 cannot widen it. The clamp
        // keeps the start a valid index. Setting displayed = data makes ShowsData true again,
        // which resets any zoom.
        const auto first = ch.anSample.begin() + std::clamp(ch.nFirst, 0, kTraceSamples - 1);
        const auto [lo, hi] = std::minmax_element(first, ch.anSample.end());
        ch.nDataMin = ch.nShowMin = *lo;
        ch.nDataMax = ch.nShowMax = *hi;
    }
}

int64_t TraceBuffer::SpeedRpm(int64_t v) const {
    const int64_t period = SamplePeriod_us();
    if (period == 0) return 0;
    // With v = 41 and Ta·nTa = 1000 µs: 41·60000000/1000 = 2460000, and >> 12 gives 600. For
    // negative v the shift rounds down rather than toward zero.
    return ((v * 60000000) / period) >> 12;
}

// With lo -100, hi 100 and data -150..80: m = 100 and n = -150. Since -150 < -100, the displayed
// range becomes -150..150.
void FixRange(TraceChannel& ch, int64_t lo, int64_t hi) {
    const int64_t m = std::max<int64_t>(hi, ch.nDataMax);
    const int64_t n = std::min<int64_t>(lo, ch.nDataMin);
    if (n >= -m) {
        ch.nShowMin = Clamp32(-m);
        ch.nShowMax = Clamp32(m);
    } else {
        ch.nShowMin = Clamp32(n);
        ch.nShowMax = Clamp32(-n);
    }
}

void TraceBuffer::ToggleZoom(int32_t maxCurrent, int32_t maxSpeedRpm) {
    TraceChannel& current = m_aChannel[kTraceCurrent];
    TraceChannel& regdiff = m_aChannel[kTraceRegdiff];
    TraceChannel& speed = m_aChannel[kTraceSpeed];
    TraceChannel& ch4 = m_aChannel[kTraceCh4];
    // Zoom applies only while all three show their data. If any is already fixed, the loop below
    // restores all four channels, so calling this twice toggles.
    if (current.ShowsData() && regdiff.ShowsData() && speed.ShowsData()) {
        FixRange(current, -int64_t(maxCurrent), maxCurrent);
        FixRange(regdiff, -32768, 32767);
        FixRange(ch4, -32768, 32767);
        // The speed limit in increments per sample, rounded up.
        const int64_t num = int64_t(maxSpeedRpm) * 4096 * SamplePeriod_us();
        int64_t s = num / 60000000;
        if (num % 60000000 > 0) ++s;
        FixRange(speed, -s, s);
        return;
    }
    for (TraceChannel* ch : {&current, &regdiff, &speed, &ch4}) {
        ch->nShowMin = ch->nDataMin;
        ch->nShowMax = ch->nDataMax;
    }
}

std::vector<int> TraceBuffer::ZeroMarks() const {
    std::vector<int> marks;
    const auto& pos = m_aChannel[kTracePosition].anSample;
    const auto& speed = m_aChannel[kTraceSpeed].anSample;
    for (int i = 1; i < kTraceSamples; ++i) {
        // Masking keeps the position within its 4096-increment revolution. A mark is set where
        // that fraction moves against the speed's sign; e.g. 4090 then 4101 (fraction 5) with
        // speed 11 gives (4090−5)·11 > 0, so a mark.
        const int64_t before = pos[size_t(i - 1)] & 0xFFF;
        const int64_t now = pos[size_t(i)] & 0xFFF;
        if (int64_t(speed[size_t(i)]) * (before - now) > 0) marks.push_back(i);
    }
    return marks;
}

SMarkerRow TraceBuffer::MarkerRow(int k) const {
    SMarkerRow row{};
    // Stores k + 1 so that 0 can mean "not set". An out-of-range k gives an all-zero row, which
    // reads as an unset marker.
    if (k < 0 || k >= kTraceSamples) return row;
    row[kMarkSample] = k + 1;
    row[kMarkTime] = Clamp32(TimeOf(k));
    row[kMarkCurrent] = Sample(kTraceCurrent, k);
    // Sample 0 has no speed: its row carries 0 and the marker window shows nothing for it.
    row[kMarkSpeed] = k == 0 ? 0 : Sample(kTraceSpeed, k);
    row[kMarkPosition] = Sample(kTracePosition, k);
    row[kMarkRegdiff] = Sample(kTraceRegdiff, k);
    row[kMarkCh4] = Sample(kTraceCh4, k);
    return row;
}

SMarkerRow TraceBuffer::Between(const SMarkerRow& t1, const SMarkerRow& t2) const {
    SMarkerRow row{};
    // The early return guarantees hi − lo ≥ 1 below, so the means never divide by zero.
    if (t1[kMarkSample] == 0 || t2[kMarkSample] == 0 || t1[kMarkSample] == t2[kMarkSample])
        return row;
    row[kMarkTime] = Clamp32(int64_t(t2[kMarkTime]) - t1[kMarkTime]);
    // The position difference is taken in unsigned 32 bits, as in DeriveSpeed, so a wrapped
    // position still gives the short distance.
    row[kMarkPosition] = int32_t(uint32_t(t2[kMarkPosition]) - uint32_t(t1[kMarkPosition]));
    const int lo = std::min(t1[kMarkSample], t2[kMarkSample]) - 1;
    const int hi = std::max(t1[kMarkSample], t2[kMarkSample]) - 1;
    int64_t current = 0, regdiff = 0;
    // Markers at samples 3 and 7 (stored as 4 and 8) average samples 3 through 6 over 4 values.
    for (int i = lo; i < hi; ++i) {
        current += Sample(kTraceCurrent, i);
        regdiff += Sample(kTraceRegdiff, i);
    }
    row[kMarkCurrent] = int32_t(current / (hi - lo));
    row[kMarkRegdiff] = int32_t(regdiff / (hi - lo));
    return row;
}

std::string TraceBuffer::Text(const CUmrechnung& u, int c, int64_t value) const {
    switch (m_aChannel[size_t(c)].eFormat) {
    case ETraceFormat::Torque:
        return u.TorqueText(value);
    case ETraceFormat::Speed:
        // The speed channel stores increments per sample; it is converted to rpm before the unit
        // conversion formats it.
        return u.SpeedText(SpeedRpm(value));
    case ETraceFormat::Position:
    default:
        return u.PositionText(value);
    }
}
