/*
 * Implements the drive's position-loop trace, its signal-processor trace, and the command handlers
 * that arm them and read them out. CSimTrace goes Idle, Armed, Recording, Complete. The arm calls
 * set the trigger and the sample schedule, and Period runs once per controller period, keeping
 * recent periods in a ring so that samples before the trigger can still be taken. On the 256th
 * sample it publishes the recording together with the header captured at arm time. SimTracePoint
 * derives one period's values from the axis speed and acceleration, and CSimDsp fills four
 * channels with synthetic waveforms on each arm.
 */
#include "sim/SimTrace.h"

#include "drivelink/Intelhex.h"
#include "sim/SimCommands.h"
#include "sim/SimDrive.h"

#include <algorithm>
#include <cmath>

namespace {

// Bits of code 28's flags byte: kOr joins the status and record conditions with or instead of and;
// the edge bits turn the status test into an edge test.
constexpr uint8_t kOr = 0x01;
constexpr uint8_t kRising = 0x02;
constexpr uint8_t kFalling = 0x04;
// Drive option bits needed by code 28, code 34, the fourth channel (with code 31) and code 0x21 in
// turn.
constexpr uint32_t kOptionTraceHeader = 0x80;
constexpr uint32_t kOptionLage = 0x100;
constexpr uint32_t kOptionSignal = 0x400;
constexpr uint32_t kOptionDsp = 0x200;
// Controller group: KL, KP, Tn, Tv, Ta, ..., the signal last.
enum { kKL, kKP, kTn, kTv, kTa };
constexpr int kSignalIndex = 15;

// Sets only the error code; every caller returns straight after, before writing any reply word.
void Fail(CSimRequest& req, int error) {
    req.m_nError = error;
}

// Clamps instead of wrapping: -5 gives 0 and 70000 gives 65535.
uint16_t U16(int64_t v) {
    return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF));
}

// Reads a big-endian word; callers check the length before calling.
uint16_t Word(const std::vector<uint8_t>& d, size_t at) {
    return uint16_t((d[at] << 8) | d[at + 1]);
}

SSimTraceHeader HeaderOf(CSimDrive& d, uint16_t nTa) {
    const int32_t* r = d.Group(kGroupRegler);
    SSimTraceHeader h;
    h.nKp = U16(r[kKP]);
    h.nKl = U16(r[kKL]);
    h.nTn = U16(r[kTn]);
    h.nTv = U16(r[kTv]);
    h.nTa = U16(r[kTa]);
    h.nNTa = std::max<uint16_t>(nTa, 1);
    // Without the signal option the header names no signal, so the fourth channel reads as none.
    h.nSignal = (d.m_nOptions & kOptionSignal) ? U16(r[kSignalIndex]) : 0;
    return h;
}

} // namespace

// ---- The position loop's trace ----------------------------------------------------------------

void CSimTrace::ArmSimple(uint16_t mask, int8_t record, const SSimTraceHeader& header) {
    // Code 10 becomes a single-block arm with count 257: the start is 257 − 1 − 256 = 0, so the
    // first sample is the trigger period itself and the ring holds one point.
    ArmBlocks(mask, record, kOr, 1, uint16_t(1 + kSamples), header);
    m_bEdges = false;
}

void CSimTrace::ArmBlocks(uint16_t mask, int8_t record, uint8_t flags, uint16_t blocks,
                          uint16_t count, const SSimTraceHeader& header) {
    m_nMask = mask;
    m_nRecord = record;
    m_nFlags = flags;
    m_bEdges = (flags & (kRising | kFalling)) != 0;
    m_nSpacing = std::max<int>(blocks, 1);
    // The count runs from the trigger to the end of the recording: the recording starts
    // count − 1 − 256·blocks periods after the trigger (before it when that is negative).
    m_nStart = int64_t(count) - 1 - int64_t(kSamples) * m_nSpacing;
    // Sized to reach back to the first sample: blocks 2 and count 100 give a start of 99 − 512 =
    // −413 and a ring of 414 periods; a start of zero or more needs one entry.
    m_ring.assign(size_t(std::max<int64_t>(-m_nStart, 0) + 1), SSimTracePoint{});
    m_armedHeader = header;
    // The spacing replaces the caller's nNTa in the stored header.
    m_armedHeader.nNTa = uint16_t(m_nSpacing);
    m_bFirst = true;
    m_nPeriod = 0;
    m_nNext = 0;
    m_eState = EState::Armed;
}

