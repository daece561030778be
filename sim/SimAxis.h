// The simulated axis of one drive: runs motion records with planned speed profiles (linear or
// sin² ramps), follows the chain of next records, pauses between records in single-step mode,
// brakes for a stop or a quick stop, and homes. Time is handed in by the caller, so the model
// is deterministic.
#pragma once

#include <array>
#include <cstdint>

class CSimAxis {
public:
    static constexpr int kRecordValues = 14; // values of one motion record in memory order
    static constexpr int kRecords = 100;
    // The places of a motion record's values.
    enum ERecordValue {
        kSollwert,
        kWartezeit,
        kMoment,
        kDrehzahl,
        kFolgesatz,
        kReglerart,
        kRichtung,
        kBremse,
        kVerzoegerung,
        kBeschleunigung,
        kBRampe,
        kVRampe,
    };

    // A homing run: search at `speed_rpm` (the sign is the direction) over `search_inc`
    // increments to the reference point, which then reads `reference_inc`; afterwards, with
    // `moveAfter`, a move to `target_inc`; then `startRecord` (-1 = none) starts.
    struct SHoming {
        double speed_rpm = 500;
        double ramp_rpm_s = 2000;
        double search_inc = 0;
        double reference_inc = 0;
        bool moveAfter = false;
        double target_inc = 0;
        int startRecord = -1;
    };

    // `records` holds kRecords × kRecordValues values and must outlive the axis.
    explicit CSimAxis(const int32_t* records) : m_pRecords(records) {}

    void Advance(double dt_s);
    void Start(int record);
    void Stop();      // decelerates with the running ramp
    void QuickStop(); // brakes as hard as the drive can
    void SetSingleStep(bool on) { m_bSingleStep = on; }
    void StepNext(); // single-step mode: goes on with the record that waits

    void Home(const SHoming& homing);
    // A plain positioning, outside the records (the homing page's "Position").
    void MoveTo(double target_inc, double speed_rpm, double ramp_rpm_s);
    // The position counter reads `position` here from now on; the axis is referenced.
    void SetReference(double position);
    void SetReferenced(bool on) { m_bReferenced = on; }

    bool IsRunning() const { return m_bRecordActive; } // a record or its chain is processed
    bool IsPaused() const { return m_ePhase == kPause; }
    bool IsSingleStep() const { return m_bSingleStep; }
    bool IsHoming() const { return m_eJob == kJobHomeSearch || m_eJob == kJobHomeMove; }
    bool IsReferenced() const { return m_bReferenced; }
    bool TargetReached() const { return m_bReached; }
    int ActiveRecord() const { return m_nRecord; }
    double Position() const { return m_dPos; }
    void SetPosition(double pos) { m_dPos = pos; }
    double Speed_rpm() const;
    double Accel_rpm_s() const;

private:
    enum EPhase { kIdle, kMove, kWait, kPause };
    enum EJob { kJobNone, kJobRecord, kJobStop, kJobHomeSearch, kJobHomeMove, kJobPlain };
    enum EShape { kLinear, kSinQuadrat };

    // One piece of a speed profile: from v0 to v1 along the shape, the whole ramp taking
    // `ramp_s`; the piece ends after `run_s` (a ramp may be cut short).
    struct SSegment {
        double v0 = 0, v1 = 0;
        double ramp_s = 0, run_s = 0;
        EShape shape = kLinear;
    };

    void Tick(double h);
    void Begin(int record);
    void Finish();
    void Next();
    void MoveDone();

    // Profiles from the present position and speed.
    void PlanPosition(double target, double vmax, double acc, double dec, EShape up, EShape down);
    void PlanTimed(double v, double time_s, double acc, double dec, EShape up, EShape down);
    void PlanBrake(double dec, EShape shape);
    void AddSegment(double v0, double v1, double rate, EShape shape, double run_s = -1);
    void StartProfile(bool snap, double target);
    double SegmentSpeed(const SSegment& s, double t) const;
    double SegmentDistance(const SSegment& s, double t) const;

    const int32_t* m_pRecords;
    EPhase m_ePhase = kIdle;
    EJob m_eJob = kJobNone;
    bool m_bSingleStep = false;
    bool m_bReached = false;
    bool m_bRecordActive = false;
    bool m_bReferenced = true;
    int m_nRecord = 0;
    int m_nPending = -1;
    double m_dPos = 0;      // increments
    double m_dSpeed = 0;    // increments per second
    double m_dAccelNow = 0; // increments per second², last tick
    double m_dTime_s = 0;   // time left of a wait

    std::array<SSegment, 4> m_aSegments{};
    int m_nSegments = 0;
    int m_nSegment = 0;
    double m_dSegmentTime = 0;   // time into the present segment
    double m_dSegmentStart = 0;  // position where it began
    bool m_bSnap = false;        // a positioning: ends exactly on its target
    bool m_bUnreachable = false; // a positioning without speed: the target is not reached
    double m_dTarget = 0;
    double m_dBrakeRate = 0; // the ramp a stop brakes with, increments per second²
    EShape m_eBrakeShape = kLinear;
    SHoming m_homing;
};
