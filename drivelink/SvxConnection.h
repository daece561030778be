// The drive link: owns the one transport port and the one shared request record, opens the
// link with bus identification and login, and performs every exchange with a drive.
// All exchanges run on the GUI thread; nothing here takes a lock.
#pragma once

#include <chrono>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drivelink/BusPort.h"
#include "drivelink/Intelhex.h"
#include "drivelink/SvxPages.h"
#include "drivelink/WireLog.h"
#include "platform/Clock.h"

class CPageSvx;
class CSvxHost;

class CSvxConnection {
public:
    static constexpr int kBudget = 200;       // reply wait budget of an ordinary request
    static constexpr int kStoreBudget = 6000; // store in drive: about 60 s on the serial bus
    static constexpr int kAttempts = 3;       // block reads and writes
    static constexpr int kNoBusAddress = -1;
    static constexpr uint32_t kResultInvalid = 0xFFFFFFFF; // Transact: reply not a record
    static constexpr uint32_t kResultError = 0xFFFF;       // Transact: error reply
    static constexpr const char* kProfibusName = "SV955";
    static constexpr const char* kScanLine = "!:00100100EF";

    using PortFactory = std::function<std::unique_ptr<CBusPort>(const std::string& name)>;

    explicit CSvxConnection(CSvxHost* host = nullptr);
    ~CSvxConnection();
    CSvxConnection(const CSvxConnection&) = delete;
    CSvxConnection& operator=(const CSvxConnection&) = delete;

    // The main window: status line, access level, option and feature bits, the person.
    void SetMainDlg(CSvxHost* host) { m_pDlg = host; }
    CSvxHost* GetMainDlg() const { return m_pDlg; }

    // Pages the link addresses by role (see SvxPages.h); null unregisters.
    void SetPage(ESvxPage role, CPageSvx* page);
    CPageSvx* GetPage(ESvxPage role) const;

    // How Open creates its port from the interface name; the default gives a CProfibusPort
    // for "SV955" and a CSerialPort otherwise. Tests hand in scripted ports.
    void SetPortFactory(PortFactory factory) { m_fnPortFactory = std::move(factory); }
    // The clock the long waits are measured with (tests pass their own).
    void SetClock(const svx::CClock& clock) { m_pClock = &clock; }
    // Whether the program is ending (a signal came): from then on nothing goes out but the
    // logout, so a job stops at its next exchange and still leaves the drive logged out.
    void SetStopCheck(std::function<bool()> stopping) { m_fnStopping = std::move(stopping); }

    // Takes over an already created port (replaces and closes any previous one).
    void SetPort(std::unique_ptr<CBusPort> port);
    CBusPort* GetPort() const { return m_pPort.get(); }
    bool IsOpen() const { return m_pPort != nullptr; }
    // An exchange is running (the window may be answering meanwhile); every other exchange
    // is refused until it has ended.
    bool IsBusy() const { return m_bBusy; }

    // The shared request record and the line buffer (request text before, reply after).
    CIntelHex& Record() { return m_rec; }
    std::string& Line() { return m_strLine; }
    // The last lines on the wire, both ways (the wire log window reads it).
    CWireLog& WireLog() { return m_wireLog; }

    void SetPortName(const std::string& name) { m_strPort = name; }
    const std::string& GetPortName() const { return m_strPort; }
    void SetBusAddress(int n) { m_nBusAddress = n; }
    int GetBusAddress() const { return m_nBusAddress; }
    uint8_t GetBusAddressByte() const {
        return m_nBusAddress < 0 ? 0 : uint8_t(m_nBusAddress & 0xFF);
    }
    // The drive's software version as a number (a<<24|b<<16|c<<8|d), 0 = not known; the
    // Service page records it from the identity, and offline from a loaded file.
    void SetDriveVersion(uint32_t version) { m_dwDriveVersion = version; }
    uint32_t GetDriveVersion() const { return m_dwDriveVersion; }
    // 0, or 224 ("Schnittstelle nicht verfügbar.") after a failed port open.
    int GetError() const { return m_nError; }

    // Opens the port; a level >= 0 then identifies the drive on the bus and logs in.
    bool Open(int level, const std::string& password);
    bool Logout();
    // Gives the port back; a drive still logged in (a login succeeded, no logout since) is
    // logged out first, so it is never left at its level for whoever talks to it next.
    void Close();
    bool LoggedIn() const { return m_bLoggedIn; }

    // One exchange of the shared record. Result: the page's ExchangeRecord result (target
    // given, dispatch) or the reply code; 0 = no port, failed transfer or no reply;
    // kResultInvalid = broken reply; kResultError = error reply.
    uint32_t Transact(CPageSvx* target, bool noDispatch, int count = kBudget);
    // Whether the last Transact brought a valid record back. A missing reply also gives 0,
    // which is the code of the plain status poll: compare with the code only when this holds.
    bool Replied() const { return m_bReplied; }

