// What the simulated drive records: the position loop's trace after a trigger condition
// (status bits with their edges, a motion record, a delay, a length in blocks of 256 samples)
// with the controller settings of the moment, and its signal processor's DSP trace of four
// variables chosen by address. The drive feeds the trace one controller period at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct CSimRequest;

// One controller period as the trace sees it.
struct SSimTracePoint {
    int32_t nPosition = 0;
    int16_t nCurrent = 0;
    int16_t nRegdiff = 0;
    int16_t nCh4 = 0;
};

// The controller settings a recording was made with.
struct SSimTraceHeader {
    uint16_t nKp = 0; // 1/128
    uint16_t nTv = 0;
    uint16_t nTn = 0;
    uint16_t nKl = 0; // 1/16384
    uint16_t nTa = 0; // µs
    uint16_t nNTa = 1;
    uint16_t nSignal = 0; // the controller signal of the fourth channel, 0 = none
};

class CSimTrace {
public:
    static constexpr int kSamples = 256;
    // The fourth channel is raw · numerator / denominator.
    static constexpr int16_t kNumerator = 1;
    static constexpr uint16_t kDenominator = 8;

    // Code 10: status mask (level), record (-128 = none, -1 = at once with mask 0).
    void ArmSimple(uint16_t mask, int8_t record, const SSimTraceHeader& header);
    // Code 28: as above with the edge and "or" flags, `blocks` controller periods per sample
    // (times 256) and the count from the trigger to the end of the recording.
    void ArmBlocks(uint16_t mask, int8_t record, uint8_t flags, uint16_t blocks, uint16_t count,
                   const SSimTraceHeader& header);

    bool Active() const { return m_eState == EState::Armed || m_eState == EState::Recording; }
    bool Complete() const { return m_eState == EState::Complete; }
    // One controller period: the status word, the record being run (-1 = none) and the values.
    void Period(uint16_t status, int record, const SSimTracePoint& point);

    const SSimTraceHeader& Header() const { return m_header; }
    const SSimTracePoint& Sample(int i) const { return m_aSample[size_t(i)]; }

private:
    enum class EState { Idle, Armed, Recording, Complete };
    bool Condition(uint16_t status, int record) const;
    void Take(int j, const SSimTracePoint& point);

    EState m_eState = EState::Idle;
    SSimTraceHeader m_header;
    SSimTraceHeader m_armedHeader;
    uint16_t m_nMask = 0;
    int m_nRecord = -128;
    uint8_t m_nFlags = 0x01; // code 10 has no flags: a level, "or"
    bool m_bEdges = false;
    int m_nSpacing = 1;   // periods per sample
    int64_t m_nStart = 0; // first sample, in periods after the trigger (negative: before)
    uint16_t m_nLastStatus = 0;
    bool m_bFirst = true;
    int64_t m_nPeriod = 0;              // periods since arming
    int64_t m_nTrigger = 0;             // period of the trigger
    int m_nNext = 0;                    // next sample to take
    std::vector<SSimTracePoint> m_ring; // the periods before the trigger a delay reaches back to
    std::array<SSimTracePoint, kSamples> m_aSample{};
    std::array<SSimTracePoint, kSamples> m_aRecording{};
};

// The signal processor: four controller values and the trace of four variables.
class CSimDsp {
public:
    static constexpr int kSamples = 200;
    std::array<uint16_t, 4> m_anRegler{1200, 400, 0, 0}; // KP, TN, Ue, Ud
    std::array<uint16_t, 4> m_anAddress{0x0100, 0x0201, 0x0302, 0x0003};
    bool m_bValid = false;

    // Records 200 samples of 100 µs of the four addresses.
    void Arm();
    uint16_t Value(int channel, int i) const { return m_aSamples[size_t(channel)][size_t(i)]; }
    // The waveform an address shows (a sine, triangle, square or sawtooth by its bits).
    static uint16_t Waveform(uint16_t address, int i, int phase);

private:
    std::array<std::array<uint16_t, kSamples>, 4> m_aSamples{};
    int m_nArms = 0;
};

class CSimAxis;
// The values of the period the axis is in; `signal` is the controller signal of channel 4.
SSimTracePoint SimTracePoint(const CSimAxis& axis, uint16_t signal);

// Command table handlers.
void SimOnTraceArm(CSimRequest& req);    // 10 and 28
void SimOnTraceHeader(CSimRequest& req); // 11, 29, 31, 34
void SimOnTraceSample(CSimRequest& req); // 0x200..0x2FF
void SimOnDsp(CSimRequest& req);         // 0x21
