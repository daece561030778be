/*
 * Converts between the trigger dialogs' fields and the request sent to the drive. Durations are
 * kept in ms, while the drive counts blocks of 256 samples of the sample period T in µs. The
 * duration bounds, the block stepping and the request are all derived from T.
 */
#include "trace/Trigger.h"

#include <algorithm>

const std::array<const char*, kTriggerStates> kTriggerStateNames = {
    "Unbenutzt",           "Warnung",           "Störung",
    "Bearb. Datensatz",    "Sollwert erreicht", "Referenzfahrt aktiv",
    "Antrieb steht",       "Profibus aktiv",    "Regelfehler",
    "Motor stromlos",      "Zwischenhalt",      "Einzelschrittbetrieb",
    "Einzelschritt Pause", "Referenz gesetzt"};

int8_t CTrigger::RecordSent() const {
    return m_nState == 0 ? int8_t(std::clamp(m_nRecord, kRecordMin, kRecordMax)) : int8_t(-128);
}

void CTrigger1::SetSamplePeriod(int32_t period_us) {
    // Keeping T at least 1 keeps the divisions in Blocks and Request from dividing by zero.
    m_nPeriod_us = std::max<int32_t>(period_us, 1);
}

int32_t CTrigger1::MinDuration() const {
    return int32_t(256LL * m_nPeriod_us / 1000);
}

int32_t CTrigger1::MaxDuration() const {
    return int32_t(65280LL * m_nPeriod_us / 1000);
}

int32_t CTrigger1::Blocks(int64_t x_ms) const {
    const int64_t block_us = 256LL * m_nPeriod_us;
    const int64_t us = std::max<int64_t>(x_ms, 0) * 1000;
    // Rounds up and treats negative times as 0. E.g. with T=1000, 300 ms is 300000 µs, and
    // (300000+255999)/256000 gives 2 blocks.
    return int32_t((us + block_us - 1) / block_us);
}

void CTrigger1::Clamp() {
    m_nDuration_ms = std::clamp(m_nDuration_ms, MinDuration(), MaxDuration());
    // The duration is clamped first, so the delay's lower bound uses the clamped value.
    m_nDelay_ms = std::clamp(m_nDelay_ms, -m_nDuration_ms, MaxDuration());
}

void CTrigger1::More() {
    // E.g. with T=1000 and 300 ms, Blocks gives 2, so More sets 3·256000/1000 = 768 ms; Less would
    // give 1·256 = 256 ms, which is also the minimum.
    const int64_t next = int64_t(Blocks(m_nDuration_ms) + 1) * 256 * m_nPeriod_us / 1000;
    m_nDuration_ms = int32_t(std::min<int64_t>(next, MaxDuration()));
}

void CTrigger1::Less() {
    const int64_t next = int64_t(Blocks(m_nDuration_ms) - 1) * 256 * m_nPeriod_us / 1000;
    m_nDuration_ms = int32_t(std::max<int64_t>(next, MinDuration()));
}

STrigger1Request CTrigger1::Request() const {
    STrigger1Request r{};
    r.nRecord = int8_t(std::clamp(m_nRecord, kRecordMin, kRecordMax));
    const bool status = m_nState != 0;
    r.nFlags = uint8_t((m_bRising && status ? kRising : 0) | (m_bFalling && status ? kFalling : 0) |
                       (m_bUnd ? 0 : kOr));
    const int64_t blocks = Blocks(m_nDuration_ms);
    r.nBlocks = uint16_t(std::clamp<int64_t>(blocks, 0, 0xFFFF));
    // The count is one word on the wire: a delay and a length beyond it are sent as the
    // latest the drive can record, not cut to a wrong one.
    const int64_t c = int64_t(m_nDelay_ms) * 1000 / m_nPeriod_us + 1 + blocks * 256;
    r.nCount = uint16_t(std::clamp<int64_t>(c, 1, 0xFFFF));
    return r;
}
