#include "sim/SimAxis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 4096 resolver increments per motor revolution; speeds are revolutions per minute.
constexpr double kIncPerRpm = 4096.0 / 60.0;
constexpr double kQuickStopDecel_rpm_s = 50000.0;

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

// ---- Profiles -----------------------------------------------------------------------------

double CSimAxis::SegmentSpeed(const SSegment& s, double t) const {
    if (s.ramp_s <= 0) return s.v1;
    const double f = std::clamp(t / s.ramp_s, 0.0, 1.0);
    const double k = s.shape == kLinear ? f : std::pow(std::sin(std::numbers::pi * f / 2), 2);
    return s.v0 + (s.v1 - s.v0) * k;
}

double CSimAxis::SegmentDistance(const SSegment& s, double t) const {
    if (s.ramp_s <= 0) return s.v1 * t;
    t = std::min(t, s.ramp_s);
    const double dv = s.v1 - s.v0;
    if (s.shape == kLinear) return s.v0 * t + dv * t * t / (2 * s.ramp_s);
    // sin²(πt/2T) = (1 - cos(πt/T)) / 2, integrated.
    const double w = std::numbers::pi / s.ramp_s;
    return s.v0 * t + dv / 2 * (t - std::sin(w * t) / w);
}

// A ramp from v0 to v1 at `rate` (increments per second²); run_s < 0: the whole ramp, and
// v0 == v1 with run_s: holding that speed.
void CSimAxis::AddSegment(double v0, double v1, double rate, EShape shape, double run_s) {
    SSegment s{v0, v1, 0, 0, shape};
    s.ramp_s = rate > 0 ? std::fabs(v1 - v0) / rate : 0;
    s.run_s = run_s < 0 ? s.ramp_s : run_s;
    if (s.run_s > 0 && m_nSegments < int(m_aSegments.size())) m_aSegments[m_nSegments++] = s;
}

// A profile without segments ends on the next tick, never at once: records that chain to
// each other without taking time must not call each other without end.
void CSimAxis::StartProfile(bool snap, double target) {
    m_nSegment = 0;
    m_dSegmentTime = 0;
    m_dSegmentStart = m_dPos;
    m_bSnap = snap;
    m_dTarget = target;
    m_ePhase = kMove;
}

// Up to the target without passing it: from the present speed, braking first where that
// speed runs the wrong way or too fast to stop in time; then a trapezoid (a triangle where
// the way is too short for `vmax`). Distances are the same for both ramp shapes, since a
// sin² ramp covers its way at the mean of its two speeds as a linear one does.
void CSimAxis::PlanPosition(double target, double vmax, double acc, double dec, EShape up,
                            EShape down) {
    m_nSegments = 0;
    double p = m_dPos, v0 = m_dSpeed;
    double d = target - p;
    if (v0 != 0 && ((v0 > 0) != (d > 0) || v0 * v0 / (2 * dec) > std::fabs(d))) {
        AddSegment(v0, 0, dec, down);
        p += v0 * (std::fabs(v0) / dec) / 2;
        v0 = 0;
        d = target - p;
    }
    const double s = d < 0 ? -1 : 1, u0 = std::fabs(v0), dist = std::fabs(d);
    if (vmax <= 0) {
        // No speed to go with: whatever moves stops, the target is not reached.
        if (u0 > 0) AddSegment(v0, 0, dec, down);
        m_bUnreachable = dist >= 0.5;
        StartProfile(!m_bUnreachable, target);
        return;
    }
    m_bUnreachable = false;
    if (u0 <= vmax) {
        const double up_ = (vmax * vmax - u0 * u0) / (2 * acc), down_ = vmax * vmax / (2 * dec);
        if (up_ + down_ <= dist) {
            AddSegment(s * u0, s * vmax, acc, up);
            AddSegment(s * vmax, s * vmax, 0, up, (dist - up_ - down_) / vmax);
            AddSegment(s * vmax, 0, dec, down);
        } else {
            double vc = std::sqrt((dist + u0 * u0 / (2 * acc)) / (1 / (2 * acc) + 1 / (2 * dec)));
            vc = std::max(vc, u0);
            AddSegment(s * u0, s * vc, acc, up);
            AddSegment(s * vc, 0, dec, down);
        }
    } else {
        const double first = (u0 * u0 - vmax * vmax) / (2 * dec), last = vmax * vmax / (2 * dec);
        AddSegment(s * u0, s * vmax, dec, down);
        AddSegment(s * vmax, s * vmax, 0, up, std::max(0.0, dist - first - last) / vmax);
        AddSegment(s * vmax, 0, dec, down);
    }
    StartProfile(true, target);
}