    // While exchanges run, the window gets its events at least this often (through the
    // person's KeepAlive), so a long read does not freeze it. Tests set it.
    static constexpr std::chrono::milliseconds kPaintInterval{20};
    void SetPaintInterval(std::chrono::steady_clock::duration interval) {
        m_paintInterval = interval;
    }

    // Page request patterns.
    bool SendCommand(CPageSvx* page, uint16_t code);
    bool SendFilled(CPageSvx* page, uint16_t code);
    bool ReadBlock(CPageSvx* page, uint16_t code);
    bool WriteBlock(CPageSvx* page, uint16_t code);
    bool WriteReadBlock(CPageSvx* page, uint16_t code);

    // Named requests.
    bool ReadIdentity();
    bool StoreInDrive();
    bool PollStatus();
    bool ChangePassword(const std::string& oldPassword, const std::string& newPassword);
    bool SendServicePassword(const std::string& text);
    bool SingleStep(bool on);
    bool StepNext();

    // Requests built by a page (CRequestBuilder); `flag` is passed on as noDispatch
    // (1 when writing); nothing to send counts as success, also when no page serves the role.
    bool ServiceRequest(int flag);
    bool IoBusRequest(int flag);
    bool DspTraceRequest(int flag);
    bool FahrdatenRequest(int flag);
    bool DownloadRequest(int flag);
    bool ProfibusDpRequest(int which, int flag);
    // Motion records page: nothing to send counts as failure.
    bool StartMotion(int n);
    bool StopMotion();

    // Trace requests. TraceStart (code 10) and TraceTrigger (code 28) return the Transact
    // result (a non-zero reply code enables reading); mode index 0..13, else 0 unsent.
    bool TraceSample(int channel);
    bool TraceReadHeader();
    uint32_t TraceStart(int modeIndex, uint8_t r);
    uint32_t TraceTrigger(int modeIndex, uint8_t a, uint8_t b, uint16_t c, uint16_t d);
    static uint16_t TraceModeMask(int modeIndex);
    // Controller request: code 32 with one 16-bit value.
    bool ControllerRequest(uint16_t value);

private:
    // Marks the link busy for one exchange with the port.
    class CBusyScope {
    public:
        CBusyScope(CSvxConnection& conn, bool longWait);
        ~CBusyScope();
        CBusyScope(const CBusyScope&) = delete;
        CBusyScope& operator=(const CBusyScope&) = delete;

    private:
        CSvxConnection& m_conn;
    };

    // What the status line last showed for a request: a motion record, nothing, or untouched.
    enum class EStatusKind { None, Record, Cleared, Other };

    bool Attempts(CPageSvx* page, uint16_t code, int attempts, bool fill, bool dispatch);
    bool Echoed(uint32_t result, uint16_t code) const { return m_bReplied && result == code; }
    void Address(uint16_t code);
    bool BuiltRequest(ESvxPage role, ERequest kind, int n, int flag, bool emptyIsSuccess);
    bool RawLine(const char* text);
    // The port's Transfer of m_strLine, both lines noted in the wire log.
    bool PortTransfer(int count);
    void ShowStatusFor(uint16_t code);
    void ShowSystemError(int number, const std::string& text);
    void ShowMessage(unsigned id);
    std::unique_ptr<CBusPort> MakePort(const std::string& name);
    void KeepAlive();
    void PaintIfDue();
    void HandToWindow();

    std::unique_ptr<CBusPort> m_pPort;
    std::string m_strLine;
    int m_nBusAddress = kNoBusAddress;
    std::string m_strPort;
    CSvxHost* m_pDlg = nullptr;
    int m_nError = 0;
    uint32_t m_dwDriveVersion = 0;

    CIntelHex m_rec; // the one shared request record
    CWireLog m_wireLog;
    std::array<CPageSvx*, size_t(ESvxPage::Count)> m_apPages{};
    PortFactory m_fnPortFactory;
    std::function<bool()> m_fnStopping;
    EStatusKind m_eStatusKind = EStatusKind::None;
    int m_nStatusRecord = -1;
    bool m_bBusy = false;     // an exchange is running; a nested one is refused
    bool m_bLongWait = false; // the running exchange may take long: let the window paint
    std::chrono::steady_clock::time_point m_tLongWaitStart{};
    int m_nLongWaitShown_s = -1; // seconds last shown in the status field, -1 = none
    std::chrono::steady_clock::duration m_paintInterval = kPaintInterval;
    svx::CClock::TimePoint m_tWindow{}; // the window last had its events
    bool m_bNoWindow = false;           // logging out: the window may be gone already
    bool m_bReplied = false;            // the last exchange brought a valid record back
    bool m_bLoggedIn = false;           // a login succeeded and no logout was sent since
    const svx::CClock* m_pClock = &svx::CClock::System();
};
