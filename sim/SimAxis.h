// The simulated axis of one drive: runs motion records with trapezoidal speed profiles,
// follows the chain of next records, pauses between records in single-step mode and brakes
// for a stop or a quick stop. Time is handed in by the caller, so the model is deterministic.
#pragma once

#include <cstdint>

class CSimAxis {
public:
    static constexpr int kRecordValues = 14; // values of one motion record in memory order
    static constexpr int kRecords = 100;

    // `records` holds kRecords × kRecordValues values and must outlive the axis.
    explicit CSimAxis(const int32_t* records) : m_pRecords(records) {}

    void Advance(double dt_s);
    void Start(int record);
    void Stop();      // decelerates with the running record's deceleration
    void QuickStop(); // brakes as hard as the drive can
    void SetSingleStep(bool on) { m_bSingleStep = on; }
    void StepNext(); // single-step mode: goes on with the record that waits

    bool IsRunning() const { return m_ePhase != kIdle; }
    bool IsPaused() const { return m_ePhase == kPause; }
    bool IsSingleStep() const { return m_bSingleStep; }
    bool TargetReached() const { return m_bReached; }
    int ActiveRecord() const { return m_nRecord; }
    double Position() const { return m_dPos; }
    void SetPosition(double pos) { m_dPos = pos; }
    double Speed_rpm() const;
    double Accel_rpm_s() const;

private:
    enum EPhase { kIdle, kPosition, kTimed, kBrake, kWait, kPause };

    void Tick(double h);
    void Approach(double target, double h);
    void Begin(int record);
    void Finish();
    void Next();

    const int32_t* m_pRecords;
    EPhase m_ePhase = kIdle;
    bool m_bSingleStep = false;
    bool m_bReached = false;
    bool m_bChain = true; // false after a stop: the braking ends the run
    int m_nRecord = 0;
    int m_nPending = -1;
    double m_dPos = 0;      // increments
    double m_dSpeed = 0;    // increments per second
    double m_dAccelNow = 0; // increments per second², last tick
    double m_dTarget = 0;
    double m_dVset = 0; // increments per second
    double m_dAcc = 0;  // increments per second²
    double m_dDec = 0;
    double m_dTime_s = 0; // time left in a timed record or a wait
};