bool CSimTrace::Condition(uint16_t status, int record) const {
    const bool statusUsed = m_nMask != 0;
    const bool recordUsed = m_nRecord >= 0;
    bool st = false;
    if (statusUsed) {
        const bool now = (status & m_nMask) != 0;
        const bool before = (m_nLastStatus & m_nMask) != 0;
        // An edge compares with the previous period's status; m_bFirst suppresses one on the first
        // period, which has nothing before it.
        if (m_bEdges)
            st = !m_bFirst && (((m_nFlags & kRising) && !before && now) ||
                               ((m_nFlags & kFalling) && before && !now));
        else
            st = now;
    }
    const bool rec = recordUsed && record == m_nRecord;
    if (statusUsed && recordUsed) return (m_nFlags & kOr) ? st || rec : st && rec;
    if (statusUsed) return st;
    if (recordUsed) return rec;
    // No mask and a negative record trigger on the very first period.
    return true; // nothing to wait for
}

void CSimTrace::Take(int j, const SSimTracePoint& point) {
    m_aRecording[size_t(j)] = point;
}

void CSimTrace::Period(uint16_t status, int record, const SSimTracePoint& point) {
    if (!Active()) return;
    const int64_t p = m_nPeriod++;
    const int64_t capacity = int64_t(m_ring.size());
    m_ring[size_t(p % capacity)] = point;
    if (m_eState == EState::Armed) {
        if (Condition(status, record)) {
            m_eState = EState::Recording;
            m_nTrigger = p;
        }
        // Only updated while armed, because edges matter only before the trigger.
        m_nLastStatus = status;
        m_bFirst = false;
    }
    if (m_eState != EState::Recording) return;
    // Periods before the arm do not exist, so samples that reach back before period 0 repeat
    // period 0.
    const int64_t oldest = std::max<int64_t>(0, p - capacity + 1);
    while (m_nNext < kSamples) {
        // Sample j falls due at trigger + start + j·spacing, and all samples already due are taken
        // now; with start −413 and spacing 2, samples 0..206 are taken at the trigger.
        const int64_t t = m_nTrigger + m_nStart + int64_t(m_nNext) * m_nSpacing;
        if (t > p) break;
        // Before the arm there is nothing: the first period recorded stands in for it.
        const int64_t at = std::max(t, oldest);
        Take(m_nNext++, at == p ? point : m_ring[size_t(at % capacity)]);
    }
    // The recording and its header are published together only when complete, and the ring's
    // memory is released.
    if (m_nNext == kSamples) {
        m_aSample = m_aRecording;
        m_header = m_armedHeader;
        m_eState = EState::Complete;
        m_ring.clear();
        m_ring.shrink_to_fit();
    }
}

