// The two trigger dialogs' data and arithmetic: CTrigger (dialog 184) arms a recording on a
// status bit or a motion record; CTrigger1 (dialog 220) adds edges, a delay and the recording
// length in blocks of 256 samples of the controller's sample period. Toolkit-free; the dialogs
// (TriggerDlg) show them.
#pragma once

#include <array>
#include <cstdint>

// Entries of the status combo, in list order; the index is the mode index of the request.
constexpr int kTriggerStates = 14;
extern const std::array<const char*, kTriggerStates> kTriggerStateNames;

class CTrigger {
public:
    static constexpr unsigned kTemplateId = 184;
    static constexpr int kRecordMin = -1;
    static constexpr int kRecordMax = 99;

    int m_nState = 0;   // status combo index
    int m_nRecord = -1; // "Fahrdatensatz:"

    // The record field is there only while the status is "Unbenutzt".
    bool RecordShown() const { return m_nState == 0; }
    // The record byte sent with code 10: the number for "Unbenutzt", else -128.
    int8_t RecordSent() const;
};

// What code 28 carries after the status mask.
struct STrigger1Request {
    int8_t nRecord;
    uint8_t nFlags;
    uint16_t nBlocks;
    uint16_t nCount;
    bool operator==(const STrigger1Request&) const = default;
};

class CTrigger1 {
public:
    static constexpr unsigned kTemplateId = 220;
    static constexpr int kRecordMin = -1;
    static constexpr int kRecordMax = 100;
    // Flag bits of the request.
    static constexpr uint8_t kOr = 0x01; // "Und" not set
    static constexpr uint8_t kRising = 0x02;
    static constexpr uint8_t kFalling = 0x04;

    int m_nState = 0;
    int m_nRecord = -1;
    bool m_bRising = false;
    bool m_bFalling = false;
    bool m_bUnd = false;
    int32_t m_nDelay_ms = 0;
    int32_t m_nDuration_ms = 0;

    // The controller's sample period in µs (the Regler page's); anything below 1 counts as 1.
    void SetSamplePeriod(int32_t period_us);
    int32_t SamplePeriod() const { return m_nPeriod_us; }

    // 256·T/1000 and 65280·T/1000 ms, integer divisions.
    int32_t MinDuration() const;
    int32_t MaxDuration() const;
    // Blocks of 256 samples a time of x ms needs: ceil(x·1000 / (256·T)).
    int32_t Blocks(int64_t x_ms) const;
    // On opening: the duration into its range, the delay into −duration..maximum.
    void Clamp();
    // "+" and "-": one block more or less, within the range.
    void More();
    void Less();
    // What code 28 sends: the record as entered, the flags (edges only with a status), the
    // blocks of the duration and the count c = (delay·1000)/T + 1 + b·256, within 1..65535.
    STrigger1Request Request() const;

private:
    int32_t m_nPeriod_us = 1;
};
