// One simulated drive: its parameters, login state, status words and axis. Requests are
// answered through the command table (SimCommands); this class holds what the handlers share.
#pragma once

#include "sim/SimAxis.h"
#include "sim/SimBus.h"
#include "sim/SimModule.h"
#include "sim/SimIo.h"
#include "sim/SimParams.h"
#include "sim/SimTrace.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CIntelHex;

// Error numbers of the drive's error reply (code 0xFFFF); the texts are in SimCommands.
enum ESimError {
    kErrUnknown = 1,
    kErrPassword = 2,
    kErrLevel = 3,
    kErrBlock = 4,
    kErrRange = 5,
    kErrLogin = 6,
    kErrMotion = 7,
    kErrRecording = 8,
};

class CSimDrive {
public:
    using Clock = std::chrono::steady_clock;

    CSimDrive(int address, const CSimOptions& options);
    CSimDrive(const CSimDrive&) = delete; // the axis points into the records
    CSimDrive& operator=(const CSimDrive&) = delete;

    // Answers one request record in place: `record` becomes the reply (the echoed code with
    // its data, or the error reply). `delay_ms` is how long the drive takes before it answers.
    void Handle(CIntelHex& record, int& delay_ms, bool viaProfibus);
    // The serial bus lines "STEP", "STEP 0" and "STEP 1".
    void RawStep(int arg); // -1 = next step, 0 = off, 1 = on

    // Brings the axis and the operating time up to `now`; while a trace is armed or
    // recording, one controller period at a time. Now() is the drive's clock
    // (CSimOptions::m_pClock, else the system's).
    void Advance(Clock::time_point now);
    Clock::time_point Now() const { return m_pClock->Now(); }

    // Homing with the drive's homing set: false when it cannot run (no speed to search
    // with). `startRecord` (-1 = none) starts once the reference is set.
    bool StartHoming(int startRecord);
    // The homing set says the drive homes before its first start.
    bool HomesBeforeStart() const;
    // Power-up: without a homing method the position counts as referenced; a drive set to
    // home at power-up does so.
    void PowerUp();

    uint16_t StatusWord() const;
    uint16_t ErrorWord() const { return m_nErrors; }
    uint16_t WarningWord() const { return m_nWarnings; }
    void StatusBlock(CIntelHex& out, bool extended) const;
    // Torque and control deviation now, in the status block's units.
    int16_t Torque() const;
    int16_t Deviation() const;

    static constexpr uint8_t kQuickStopPc = 0x40;      // byte 33: under the PC's control
    static constexpr uint8_t kQuickStopOutside = 0x80; // byte 33: from outside
    void SetQuickStop(uint8_t bits, bool on);
    // The quick stop under the PC's control (the service password): the drive grants the
    // highest level to a session, so the operator can end it again. Off clears its bit.
    void QuickStopFromPc(bool on);
    void SetErrorBit(int bit, bool on);
    void SetWarningBit(int bit, bool on);
    // A status word bit held on from outside (a limit switch, a fieldbus, homing running), on
    // top of the bits the drive derives from its axis; off gives the bit back to the axis.
    void SetStatusBit(int bit, bool on);

    // Factory defaults of a group (block codes as the factory reset names them).
    void ResetAll();
    bool ResetGroup(uint16_t groupCode);

    // State file lines "key=value" of this drive; Load ignores unknown or bad lines.
    void Save(std::vector<std::string>& lines) const;
    void Load(const std::map<std::string, std::string>& values);

    int32_t* Group(ESimGroup group) { return m_anGroup[group].data(); }
    int32_t* Record(int n) { return m_anRecords.data() + n * CSimAxis::kRecordValues; }
    int Station() const; // Profibus station number (the fieldbus address)

    // Shared with the handlers of the command table.
    int m_nAddress;
    ESimProfile m_eProfile;
    uint32_t m_nOptions;
    int m_nLevel = 0; // 0 = not logged in, 1..4
    std::string m_astrPassword[6];
    std::vector<int32_t> m_anGroup[kGroupCount];
    std::vector<int32_t> m_anRecords; // 100 motion records
    CSimAxis m_axis;
    uint16_t m_nErrors = 0;
    uint16_t m_nWarnings = 0;
    uint16_t m_nForcedStatus = 0; // status bits held on from outside
    uint8_t m_nQuickStop = 0; // byte 33 of the status block: 0x40 from the PC, 0x80 from outside
    double m_dMinutes = 0;    // operating time
    Clock::time_point m_tLast;
    Clock::time_point m_tFieldbus; // last request over the Profibus
    bool m_bFieldbusSeen = false;
    int m_nStoreDelay_ms;
    bool m_bStoreRequested = false; // set by 0x1007, taken by the bus
    // Bus modules on the bus: the drives' fieldbus is the download bus (hardware word 0x80).
    bool m_bDownloadBus = false;
    // The module answering at this address (| 0x80); this drive is the one behind it.
    std::unique_ptr<CSimModule> m_pModule;
    const svx::CClock* m_pClock;
    CSimTrace m_trace;
    CSimDsp m_dsp;
    double m_dTraceCarry_s = 0; // time not yet handed to the trace, below one period
    CSimIo m_io;
};
