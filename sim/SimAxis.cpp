#include "sim/SimAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// 4096 resolver increments per motor revolution; speeds are revolutions per minute.
constexpr double kIncPerRpm = 4096.0 / 60.0;
constexpr double kQuickStopDecel_rpm_s = 50000.0;

// Memory order of a motion record.
enum { kSollwert, kWartezeit, kMoment, kDrehzahl, kFolgesatz, kReglerart, kRichtung };
constexpr int kVerzoegerung = 8;
constexpr int kBeschleunigung = 9;

double Rate(int32_t value_rpm_s) {
    // A ramp of 0 would never move; the drive then uses its default ramp.
    return (value_rpm_s > 0 ? value_rpm_s : 1000) * kIncPerRpm;
}

} // namespace

double CSimAxis::Speed_rpm() const {
    return m_dSpeed / kIncPerRpm;
}
double CSimAxis::Accel_rpm_s() const {
    return m_dAccelNow / kIncPerRpm;
}

void CSimAxis::Advance(double dt_s) {
    if (dt_s <= 0) return;
    // Steps of 1 ms keep the profile smooth; very long gaps use coarser steps.
    double step = dt_s > 10.0 ? 0.01 : 0.001;
    while (dt_s > 0 && (m_ePhase != kIdle || m_dSpeed != 0)) {
        double h = std::min(dt_s, step);
        dt_s -= h;
        Tick(h);
    }
    if (m_ePhase == kIdle && m_dSpeed == 0) m_dAccelNow = 0;
}

void CSimAxis::Approach(double target, double h) {
    bool speedingUp = std::fabs(target) > std::fabs(m_dSpeed) && target * m_dSpeed >= 0;
    double limit = (speedingUp ? m_dAcc : m_dDec) * h;
    double dv = std::clamp(target - m_dSpeed, -limit, limit);
    m_dSpeed += dv;
    m_dAccelNow = dv / h;
}

void CSimAxis::Tick(double h) {
    switch (m_ePhase) {
    case kPosition: {
        double d = m_dTarget - m_dPos;
        double sign = d < 0 ? -1.0 : 1.0;
        double vdes = sign * std::min(m_dVset, std::sqrt(2.0 * m_dDec * std::fabs(d)));
        Approach(vdes, h);
        double next = m_dPos + m_dSpeed * h;
        if ((m_dTarget - next) * d <= 0 || std::fabs(m_dTarget - next) < 0.5) {
            m_dPos = m_dTarget;
            m_dSpeed = 0;
            m_bReached = true;
            Finish();
        } else {
            m_dPos = next;
        }
        break;
    }
    case kTimed:
        Approach(m_dVset, h);
        m_dPos += m_dSpeed * h;
        m_dTime_s -= h;
        if (m_dTime_s <= 0) m_ePhase = kBrake;
        break;
    case kBrake:
        Approach(0, h);
        m_dPos += m_dSpeed * h;
        if (m_dSpeed == 0) {
            if (m_bChain)
                Finish();
            else
                m_ePhase = kIdle;
        }
        break;
    case kWait:
        m_dTime_s -= h;
        if (m_dTime_s <= 0) Next();
        break;
    case kIdle:
    case kPause:
        if (m_dSpeed != 0) {
            Approach(0, h);
            m_dPos += m_dSpeed * h;
        }
        break;
    }
}

void CSimAxis::Begin(int record) {
    const int32_t* r = m_pRecords + record * kRecordValues;
    m_nRecord = record;
    m_nPending = -1;
    m_bReached = false;
    m_bChain = true;
    m_dAcc = Rate(r[kBeschleunigung]);
    m_dDec = Rate(r[kVerzoegerung]);
    double sign = r[kRichtung] ? -1.0 : 1.0;
    double speed = r[kDrehzahl] * kIncPerRpm;
    switch (r[kReglerart]) {
    case 3: // absolute position (a modulo position runs like one)
    case 5:
        m_dTarget = sign * double(uint32_t(r[kSollwert]));
        m_dVset = speed;
        m_ePhase = kPosition;
        break;
    case 4: // relative position
        m_dTarget = m_dPos + sign * double(uint32_t(r[kSollwert]));
        m_dVset = speed;
        m_ePhase = kPosition;
        break;
    case 0: // hold the position for the time
        m_dVset = 0;
        m_dTime_s = r[kSollwert] / 1000.0;
        m_ePhase = kTimed;
        break;
    default: // speed, torque and jog run at the speed for the time
        m_dVset = sign * speed;
        m_dTime_s = r[kSollwert] / 1000.0;
        m_ePhase = kTimed;
        break;
    }
}

void CSimAxis::Finish() {
    const int32_t* r = m_pRecords + m_nRecord * kRecordValues;
    m_dTime_s = r[kWartezeit] / 1000.0;
    m_ePhase = kWait;
    if (m_dTime_s <= 0) Next();
}

void CSimAxis::Next() {
    int next = m_pRecords[m_nRecord * kRecordValues + kFolgesatz];
    // Only a positive next record continues the chain.
    if (next <= 0 || next >= kRecords) {
        m_ePhase = kIdle;
        return;
    }
    if (m_bSingleStep) {
        m_nPending = next;
        m_ePhase = kPause;
        return;
    }
    Begin(next);
}

void CSimAxis::Start(int record) {
    if (record < 0 || record >= kRecords) return;
    Begin(record);
}

void CSimAxis::Stop() {
    m_nPending = -1;
    m_bChain = false;
    if (m_ePhase == kIdle) return;
    m_ePhase = m_dSpeed != 0 ? kBrake : kIdle;
}

void CSimAxis::QuickStop() {
    m_dDec = kQuickStopDecel_rpm_s * kIncPerRpm;
    Stop();
}

void CSimAxis::StepNext() {
    if (m_ePhase == kPause && m_nPending >= 0) Begin(m_nPending);
}
