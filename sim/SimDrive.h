// One simulated drive: its parameters, login state, status words and axis. Requests are
// answered through the command table (SimCommands); this class holds what the handlers share.
#pragma once

#include "sim/SimAxis.h"
#include "sim/SimBus.h"
#include "sim/SimIo.h"
#include "sim/SimParams.h"

#include <chrono>
#include <cstdint>
#include <map>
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

    // Brings the axis and the operating time up to `now`.
    void Advance(Clock::time_point now);

    uint16_t StatusWord() const;
    uint16_t ErrorWord() const { return m_nErrors; }
    uint16_t WarningWord() const { return m_nWarnings; }
    void StatusBlock(CIntelHex& out, bool extended) const;
    // Torque and control deviation now, in the status block's units.
    int16_t Torque() const;
    int16_t Deviation() const;

    void SetQuickStop(uint8_t bits, bool on);
    void SetErrorBit(int bit, bool on);
    void SetWarningBit(int bit, bool on);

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
    uint8_t m_nQuickStop = 0; // byte 33 of the status block: 0x40 from the PC, 0x80 from outside
    double m_dMinutes = 0;    // operating time
    Clock::time_point m_tLast;
    Clock::time_point m_tFieldbus; // last request over the Profibus
    bool m_bFieldbusSeen = false;
    int m_nStoreDelay_ms;
    bool m_bStoreRequested = false; // set by 0x1007, taken by the bus
    CSimIo m_io;
};