// At `v` for `time_s` (the ramp up counts into the time, and is cut short by it), then down.
void CSimAxis::PlanTimed(double v, double time_s, double acc, double dec, EShape up, EShape down) {
    m_nSegments = 0;
    const double v0 = m_dSpeed;
    const bool faster = std::fabs(v) > std::fabs(v0) && v * v0 >= 0;
    const double rate = faster ? acc : dec;
    const EShape shape = faster ? up : down;
    const double ramp_s = std::fabs(v - v0) / rate;
    double vEnd = v;
    if (ramp_s >= time_s) {
        AddSegment(v0, v, rate, shape, time_s);
        vEnd = m_nSegments > 0 ? SegmentSpeed(m_aSegments[size_t(m_nSegments - 1)], time_s) : v0;
    } else {
        AddSegment(v0, v, rate, shape);
        AddSegment(v, v, 0, shape, time_s - ramp_s);
    }
    AddSegment(vEnd, 0, dec, down);
    m_bUnreachable = false;
    StartProfile(false, 0);
}

void CSimAxis::PlanBrake(double dec, EShape shape) {
    m_nSegments = 0;
    AddSegment(m_dSpeed, 0, dec, shape);
    StartProfile(false, 0);
}

// ---- Time ---------------------------------------------------------------------------------

void CSimAxis::Advance(double dt_s) {
    if (dt_s <= 0) return;
    // Steps of 1 ms keep the profile smooth; very long gaps use coarser steps.
    const double step = dt_s > 10.0 ? 0.01 : 0.001;
    while (dt_s > 0 && (m_ePhase == kMove || m_ePhase == kWait)) {
        const double h = std::min(dt_s, step);
        dt_s -= h;
        Tick(h);
    }
    if (m_ePhase != kMove) m_dAccelNow = 0;
}

void CSimAxis::Tick(double h) {
    if (m_ePhase == kWait) {
        m_dTime_s -= h;
        if (m_dTime_s <= 0) Next();
        return;
    }
    if (m_ePhase != kMove) return;
    const double before = m_dSpeed;
    double t = m_dSegmentTime + h;
    while (m_nSegment < m_nSegments && t >= m_aSegments[size_t(m_nSegment)].run_s) {
        const SSegment& s = m_aSegments[size_t(m_nSegment)];
        m_dSegmentStart += SegmentDistance(s, s.run_s);
        t -= s.run_s;
        ++m_nSegment;
    }
    if (m_nSegment >= m_nSegments) {
        m_dPos = m_dSegmentStart;
        m_dAccelNow = -before / h;
        MoveDone();
        return;
    }
    const SSegment& s = m_aSegments[size_t(m_nSegment)];
    m_dSegmentTime = t;
    m_dPos = m_dSegmentStart + SegmentDistance(s, t);
    m_dSpeed = SegmentSpeed(s, t);
    m_dAccelNow = (m_dSpeed - before) / h;
}

// ---- Jobs ---------------------------------------------------------------------------------

void CSimAxis::MoveDone() {
    m_ePhase = kIdle;
    m_dSpeed = 0;
    if (m_bSnap) m_dPos = m_dTarget;
    switch (m_eJob) {
    case kJobRecord:
        m_bReached = !m_bUnreachable;
        Finish();
        break;
    case kJobHomeSearch:
        // The reference point is found: the counter reads the reference position here.
        SetReference(m_homing.reference_inc);
        if (m_homing.moveAfter) {
            m_eJob = kJobHomeMove;
            const double rate = m_homing.ramp_rpm_s * kIncPerRpm;
            PlanPosition(m_homing.target_inc, std::fabs(m_homing.speed_rpm) * kIncPerRpm, rate,
                         rate, kLinear, kLinear);
            break;
        }
        [[fallthrough]];
    case kJobHomeMove:
        m_eJob = kJobNone;
        m_bReferenced = true;
        if (m_homing.startRecord >= 0) Begin(m_homing.startRecord);
        break;
    case kJobStop:
        m_bRecordActive = false;
        m_eJob = kJobNone;
        break;
    case kJobNone:
    case kJobPlain:
        m_eJob = kJobNone;
        break;
    }
}