SSimTracePoint SimTracePoint(const CSimAxis& axis, uint16_t signal) {
    const double speed = axis.Speed_rpm();
    const double accel = axis.Accel_rpm_s();
    // Current: the acceleration plus friction while turning; the control difference grows
    // with speed and lags behind the acceleration.
    const double current = accel / 20.0 + (speed > 0.5 ? 40 : speed < -0.5 ? -40 : 0);
    const double regdiff = speed * 4096.0 / 60.0 / 200.0 + accel / 500.0;
    // Rounds, then clamps to ±32767.
    auto i16 = [](double v) { return int16_t(std::clamp<long>(std::lround(v), -32767L, 32767L)); };
    SSimTracePoint pt;
    // Rounded through 64 bits and cut to the low 32, so the position wraps instead of saturating.
    pt.nPosition = int32_t(uint32_t(int64_t(std::llround(axis.Position()))));
    pt.nCurrent = i16(current);
    pt.nRegdiff = i16(regdiff);
    // The controller signal chosen, in eighths: currents follow the torque, voltages the speed.
    const bool voltage = (signal & 0xFF00) == 0x0100 && (signal & 0xFF) >= 3;
    double ch4 = 0;
    switch (signal & 0xFF00) {
    case 0x0100:
        ch4 = voltage ? speed / 10.0 : current;
        if ((signal & 0xFF) == 2 || (signal & 0xFF) == 4) ch4 /= 8.0; // the d components
        break;
    case 0x0200:
        ch4 = current * 0.9;
        break;
    case 0x0300:
        ch4 = (signal & 0xFF) == 2 ? 565.0 - std::fabs(speed) / 240.0 : std::fabs(speed) / 12.0;
        break;
    default:
        break;
    }
    // Stored scaled by denominator/numerator, so a reader applying 1/8 gets the raw value back; a
    // current of 40 is stored as 320.
    pt.nCh4 = i16(ch4 * CSimTrace::kDenominator / CSimTrace::kNumerator);
    return pt;
}

// ---- The signal processor -----------------------------------------------------------------------

uint16_t CSimDsp::Waveform(uint16_t address, int i, int phase) {
    constexpr double kPi = 3.14159265358979323846;
    // Bits 0–5 set a period of 25..214 samples, bits 0–7 an amplitude of 2000..17300, and bits 8–9
    // the shape.
    const int period = 25 + (address & 0x3F) * 3; // samples
    const double amplitude = 2000.0 + double(address & 0xFF) * 60.0;
    // The phase shifts each arm by 7 samples, so successive recordings differ.
    const double x = double((i + phase * 7) % period) / period;
    double v = 0;
    switch ((address >> 8) & 3) {
    case 0:
        v = std::sin(2 * kPi * x);
        break;
    case 1:
        v = x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
        break;
    case 2:
        v = x < 0.5 ? 1 : -1;
        break;
    default:
        v = 2 * x - 1;
        break;
    }
    // An address with its top bit set holds an unsigned quantity around mid-scale.
    if (address & 0x0800) return uint16_t(std::lround(32768.0 + v * amplitude));
    // A negative value keeps its two's-complement bit pattern in the unsigned word.
    return uint16_t(int16_t(std::lround(v * amplitude)));
}

void CSimDsp::Arm() {
    // The arm count is the phase passed to Waveform.
    ++m_nArms;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kSamples; ++i)
            m_aSamples[size_t(c)][size_t(i)] = Waveform(m_anAddress[size_t(c)], i, m_nArms);
    m_bValid = true;
}

// ---- Command handlers
// ----------------------------------------------------------------------------

void SimOnTraceArm(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const std::vector<uint8_t>& data = req.m_abData;
    // Code 10 carries a mask word and a record byte; code 28 adds the flags, a blocks word and a
    // count word.
    if (req.m_nCode == 0x000A) {
        if (data.size() != 3) return Fail(req, kErrBlock);
        d.m_trace.ArmSimple(Word(data, 0), int8_t(data[2]), HeaderOf(d, 1));
        return;
    }
    if (!(d.m_nOptions & kOptionTraceHeader)) return Fail(req, kErrUnknown);
    if (data.size() != 8) return Fail(req, kErrBlock);
    const uint16_t blocks = Word(data, 4);
    // Only 1..255 blocks are accepted.
    if (blocks < 1 || blocks > 255) return Fail(req, kErrRange);
    d.m_trace.ArmBlocks(Word(data, 0), int8_t(data[2]), data[3], blocks, Word(data, 6),
                        HeaderOf(d, blocks));
}

