// The virtual drive bus: one or more simulated drives answering drive records on a
// pseudo-terminal (the serial drive bus) and, optionally, on a Profibus segment behind a Unix
// socket. The program's demo mode and the integration tests run it in-process through this
// class; the pendravisor-sim executable is a thin shell around it.
#pragma once

#include <charconv>
#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

enum class ESimProfile {
    Classic, // 24-byte identity, an old software version, no option bits
    Modern,  // 28-byte identity with operating minutes, a current version, extended blocks
    IoBus,   // a drive with an I/O bus: 28-byte identity "VERAN" with version "2.16a", which
             // gives the I/O-bus feature; no option list, short blocks
};

// A bus module that takes download programs: its address 0..126 (it answers at address | 0x80
// on the serial bus, as station `address` by direct access on the Profibus) and its type number
// (48012 is an "SV12").
struct CSimModuleSpec {
    int m_nAddress = 0;
    int m_nType = 0;
};

// "ADDRESS:TYPE" with the address 0..126 and the type 0..65535; false for anything else.
inline bool SimParseModule(std::string_view text, CSimModuleSpec& module) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    auto number = [](std::string_view t, int hi, int& out) {
        int v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 0 || v > hi)
            return false;
        out = v;
        return true;
    };
    return number(text.substr(0, colon), 126, module.m_nAddress) &&
           number(text.substr(colon + 1), 65535, module.m_nType);
}

struct CSimOptions {
    int m_nDrives = 1; // drives at bus addresses 1..m_nDrives
    ESimProfile m_eProfile = ESimProfile::Modern;
    // Passwords of the levels 2, 3 and 4 (index = level) and of the service password (index 5),
    // upper case, at most 8 characters. Level 1 needs none; an empty entry means an empty
    // password is the right one.
    std::string m_astrPassword[6];
    int m_nBaud = 0;                 // 0 = instant; otherwise each character takes its wire time
    std::string m_strWireLog;        // file receiving every request and reply line, timestamped
    std::string m_strStateFile;      // drives' parameters, loaded by Start and saved by Stop
    std::string m_strProfibusSocket; // Unix socket path of the Profibus segment; empty = none
    std::string m_strLink;           // symlink made to point at the pseudo-terminal; empty = none
    int m_nStoreDelay_ms = 1500;     // how long "store in drive" (0x1007) takes
    // The drives' time (their axes move on it); null = the system's. Tests pass their own.
    const svx::CClock* m_pClock = nullptr;
    // Bus modules; with any, the drives report the download bus as their fieldbus. A second
    // module at the same address is left out.
    std::vector<CSimModuleSpec> m_aModules;
};

// What a bus module holds, as its state dump shows it.
struct CSimModuleView {
    bool m_bPresent = false;
    int m_nType = 0;
    uint8_t m_nState = 0;
    uint32_t m_nStart = 0;         // where its program begins
    std::vector<uint8_t> m_abData; // the program loaded (installed, or on trial)
    bool m_bTrial = false;
};

class CSimBusImpl;

class CSimBus {
public:
    explicit CSimBus(CSimOptions options = {});
    ~CSimBus(); // stops the bus
    CSimBus(const CSimBus&) = delete;
    CSimBus& operator=(const CSimBus&) = delete;

    // Loads the state file, creates the pseudo-terminal (and the link and the Profibus socket)
    // and serves them on threads of their own. False with a message in `error` on failure.
    bool Start(std::string* error = nullptr);
    // Ends the threads, saves the state file, removes the link and the socket. Idempotent.
    void Stop();
    bool IsRunning() const;
    // The slave side of the pseudo-terminal ("/dev/pts/N"); empty before Start.
    std::string PtyPath() const;

    // Scenario controls; `drive` is a bus address 1..N, or 0 for every drive.
    void SetQuickStop(int drive, bool on);           // quick stop from outside (byte 33 bit 0x80)
    // Quick stop under the PC's control (byte 33 bit 0x40), as the service password starts
    // it: a logged-in session gets level 4. Off clears the bit.
    void SetQuickStopFromPc(int drive, bool on);
    void SetStatusBit(int drive, int bit, bool on);  // status word bit 0..15 held on
    void SetErrorBit(int drive, int bit, bool on);   // error word bit 0..15
    void SetWarningBit(int drive, int bit, bool on); // warning word bit 0..15
    void SetSilent(bool on);                         // read requests and answer nothing
    void SetGarbage(bool on); // answer every request with bytes that are no record
    // Answer every request but the logins and the logout with the error reply 4
    // ("Datenblock fehlerhaft"), as a drive does that refuses its blocks.
    void SetErrorReplies(bool on);
    void ClosePort();                              // close the pseudo-terminal; nothing is reopened
    bool ReopenPort(std::string* error = nullptr); // new pseudo-terminal (and link) after ClosePort
    // A fault that starts in the middle of a job: the next `after` requests are answered as
    // usual, the one after them finds the fault switched on (Close: it is read, not answered,
    // and the pseudo-terminal closes). EFault::None disarms.
    enum class EFault { None, Silent, Garbage, ErrorReplies, Close };
    void ArmFault(EFault fault, int after);
    // Request lines the bus has read so far (pseudo-terminal and in-process).
    long Requests() const;
    // Login level of drive `drive` (1..N): 0 = not logged in.
    int LoginLevel(int drive);

    // One request line (without its carriage return) as it would arrive on the serial bus;
    // returns the exact bytes the bus answers ("" when it stays silent). Thread-safe.
    std::string Exchange(std::string_view line);
    // One scenario command as typed on the simulator's stdin ("quickstop on 2", "error 3 on",
    // "silent on", "status 1", ...). Returns the text to print; sets `quit` on "quit".
    std::string Command(std::string_view command, bool* quit = nullptr);
    static const char* CommandHelp();

    // Bus module `address` (0..126): its state and program; a module switched off answers
    // nothing (on the Profibus not even the acknowledge) until it is switched on again.
    CSimModuleView Module(int address);
    void SetModuleOff(int address, bool off);

    // Status words of drive `drive` (1..N) as the next status reply will carry them.
    uint16_t StatusWord(int drive);
    uint16_t ErrorWord(int drive);
    uint16_t WarningWord(int drive);
    int32_t Position(int drive);

private:
    std::unique_ptr<CSimBusImpl> m_pImpl;
};