void CSimAxis::Begin(int record) {
    const int32_t* r = m_pRecords + record * kRecordValues;
    m_nRecord = record;
    m_nPending = -1;
    m_bReached = false;
    m_bRecordActive = true;
    m_eJob = kJobRecord;
    const double acc = Rate(r[kBeschleunigung]), dec = Rate(r[kVerzoegerung]);
    // "Sin" (1) and "SinQuadrat" (2) both ramp along sin².
    const EShape up = r[kBRampe] ? kSinQuadrat : kLinear;
    const EShape down = r[kVRampe] ? kSinQuadrat : kLinear;
    m_dBrakeRate = dec;
    m_eBrakeShape = down;
    const double sign = r[kRichtung] ? -1.0 : 1.0;
    const double speed = r[kDrehzahl] * kIncPerRpm;
    const double amount = double(uint32_t(r[kSollwert]));
    switch (r[kReglerart]) {
    case 3: // absolute position (a modulo position runs like one)
    case 5:
        PlanPosition(sign * amount, speed, acc, dec, up, down);
        break;
    case 4: // relative position
        PlanPosition(m_dPos + sign * amount, speed, acc, dec, up, down);
        break;
    case 0: // hold the position for the time
        PlanTimed(0, amount / 1000.0, acc, dec, up, down);
        break;
    default: // speed, torque and jog run at the speed for the time
        PlanTimed(sign * speed, amount / 1000.0, acc, dec, up, down);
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
    const int next = m_pRecords[m_nRecord * kRecordValues + kFolgesatz];
    m_ePhase = kIdle;
    // Only a positive next record continues the chain.
    if (next <= 0 || next >= kRecords) {
        m_bRecordActive = false;
        m_eJob = kJobNone;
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
    if (m_ePhase == kMove && m_eJob == kJobStop) return; // braking already
    // A stopped homing leaves the axis without its reference.
    if (m_ePhase == kMove && m_dSpeed != 0) {
        m_eJob = kJobStop;
        m_bReached = false;
        PlanBrake(m_dBrakeRate, m_eBrakeShape);
        return;
    }
    if (m_ePhase == kMove) m_bReached = false;
    m_ePhase = kIdle;
    m_bRecordActive = false;
    m_eJob = kJobNone;
}

void CSimAxis::QuickStop() {
    m_dBrakeRate = kQuickStopDecel_rpm_s * kIncPerRpm;
    m_eBrakeShape = kLinear;
    if (m_eJob == kJobStop && m_ePhase == kMove) {
        PlanBrake(m_dBrakeRate, m_eBrakeShape); // a stop under way brakes harder now
        return;
    }
    Stop();
}

void CSimAxis::StepNext() {
    if (m_ePhase == kPause && m_nPending >= 0) Begin(m_nPending);
}

void CSimAxis::Home(const SHoming& homing) {
    m_homing = homing;
    m_nPending = -1;
    m_bReached = false;
    m_bRecordActive = false;
    m_bReferenced = false;
    m_eJob = kJobHomeSearch;
    const double rate = homing.ramp_rpm_s * kIncPerRpm;
    m_dBrakeRate = rate;
    m_eBrakeShape = kLinear;
    PlanPosition(m_dPos + homing.search_inc, std::fabs(homing.speed_rpm) * kIncPerRpm, rate, rate,
                 kLinear, kLinear);
}

void CSimAxis::MoveTo(double target_inc, double speed_rpm, double ramp_rpm_s) {
    m_nPending = -1;
    m_bReached = false;
    m_bRecordActive = false;
    m_eJob = kJobPlain;
    const double rate = ramp_rpm_s * kIncPerRpm;
    m_dBrakeRate = rate;
    m_eBrakeShape = kLinear;
    PlanPosition(target_inc, std::fabs(speed_rpm) * kIncPerRpm, rate, rate, kLinear, kLinear);
}

void CSimAxis::SetReference(double position) {
    m_dPos = position;
    m_bReferenced = true;
}