void SimOnTraceHeader(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (!req.m_abData.empty()) return Fail(req, kErrBlock);
    // The controller settings of the last recording; before any, the present ones.
    const SSimTraceHeader h = d.m_trace.Complete() ? d.m_trace.Header() : HeaderOf(d, 1);
    CIntelHex& out = req.m_reply;
    switch (req.m_nCode) {
    case 0x000B:
    case 0x001D: {
        // The old form: gain in sixteenths, Tv and Tn relative to the sample period.
        const int64_t ta = std::max<int64_t>(h.nTa, 1);
        // Example: Kp 1280 gives 80, Tv 500 with Ta 250 gives 512, and Tn 1000 gives 64; a Tn of 0
        // is sent as 0.
        out.AddWord(uint16_t(h.nKp / 16));
        out.AddWord(U16(int64_t(h.nTv) * 256 / ta));
        out.AddWord(h.nTn ? U16(ta * 256 / h.nTn) : 0);
        out.AddWord(h.nTa);
        if (req.m_nCode == 0x001D) out.AddWord(h.nNTa);
        return;
    }
    case 0x0022:
    case 0x001F:
        if (req.m_nCode == 0x0022 && !(d.m_nOptions & kOptionLage)) return Fail(req, kErrUnknown);
        if (req.m_nCode == 0x001F && !(d.m_nOptions & kOptionSignal)) return Fail(req, kErrUnknown);
        for (uint16_t w : {h.nKp, h.nTv, h.nTn, h.nKl, h.nTa, h.nNTa})
            out.AddWord(w);
        if (req.m_nCode == 0x0022) return;
        // A flag for whether a signal is recorded, then the scale factors and the signal itself.
        out.AddWord(h.nSignal != 0 ? 1 : 0);
        out.AddWord(uint16_t(CSimTrace::kNumerator));
        out.AddWord(CSimTrace::kDenominator);
        out.AddWord(h.nSignal);
        return;
    default:
        return Fail(req, kErrUnknown);
    }
}

void SimOnTraceSample(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (!req.m_abData.empty()) return Fail(req, kErrBlock);
    // A recording under way has nothing to give yet.
    if (d.m_trace.Active()) return Fail(req, kErrRecording);
    // The code's low byte selects one of the 256 samples; before any recording, every sample is
    // all zeros.
    const SSimTracePoint& s = d.m_trace.Sample(req.m_nCode - 0x200);
    req.m_reply.AddLong(uint32_t(s.nPosition));
    req.m_reply.AddWord(uint16_t(s.nCurrent));
    req.m_reply.AddWord(uint16_t(s.nRegdiff));
    if (d.m_nOptions & kOptionSignal) req.m_reply.AddWord(uint16_t(s.nCh4));
}

void SimOnDsp(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    CSimDsp& dsp = d.m_dsp;
    if (!(d.m_nOptions & kOptionDsp)) return Fail(req, kErrUnknown);
    const std::vector<uint8_t>& data = req.m_abData;
    CIntelHex& out = req.m_reply;
    // The data length picks the operation: empty reads the four controller values, 8 bytes writes
    // them, and 2 bytes is a command.
    switch (data.size()) {
    case 0:
        for (uint16_t v : dsp.m_anRegler)
            out.AddWord(v);
        return;
    case 8:
        // The controller values change the drive: the highest levels only.
        if (d.m_nLevel < 4) return Fail(req, kErrLevel);
        for (size_t i = 0; i < 4; ++i)
            dsp.m_anRegler[i] = Word(data, 2 * i);
        return;
    case 2:
        break;
    default:
        return Fail(req, kErrBlock);
    }
    const uint16_t v = Word(data, 0);
    if (v == 0xA55A) return dsp.Arm();
    if (v >= 0x4000 && v < 0x8000) {
        // 0x4000 + channel · 0x1000 + address: the signal processor's 12-bit data space.
        dsp.m_anAddress[size_t((v - 0x4000) >> 12)] = uint16_t(v & 0x0FFF);
        return;
    }
    if (v > CSimDsp::kSamples) return Fail(req, kErrRange);
    out.AddWord(dsp.m_bValid ? 1 : 0);
    out.AddWord(v);
    for (int c = 0; c < 4; ++c)
        out.AddWord(v == CSimDsp::kSamples ? dsp.m_anAddress[size_t(c)] : dsp.Value(c, v));
}
