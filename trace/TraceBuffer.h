// The drive's recording of its position loop: 256 samples of position, current and control
// difference (and a fourth channel on drives that report one), the controller settings that
// were active, the derived speed, the ranges the plot shows and the values at the markers.
// Toolkit-free; the trace page reads it from the drive, the trace file stores it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CIntelHex;
class CUmrechnung;

constexpr int kTraceSamples = 256;

enum ETraceChannel : int { kTracePosition, kTraceCurrent, kTraceRegdiff, kTraceSpeed, kTraceCh4 };
constexpr int kTraceChannels = 5;

// How a channel's values become text (unit conversion of the System page).
enum class ETraceFormat { Position, Torque, Speed };

// Header flags.
constexpr uint32_t kTraceKlValid = 0x20000;
constexpr uint32_t kTraceHasCh4 = 0x10000;

struct STraceHeader {
    int32_t nKp = 0;
    int32_t nTn = 0;
    int32_t nTv = 0;
    int32_t nTa = 0;  // µs, the controller's sample period
    int32_t nNTa = 1; // controller periods per recorded sample
    int32_t nKl = 0;
    uint32_t nFlags = 0;
    // The fourth channel's scale (header 31); a denominator of 0 gives a fourth channel of 0.
    int32_t nNumerator = 0;
    int32_t nDenominator = 0;
    bool operator==(const STraceHeader&) const = default;
};

// Takes the header reply of `code` (11, 29, 31 or 34); a reply of another length gives false
// and leaves `h` alone.
bool DecodeTraceHeader(CIntelHex& rec, STraceHeader& h);
bool IsTraceHeaderCode(uint16_t code);

struct TraceChannel {
    int nFirst = 0; // the first sample drawn (speed: 1)
    std::array<int32_t, kTraceSamples> anSample{};
    int32_t nDataMin = 0;
    int32_t nDataMax = 0;
    int32_t nShowMin = 0;
    int32_t nShowMax = 0;
    ETraceFormat eFormat = ETraceFormat::Position;
    int nColumn = -1; // the scale column with its "max"/"min" labels, -1 = none
    bool ShowsData() const { return nShowMin == nDataMin && nShowMax == nDataMax; }
    bool operator==(const TraceChannel&) const = default;
};

// The scale columns left of the plot, left to right; the speed column borders the plot.
enum ETraceColumn : int { kColumnTorque, kColumnPosition, kColumnSpeed, kTraceColumns };

// One row of the marker window: sample + 1 (0 = not set), time µs, current, speed, position,
// regdiff, fourth channel.
enum EMarkerValue : int {
    kMarkSample,
    kMarkTime,
    kMarkCurrent,
    kMarkSpeed,
    kMarkPosition,
    kMarkRegdiff,
    kMarkCh4,
    kMarkValues
};
using SMarkerRow = std::array<int32_t, kMarkValues>;

class TraceBuffer {
public:
    TraceBuffer();

    STraceHeader m_header;
    std::array<TraceChannel, kTraceChannels> m_aChannel;
    bool m_bValid = false;

    TraceChannel& Channel(int c) { return m_aChannel[size_t(c)]; }
    const TraceChannel& Channel(int c) const { return m_aChannel[size_t(c)]; }
    int32_t Sample(int c, int i) const { return m_aChannel[size_t(c)].anSample[size_t(i)]; }

    // Sample i from its reply data (8 bytes, or 10 with the fourth channel); another length
    // gives false and changes nothing.
    bool TakeSample(int i, CIntelHex& rec);
    // speed[i] = position[i] − position[i−1] for i >= 1; speed[0] stays 0.
    void DeriveSpeed();
    // Data range of every channel from its first sample; displayed = data.
    void ComputeRanges();

    // µs between two samples: Ta·nTa in 64 bits.
    int64_t SamplePeriod_us() const { return int64_t(m_header.nTa) * m_header.nNTa; }
    int64_t TimeOf(int k) const { return k * SamplePeriod_us(); }
    // Increments per sample to revolutions per minute (4096 increments a revolution):
    // ((v·60000000)/(Ta·nTa)) >> 12 in 64-bit signed arithmetic; 0 while Ta·nTa is 0.
    int64_t SpeedRpm(int64_t incrementsPerSample) const;

    // "Zoom": fixes the scales of current, regdiff, channel 4 and speed while all three of
    // current, regdiff and speed show their data; otherwise back to the data ranges.
    void ToggleZoom(int32_t maxCurrent, int32_t maxSpeedRpm);
    // Samples where the position crosses a 4096-increment boundary.
    std::vector<int> ZeroMarks() const;

    SMarkerRow MarkerRow(int k) const;
    // The t1..t2 row: differences of time and position, means of current and regdiff over the
    // samples from the lower marker (included) to the higher (excluded); all 0 for one sample.
    SMarkerRow Between(const SMarkerRow& t1, const SMarkerRow& t2) const;

    // The text of a value of channel c in the user's units.
    std::string Text(const CUmrechnung& u, int c, int64_t value) const;
};

// A displayed range lo..hi made symmetric around 0 with the data range: with m = max(hi,
// data maximum) and n = min(lo, data minimum): −m..m when n >= −m, else n..−n.
void FixRange(TraceChannel& ch, int64_t lo, int64_t hi);
