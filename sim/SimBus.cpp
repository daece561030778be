/*
 * Simulates a bus of drives and bus modules that a program reaches over a pseudo-terminal and,
 * optionally, a Profibus socket; CSimBus only forwards to CSimBusImpl. The serving thread runs
 * Serve, which reads bytes into Feed; Feed cuts them into lines, paces them at the baud rate and
 * passes each to Exchange, which handles faults and logging and then calls Answer to let the
 * addressed drive handle the record. Profibus telegrams arrive through the StationPresent and
 * StationRequest callbacks instead. m_mtx guards drives and modules, m_mtxPort guards the terminal
 * and its close request, and m_mtxFault guards the armed fault. Start must run before anything is
 * served; Stop joins the thread and then saves the drive state.
 */
#include "sim/SimBus.h"

#include "drivelink/Intelhex.h"
#include "drivelink/WireLog.h"
#include "sim/SimCommands.h"
#include "sim/SimDrive.h"
#include "sim/SimIo.h"
#include "sim/SimProfibus.h"
#include "sim/SimPty.h"
#include "sim/SimWireLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Answer compares this scan request verbatim and replies with the number of drives as the record's
// address.
constexpr std::string_view kScanLine = "!:00100100EF";
// Sent for a line that does not parse as a record and for an overlong line; no drive is consulted
// for either.
constexpr std::string_view kNotUnderstood = ":?\r@";
// Feed stops collecting once a line holds this many characters, marks it overlong and ignores the
// rest up to the CR.
constexpr size_t kMaxLine = 600; // longer than any record; the rest of such a line is dropped
// Without a watch on the device a peer that opens it is looked for this often.
constexpr int kNoWatchLook_ms = 10;
// Bus modules: address 0..126, reached at address | 0x80 (serial) or by direct station access.
constexpr int kMaxModule = 126;
// Module 5, for example, sits at drive address 0x85; DriveAt and SaveState strip this bit again.
constexpr int kModuleBit = 0x80;
// A Profibus telegram starting with this byte is routed to the drives; any other first byte goes
// to a bus module.
constexpr uint8_t kSdaRequest = 0x04;
// ModuleRequest uses this prefix where drive replies start with 0x05.
constexpr uint8_t kDirectReplyFirst = 0x03; // a module's answer to 0xE002 begins with 3

// The wire log shows the data and checksum of a request that carries a password as "*" (the
// program's own wire log uses the same rule), so no password is ever written to it, whether
// the record is valid or not.
std::string HidePassword(std::string_view line) {
    // Masks a copy, so the line that is actually answered keeps its real data.
    std::string text(line);
    svx::MaskPassword(text);
    return text;
}

// Notices go to stderr only, never into a reply or the wire log.
void Notice(const std::string& text) {
    std::fprintf(stderr, "pendravisor-sim: %s\n", text.c_str());
}

} // namespace

// Holds all simulator state behind CSimBus; its public fields are read directly by CSimBus and by
// the scenario commands.
class CSimBusImpl {
public:
    // Creates drives 1..N and then one drive per valid module spec; the Profibus callbacks capture
    // this, which is why Stop stops m_profibus before the object goes away.
    explicit CSimBusImpl(CSimOptions options)
        : m_options(std::move(options)),
          m_profibus({[this](int station) { return StationPresent(station); },
                      [this](int station, const std::string& t, int& delay_ms, bool& taken) {
                          return StationRequest(station, t, delay_ms, taken);
                      }}) {
        // A drive count of 0 becomes 1 and 300 becomes 126, so the address range 1..N stays within
        // the bus.
        m_options.m_nDrives = std::clamp(m_options.m_nDrives, 1, 126);
        for (int i = 1; i <= m_options.m_nDrives; ++i)
            m_apDrive.push_back(std::make_unique<CSimDrive>(i, m_options));
        for (const CSimModuleSpec& m : m_options.m_aModules) {
            // Skips specs outside 0..126, and a second spec for the same address, because
            // ModuleDrive already finds the first one.
            if (m.m_nAddress < 0 || m.m_nAddress > kMaxModule || ModuleDrive(m.m_nAddress))
                continue;
            auto drive = std::make_unique<CSimDrive>(m.m_nAddress | kModuleBit, m_options);
            drive->m_pModule = std::make_unique<CSimModule>(m.m_nType);
            m_apModule.push_back(std::move(drive));
        }
    }

    ~CSimBusImpl();

    bool Start(std::string* error);
    void Stop();
    // Answers one request line. With `delay_ms` the caller takes the time the drive needs
    // (store in drive) on its own timeline; without, the call takes it.
    std::string Exchange(std::string_view line, bool viaPty, int* delay_ms = nullptr);
    // Runs one scenario command from the controls; sets `quit` when the simulator should end.
    std::string Command(std::string_view command, bool* quit);
    bool ClosePort();
    bool ReopenPort(std::string* error);
    // Arms one fault to fire after `after` further requests; a new call replaces any fault still
    // armed.
    void ArmFault(CSimBus::EFault fault, int after);

    // Runs `fn` on drive `address` (1..N), or on every drive for address 0.
    template <class Fn> void ForDrives(int address, Fn fn) {
        // The drive is advanced to the present time before `fn` reads or changes it. If the
        // address matches no drive, `fn` never runs and the caller keeps its default value.
        std::lock_guard lock(m_mtx);
        for (auto& d : m_apDrive)
            if (address == 0 || d->m_nAddress == address) {
                d->Advance(d->Now());
                fn(*d);
            }
    }

    // The drive behind bus module `address` (0..126), or null.
    CSimDrive* ModuleDrive(int address) {
        // Linear search over the modules; a module that is switched off is still found here.
        for (auto& d : m_apModule)
            if (d->m_nAddress == (address | kModuleBit)) return d.get();
        return nullptr;
    }

    CSimOptions m_options;
    std::mutex m_mtx; // the drives and the scenario
    std::vector<std::unique_ptr<CSimDrive>> m_apDrive;
    // Bus modules, each with the drive behind it at the module's address | 0x80.
    std::vector<std::unique_ptr<CSimDrive>> m_apModule;
    // These flags are read in Exchange without m_mtx, so they are atomic; the controls set them
    // from another thread.
    std::atomic<bool> m_bSilent{false};
    std::atomic<bool> m_bGarbage{false};
    std::atomic<bool> m_bErrorReplies{false};
    // Counts every request, including ones that a fault then leaves unanswered.
    std::atomic<long> m_nRequests{0};
    // State of the linear congruential generator behind Garbage; it changes only under m_mtx.
    unsigned m_nGarbageSeed = 12345;

    std::mutex m_mtxPort; // the pseudo-terminal between the serving thread and the controls
    std::condition_variable m_cvPort;
    CSimPty m_pty;
    std::string m_strPtyPath;
    // Set by ClosePort or RequestClose; Serve clears it once it has closed the terminal and then
    // notifies m_cvPort.
    bool m_bCloseRequest = false;
    // Non-blocking pipe created once in Start and closed only in the destructor, so it survives a
    // Stop followed by a Start.
    int m_ahWake[2] = {-1, -1}; // wakes the serving thread for a stop, a close or a new port
    std::atomic<bool> m_bStop{false};
    // Set only after the thread is started, so Start and Stop can each be called again safely.
    std::atomic<bool> m_bRunning{false};
    std::thread m_thrPty;

    // Forwards Profibus telegrams into StationPresent and StationRequest, which lock m_mtx
    // themselves.
    CSimProfibus m_profibus;
    CSimWireLog m_log;

private:
    // Body of the serving thread: it polls the wake pipe, the open watch and the terminal until
    // m_bStop is set.
    void Serve();
    void Wake();
    // Splits received bytes into CR-terminated lines and writes each reply paced at the baud rate.
    void Feed(const char* bytes, size_t n, CSimPty::Clock::time_point arrived);
    // Turns one request line into the reply text while holding m_mtx; `stored` reports a
    // store-in-drive request.
    std::string Answer(std::string_view line, int& delay_ms, bool& stored);
    std::string Garbage();
    // Counts the request and switches an armed fault on when its turn has come; true when
    // the fault closes the port (the request is then not answered).
    bool CountRequest();
    void RequestClose();
    bool StationPresent(int station);
    std::string StationRequest(int station, const std::string& telegram, int& delay_ms,
                               bool& taken);
    std::string ModuleRequest(int station, const std::string& telegram, int& delay_ms, bool& taken);
    bool LoadState(std::string* error);
    void SaveState();
    // Resolves a serial record address to a drive or to a module's drive, or null when nobody
    // answers.
    CSimDrive* DriveAt(int address);

    // Guards m_eArmed and m_nArmedAfter, which ArmFault and CountRequest change from different
    // threads.
    std::mutex m_mtxFault;
    CSimBus::EFault m_eArmed = CSimBus::EFault::None;
    // Requests still allowed through before the armed fault fires.
    int m_nArmedAfter = 0;

    // The partial request line; only the serving thread touches it.
    std::string m_strLine;
    bool m_bOverlong = false;
    // True once bytes have arrived since the last hang-up, so the hang-up notice is printed once
    // per peer.
    bool m_bPeerOpen = false;
    // When the last character read is complete on the wire at the baud rate: the request
    // ends there and the reply starts from there, on one timeline.
    CSimPty::Clock::time_point m_tLineFree{};
};

// Stop joins the serving thread first, so the pipe is never closed while poll still watches it.
CSimBusImpl::~CSimBusImpl() {
    Stop();
    for (int fd : m_ahWake)
        if (fd >= 0) ::close(fd);
}

void CSimBusImpl::Wake() {
    // The pipe is non-blocking: if it is full the write simply fails, and the bytes already
    // waiting wake poll anyway.
    char b = 1;
    if (m_ahWake[1] >= 0) (void)!::write(m_ahWake[1], &b, 1);
}

CSimDrive* CSimBusImpl::DriveAt(int address) {
    if (address & kModuleBit) {
        CSimDrive* d = ModuleDrive(address & ~kModuleBit);
        // A module that is switched off answers nothing, just as if there were no module at that
        // address.
        return d && !d->m_pModule->m_bOff ? d : nullptr; // switched off: nobody answers
    }
    int n = int(m_apDrive.size());
    // With one drive, address 0 also reaches it; with three drives, address 0 returns null and
    // address 2 returns the second drive.
    if (n == 1 && address == 0) return m_apDrive[0].get();
    if (address >= 1 && address <= n) return m_apDrive[size_t(address - 1)].get();
    return nullptr; // nobody answers; with several drives address 0 is nobody's
}

std::string CSimBusImpl::Garbage() {
    // sizeof includes the terminating zero, so the modulo below picks from the 22 visible
    // characters.
    static const char kChars[] = "0123456789ABCDEFGZ#?x ";
    std::lock_guard lock(m_mtx); // the seed is shared by the serial bus and in-process callers
    std::string s = ":";
    // Eighteen pseudo-random characters follow the colon.
    for (int i = 0; i < 18; ++i) {
        // Steps the generator once; the high bits are used because the low bits of this recurrence
        // repeat quickly.
        m_nGarbageSeed = m_nGarbageSeed * 1103515245u + 12345u;
        s.push_back(kChars[(m_nGarbageSeed >> 16) % (sizeof kChars - 1)]);
    }
    s[5] = 'G'; // never a valid record
    return s + "\r\n@";
}

std::string CSimBusImpl::Answer(std::string_view line, int& delay_ms, bool& stored) {
    // The whole answer runs under m_mtx, and every drive and module is first advanced to now so
    // its state matches the moment of the request.
    std::lock_guard lock(m_mtx);
    for (auto& d : m_apDrive)
        d->Advance(d->Now());
    for (auto& d : m_apModule)
        d->Advance(d->Now());
    if (line == kScanLine) {
        CIntelHex scan;
        scan.SetCode(0x1001);
        scan.SetAddress(uint8_t(m_apDrive.size()));
        return scan.Format() + "\r\n@";
    }
    // A raw STEP line bypasses record parsing: a bare STEP passes -1, and STEP 0 or STEP 1 pass
    // the digit, to every drive (not to modules).
    if (line == "STEP" || line == "STEP 0" || line == "STEP 1") {
        int arg = line == "STEP" ? -1 : line.back() - '0';
        for (auto& d : m_apDrive)
            d->RawStep(arg);
        return "OK\r\n@";
    }
    CIntelHex record;
    if (!record.Parse(line)) return std::string(kNotUnderstood);
    CSimDrive* drive = DriveAt(record.GetAddress());
    // An empty string means no reply at all; Exchange then logs nothing.
    if (!drive) return "";
    const uint16_t code = record.GetCode();
    // Login codes are exempt from error replies, so a session can still log in while the fault is
    // active.
    const bool login = code == 0xFE00 || (code >= 0xFF00 && code <= 0xFF03);
    if (m_bErrorReplies && !login) {
        SimErrorReply(record, kErrBlock);
        return record.Format() + "\r\n@";
    }
    // Handle turns the request record into the reply record in place; the Profibus paths make the
    // same call with true.
    drive->Handle(record, delay_ms, false);
    // The store request is taken and cleared here, so each request saves the state at most once.
    stored = drive->m_bStoreRequested;
    drive->m_bStoreRequested = false;
    return record.Format() + "\r\n@";
}

bool CSimBusImpl::CountRequest() {
    ++m_nRequests;
    std::lock_guard lock(m_mtxFault);
    if (m_eArmed == CSimBus::EFault::None) return false;
    // With after = 2, the first two requests only count the value down and the third one fires the
    // fault; that request is already affected, because the flags are checked after this call.
    if (m_nArmedAfter > 0) {
        --m_nArmedAfter;
        return false;
    }
    // std::exchange disarms the fault, so it fires once; silent, garbage and error replies then
    // stay on until they are switched off.
    CSimBus::EFault fault = std::exchange(m_eArmed, CSimBus::EFault::None);
    switch (fault) {
    case CSimBus::EFault::Silent:
        m_bSilent = true;
        break;
    case CSimBus::EFault::Garbage:
        m_bGarbage = true;
        break;
    case CSimBus::EFault::ErrorReplies:
        m_bErrorReplies = true;
        break;
    // Only Close returns true: the request that triggers it goes unanswered and the port closes.
    case CSimBus::EFault::Close:
        return true;
    case CSimBus::EFault::None:
        break;
    }
    return false;
}

void CSimBusImpl::ArmFault(CSimBus::EFault fault, int after) {
    std::lock_guard lock(m_mtxFault);
    m_eArmed = fault;
    // A negative count becomes 0, so the fault fires on the very next request.
    m_nArmedAfter = std::max(after, 0);
}

// Closes the port from the serving thread itself (it may be the caller), without waiting.
void CSimBusImpl::RequestClose() {
    std::lock_guard lock(m_mtxPort);
    // With no serving thread there is no poll to disturb, so the terminal is closed directly.
    if (!m_thrPty.joinable()) {
        m_pty.Close();
        return;
    }
    // Only flags the request and wakes the thread; waiting here would deadlock when the caller is
    // the serving thread itself, reached through Feed and Exchange.
    m_bCloseRequest = true;
    Wake();
}

std::string CSimBusImpl::Exchange(std::string_view line, bool viaPty, int* delay_ms) {
    // Logged before any fault is checked, so even dropped and silenced requests show up in the
    // wire log.
    m_log.Line(viaPty ? "pty >" : "api >", HidePassword(line));
    if (CountRequest()) {
        RequestClose();
        return "";
    }
    // Silent mode counts and logs the request but does not advance or touch any drive.
    if (m_bSilent) return "";
    int delay = 0;
    bool stored = false;
    std::string reply = Answer(line, delay, stored);
    // On the serial path Feed gets the delay and schedules the reply with it; an in-process caller
    // sleeps through it here instead.
    if (delay_ms)
        *delay_ms = delay;
    else if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // SaveState runs after Answer has released m_mtx, because it takes m_mtx itself and the mutex
    // is not recursive.
    if (stored) SaveState();
    // Garbage replaces even an empty reply, so a request to an absent drive is answered with
    // garbage too.
    if (m_bGarbage) reply = Garbage();
    if (!reply.empty()) m_log.Line(viaPty ? "pty <" : "api <", reply);
    return reply;
}

bool CSimBusImpl::StationPresent(int station) {
    // Only drives count as stations here; modules are reached through ModuleRequest by their own
    // station numbers.
    std::lock_guard lock(m_mtx);
    for (auto& d : m_apDrive)
        if (d->Station() == station) return true;
    return false;
}

std::string CSimBusImpl::StationRequest(int station, const std::string& telegram, int& delay_ms,
                                        bool& taken) {
    taken = false;
    if (telegram.empty()) return "";
    // SDA requests 0x04 + code + data go to the drives; anything else is direct station access
    // to a bus module (the low byte of a code 0xE0xx, then its data).
    if (uint8_t(telegram[0]) != kSdaRequest)
        return ModuleRequest(station, telegram, delay_ms, taken);
    // A drive telegram needs the request byte and two code bytes; shorter ones are neither
    // answered nor acknowledged.
    if (telegram.size() < 3) return "";
    std::string reply;
    bool stored = false;
    {
        std::lock_guard lock(m_mtx);
        CSimDrive* drive = nullptr;
        for (auto& d : m_apDrive)
            if (d->Station() == station) {
                drive = d.get();
                break;
            }
        // A station that is there acknowledges what it gets, even when it does not answer.
        taken = drive != nullptr;
        // `taken` is set before the silent check, so a silenced station still acknowledges but
        // sends no data.
        if (!drive || m_bSilent) return "";
        CIntelHex record;
        // The code is big-endian: the telegram bytes 04 12 34 give the code 0x1234.
        record.SetCode(uint16_t((uint8_t(telegram[1]) << 8) | uint8_t(telegram[2])));
        record.SetAddress(uint8_t(drive->m_nAddress));
        // Whatever follows the code bytes becomes the record's data.
        record.AddBytes(telegram.data() + 3, int(telegram.size()) - 3);
        m_log.Line("pb >", HidePassword(record.Format()));
        drive->Handle(record, delay_ms, true);
        m_log.Line("pb <", record.Format());
        stored = drive->m_bStoreRequested;
        drive->m_bStoreRequested = false;
        // The reply has the form 0x05, code high byte, code low byte, then the reply data.
        reply.push_back(char(0x05));
        reply.push_back(char(record.GetCode() >> 8));
        reply.push_back(char(record.GetCode() & 0xFF));
        reply.append(reinterpret_cast<const char*>(record.Data()), size_t(record.GetCount()));
    }
    if (stored) SaveState();
    // With garbage on, every drive reply becomes these fixed two bytes.
    if (m_bGarbage) reply = "\x05\xEE";
    return reply;
}

std::string CSimBusImpl::ModuleRequest(int station, const std::string& telegram, int& delay_ms,
                                       bool& taken) {
    std::string reply;
    bool stored = false;
    {
        std::lock_guard lock(m_mtx);
        CSimDrive* module = ModuleDrive(station);
        // A module that is switched off does not even acknowledge the telegram.
        taken = module && !module->m_pModule->m_bOff;
        if (!taken || m_bSilent) return "";
        CIntelHex record;
        // The first byte is the low byte of the code: a first byte of 0x02 gives 0xE002, and the
        // rest becomes the data.
        record.SetCode(uint16_t(0xE000 | uint8_t(telegram[0])));
        record.SetAddress(uint8_t(module->m_nAddress));
        record.AddBytes(telegram.data() + 1, int(telegram.size()) - 1);
        const uint16_t code = record.GetCode();
        m_log.Line("pb >", record.Format());
        module->Handle(record, delay_ms, true);
        stored = module->m_bStoreRequested;
        module->m_bStoreRequested = false;
        // Only the identity is answered; the rest is taken without a word.
        if (code == 0xE002 && record.GetCode() == code) {
            m_log.Line("pb <", record.Format());
            reply.push_back(char(kDirectReplyFirst));
            reply.append(reinterpret_cast<const char*>(record.Data()), size_t(record.GetCount()));
        }
    }
    if (stored) SaveState();
    // Garbage replaces only a reply that exists; telegrams taken in silence stay silent.
    if (m_bGarbage && !reply.empty()) reply = "\x05\xEE";
    return reply;
}

void CSimBusImpl::Feed(const char* bytes, size_t n, CSimPty::Clock::time_point arrived) {
    const int baud = m_options.m_nBaud;
    // The time one character takes on the wire at this baud rate; Serve paces its sleeps to this.
    const auto charTime = CSimPty::WireTime(1, baud);
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        // Each character is complete one character time after the one before it, or after
        // it came when the line was quiet.
        m_tLineFree = std::max(m_tLineFree, arrived) + charTime;
        if (c == '\r') {
            std::string line;
            line.swap(m_strLine);
            bool overlong = m_bOverlong;
            m_bOverlong = false;
            // A bare CR is ignored, but the CR that ends an overlong line still produces a reply.
            if (line.empty() && !overlong) continue;
            // The drive answers what has arrived in full.
            std::this_thread::sleep_until(m_tLineFree);
            int delay_ms = 0;
            std::string reply =
                overlong ? std::string(kNotUnderstood) : Exchange(line, true, &delay_ms);
            if (reply.empty()) continue;
            // The reply follows the end of the request (and whatever the drive takes) on the
            // same timeline, so wake-up delays do not add up from one step to the next.
            auto start = (baud > 0 ? m_tLineFree : CSimPty::Clock::now()) +
                         std::chrono::milliseconds(delay_ms);
            if (!m_pty.Write(reply, baud, start)) Notice("reply not written: the peer is gone");
            // The line stays busy until the reply has gone out, so the next request's timing
            // starts after it.
            m_tLineFree = start + CSimPty::WireTime(reply.size(), baud);
        } else if (c == '\n' && m_strLine.empty()) {
            continue; // the LF of a terminal's CR LF
        } else if (m_strLine.size() >= kMaxLine) {
            m_bOverlong = true;
            m_strLine.clear();
        } else if (!m_bOverlong) {
            m_strLine.push_back(c);
        }
    }
}

void CSimBusImpl::Serve() {
    // Pacing sleeps a character time (260 µs at 38400 baud) at a time; the default timer
    // slack of 50 µs would make the line noticeably slower than the wire.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Whether a peer may have the slave open: only then is the master polled, since without
    // one it reports a hang-up without end. The watch says when a peer opens it again.
    bool listen = true;
    while (!m_bStop) {
        int fd = -1;
        int watch = -1;
        {
            // The close is carried out here, on the thread that polls, so the descriptor is never
            // closed while poll is watching it.
            std::lock_guard lock(m_mtxPort);
            if (m_bCloseRequest) {
                m_pty.Close();
                m_bCloseRequest = false;
                m_bPeerOpen = false;
                m_strLine.clear();
                listen = true;
                m_cvPort.notify_all();
            }
            fd = m_pty.Handle();
            watch = m_pty.WatchHandle();
        }
        // p[0] is the wake pipe, p[1] the open watch (used only while a port is open) and p[2] the
        // master, polled only while a peer may be there.
        pollfd p[3] = {{m_ahWake[0], POLLIN, 0}, {watch, POLLIN, 0}, {-1, POLLIN, 0}};
        if (fd < 0) p[1].fd = -1;
        if (fd >= 0 && listen) p[2].fd = fd;
        // A timeout is used only when the port is open, nobody is listened for and there is no
        // watch: each 10 ms timeout makes r == 0 and turns listening back on.
        int timeout = fd >= 0 && !listen && watch < 0 ? kNoWatchLook_ms : -1;
        int r = ::poll(p, 3, timeout);
        auto arrived = CSimPty::Clock::now();
        // EINTR retries at once; any other poll error pauses 10 ms so the loop does not spin.
        if (r < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (p[0].revents & POLLIN) {
            char buf[64];
            // Drains every wake byte at once; this loop ends because the pipe is non-blocking.
            while (::read(m_ahWake[0], buf, sizeof buf) > 0) {
            }
        }
        if ((p[1].revents & POLLIN) && m_pty.TakeOpens()) listen = true;
        if (r == 0) listen = true; // no watch: look again
        // Nothing arrived from the terminal, so the loop goes back to look at the flags again.
        if (p[2].fd < 0 || !p[2].revents) continue;
        if (p[2].revents & POLLIN) {
            char buf[512];
            // All bytes of one read share one arrival time; Feed spreads them out by character
            // time.
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                m_bPeerOpen = true;
                Feed(buf, size_t(n), arrived);
                // Data arrived, so the hang-up check is skipped for this round.
                continue;
            }
        }
        if (p[2].revents & (POLLHUP | POLLERR)) {
            // No peer has the slave open. The same terminal can be opened again; nothing
            // new is created for it.
            if (m_bPeerOpen)
                Notice("the peer closed " + m_strPtyPath +
                       "; the port stays open for the next peer");
            m_bPeerOpen = false;
            m_strLine.clear();
            // Stops polling the master until the watch or a timeout reports a possible peer again.
            listen = false;
        }
    }
}

bool CSimBusImpl::Start(std::string* error) {
    // Start has nothing to do when already running.
    if (m_bRunning) return true;
    // The wake pipe is made only once; a later Start reuses it.
    if (m_ahWake[0] < 0 && ::pipe2(m_ahWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The wire log and the state are set up before the terminal, so a failure there leaves no port
    // open.
    if (!m_options.m_strWireLog.empty() && !m_log.Open(m_options.m_strWireLog, error)) return false;
    if (!LoadState(error)) return false;
    {
        std::lock_guard lock(m_mtxPort);
        if (!m_pty.Open(error)) return false;
        m_strPtyPath = m_pty.Path();
        // If the link cannot be made, the terminal is closed again and Start fails.
        if (!m_options.m_strLink.empty() && !m_pty.MakeLink(m_options.m_strLink, error)) {
            m_pty.Close();
            return false;
        }
    }
    if (!m_options.m_strProfibusSocket.empty() &&
        !m_profibus.Start(m_options.m_strProfibusSocket, error)) {
        std::lock_guard lock(m_mtxPort);
        m_pty.Close();
        return false;
    }
    // The stop flag is cleared before the thread starts, so serving works again after an earlier
    // Stop.
    m_bStop = false;
    m_thrPty = std::thread([this] { Serve(); });
    m_bRunning = true;
    return true;
}

void CSimBusImpl::Stop() {
    if (!m_bRunning) return;
    // The order matters: the thread is joined and Profibus stopped before the state is saved, so
    // no request can change a drive while it is written.
    m_bStop = true;
    Wake();
    if (m_thrPty.joinable()) m_thrPty.join();
    m_profibus.Stop();
    {
        std::lock_guard lock(m_mtxPort);
        m_pty.Close();
    }
    SaveState();
    m_log.Close();
    m_bRunning = false;
}

bool CSimBusImpl::ClosePort() {
    // unique_lock is needed for wait_for; after 2 s without an answer from Serve the call still
    // returns true.
    std::unique_lock lock(m_mtxPort);
    if (!m_pty.IsOpen()) return false;
    if (!m_thrPty.joinable()) {
        m_pty.Close();
        return true;
    }
    m_bCloseRequest = true;
    Wake();
    m_cvPort.wait_for(lock, std::chrono::seconds(2), [this] { return !m_bCloseRequest; });
    return true;
}

bool CSimBusImpl::ReopenPort(std::string* error) {
    // Does nothing while a port is open; the new path replaces the old one.
    std::lock_guard lock(m_mtxPort);
    if (m_pty.IsOpen()) return true;
    if (!m_pty.Open(error)) return false;
    m_strPtyPath = m_pty.Path();
    // Waking makes Serve read the new descriptor on its next pass instead of staying blocked on
    // the old set.
    Wake(); // the serving thread takes the new port at once
    if (!m_options.m_strLink.empty() && !m_pty.MakeLink(m_options.m_strLink, error)) return false;
    return true;
}

bool CSimBusImpl::LoadState(std::string* error) {
    // Without a state file nothing is loaded, and SaveState writes nothing either.
    if (m_options.m_strStateFile.empty()) return true;
    std::ifstream in(m_options.m_strStateFile);
    if (!in) return true; // the first run creates it at the end
    // One key/value map per drive, indexed by address minus one.
    std::vector<std::map<std::string, std::string>> sections(m_apDrive.size());
    std::map<int, std::map<std::string, std::string>> modules; // by module address
    std::map<std::string, std::string>* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        // Handles files with CR LF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        int n = 0;
        // With three drives, a section [Antrieb 4] sets current to null, so its lines are read and
        // dropped.
        if (std::sscanf(line.c_str(), "[Antrieb %d]", &n) == 1) {
            current = n >= 1 && n <= int(sections.size()) ? &sections[size_t(n - 1)] : nullptr;
            continue;
        }
        if (std::sscanf(line.c_str(), "[Modul %d]", &n) == 1) {
            // Only modules that are configured get their section kept.
            current = ModuleDrive(n) ? &modules[n] : nullptr;
            continue;
        }
        if (line[0] == '[') {
            current = nullptr; // a section of nobody here
            continue;
        }
        size_t eq = line.find('=');
        // Splits at the first '=' with no trimming, so "a = b" gives the key "a " and the value "
        // b"; a repeated key keeps its last value.
        if (current && eq != std::string::npos)
            (*current)[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // End of file is normal; only bad() counts as a read failure.
    if (in.bad()) {
        if (error) *error = m_options.m_strStateFile + ": read error";
        return false;
    }
    // Every drive gets Load, even one without a section, which then receives an empty map.
    std::lock_guard lock(m_mtx);
    for (size_t i = 0; i < m_apDrive.size(); ++i)
        m_apDrive[i]->Load(sections[i]);
    for (const auto& [address, values] : modules)
        ModuleDrive(address)->m_pModule->Load(values);
    return true;
}

void CSimBusImpl::SaveState() {
    if (m_options.m_strStateFile.empty()) return;
    std::vector<std::string> lines{"; pendravisor-sim: parameters of the simulated drives"};
    {
        std::lock_guard lock(m_mtx);
        for (auto& d : m_apDrive) {
            // Drives are created as 1..N, so this section name gives back the same index when
            // LoadState reads it.
            lines.push_back("[Antrieb " + std::to_string(d->m_nAddress) + "]");
            d->Save(lines);
        }
        // The programs the modules keep; a program on trial is not kept.
        for (auto& d : m_apModule) {
            std::vector<std::string> program;
            d->m_pModule->Save(program);
            // A module with nothing to keep gets no section at all.
            if (program.empty()) continue;
            lines.push_back("[Modul " + std::to_string(d->m_nAddress & ~kModuleBit) + "]");
            lines.insert(lines.end(), program.begin(), program.end());
        }
    }
    // Written beside the old file and renamed over it, so a crash never leaves half a file.
    std::string tmp = m_options.m_strStateFile + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const std::string& l : lines)
            out << l << '\n';
        out.flush();
        // On a write failure the temporary file is removed and the old state file stays as it was.
        if (!out) {
            Notice("cannot write " + tmp);
            ::unlink(tmp.c_str());
            return;
        }
    }
    if (std::rename(tmp.c_str(), m_options.m_strStateFile.c_str()) != 0)
        Notice("cannot replace " + m_options.m_strStateFile);
}

// ---- CSimBus -------------------------------------------------------------------------

CSimBus::CSimBus(CSimOptions options)
    : m_pImpl(std::make_unique<CSimBusImpl>(std::move(options))) {}
// Stop is also called by the impl's destructor; the second call finds m_bRunning false and
// returns.
CSimBus::~CSimBus() {
    Stop();
}

bool CSimBus::Start(std::string* error) {
    return m_pImpl->Start(error);
}
void CSimBus::Stop() {
    m_pImpl->Stop();
}
bool CSimBus::IsRunning() const {
    return m_pImpl->m_bRunning;
}

std::string CSimBus::PtyPath() const {
    std::lock_guard lock(m_pImpl->m_mtxPort);
    return m_pImpl->m_strPtyPath;
}

void CSimBus::SetQuickStop(int drive, bool on) {
    m_pImpl->ForDrives(drive,
                       [on](CSimDrive& d) { d.SetQuickStop(CSimDrive::kQuickStopOutside, on); });
}
void CSimBus::SetQuickStopFromPc(int drive, bool on) {
    m_pImpl->ForDrives(drive, [on](CSimDrive& d) { d.QuickStopFromPc(on); });
}
void CSimBus::SetStatusBit(int drive, int bit, bool on) {
    m_pImpl->ForDrives(drive, [=](CSimDrive& d) { d.SetStatusBit(bit, on); });
}
void CSimBus::SetErrorBit(int drive, int bit, bool on) {
    m_pImpl->ForDrives(drive, [=](CSimDrive& d) { d.SetErrorBit(bit, on); });
}
void CSimBus::SetWarningBit(int drive, int bit, bool on) {
    m_pImpl->ForDrives(drive, [=](CSimDrive& d) { d.SetWarningBit(bit, on); });
}
void CSimBus::SetSilent(bool on) {
    m_pImpl->m_bSilent = on;
}
void CSimBus::SetGarbage(bool on) {
    m_pImpl->m_bGarbage = on;
}
void CSimBus::SetErrorReplies(bool on) {
    m_pImpl->m_bErrorReplies = on;
}
void CSimBus::ClosePort() {
    m_pImpl->ClosePort();
}
void CSimBus::ArmFault(EFault fault, int after) {
    m_pImpl->ArmFault(fault, after);
}
long CSimBus::Requests() const {
    return m_pImpl->m_nRequests;
}
// Drive 0 is refused, because for every drive only the last level would survive; 0 is returned for
// a drive that does not exist.
int CSimBus::LoginLevel(int drive) {
    int level = 0;
    if (drive >= 1) m_pImpl->ForDrives(drive, [&](CSimDrive& d) { level = d.m_nLevel; });
    return level;
}
bool CSimBus::ReopenPort(std::string* error) {
    return m_pImpl->ReopenPort(error);
}

std::string CSimBus::Exchange(std::string_view line) {
    return m_pImpl->Exchange(line, false);
}

uint16_t CSimBus::StatusWord(int drive) {
    uint16_t w = 0;
    m_pImpl->ForDrives(drive, [&](CSimDrive& d) { w = d.StatusWord(); });
    return w;
}
uint16_t CSimBus::ErrorWord(int drive) {
    uint16_t w = 0;
    m_pImpl->ForDrives(drive, [&](CSimDrive& d) { w = d.ErrorWord(); });
    return w;
}
uint16_t CSimBus::WarningWord(int drive) {
    uint16_t w = 0;
    m_pImpl->ForDrives(drive, [&](CSimDrive& d) { w = d.WarningWord(); });
    return w;
}
int32_t CSimBus::Position(int drive) {
    int32_t p = 0;
    // The position is truncated to int32_t.
    m_pImpl->ForDrives(drive, [&](CSimDrive& d) { p = int32_t(d.m_axis.Position()); });
    return p;
}

// Returns a view with m_bPresent left at its default when no module sits at `address`; a module
// that is switched off is still shown. The data is copied under m_mtx.
CSimModuleView CSimBus::Module(int address) {
    CSimModuleView view;
    std::lock_guard lock(m_pImpl->m_mtx);
    CSimDrive* d = m_pImpl->ModuleDrive(address);
    if (!d) return view;
    const CSimModule& m = *d->m_pModule;
    view.m_bPresent = true;
    view.m_nType = m.m_nType;
    view.m_nState = m.m_nState;
    view.m_nStart = m.m_loaded.m_nStart;
    view.m_abData = m.m_loaded.m_abBytes;
    view.m_bTrial = m.m_bTrial;
    return view;
}

void CSimBus::SetModuleOff(int address, bool off) {
    std::lock_guard lock(m_pImpl->m_mtx);
    if (CSimDrive* d = m_pImpl->ModuleDrive(address)) d->m_pModule->m_bOff = off;
}

std::string CSimBus::Command(std::string_view command, bool* quit) {
    return m_pImpl->Command(command, quit);
}

// ---- scenario commands -----------------------------------------------------------------

namespace {

// Splits on spaces, tabs, CR and LF; runs of separators yield no empty words.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A number within [lo, hi], or -1.
int Number(const std::string& text, int lo, int hi) {
    // At most six digits keeps the value within int; signs are not accepted, and "007" reads as 7.
    if (text.empty() || text.size() > 6) return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v >= lo && v <= hi ? v : -1;
}

// "on" / "off" as 1 / 0, otherwise -1.
int OnOff(const std::string& text) {
    return text == "on" ? 1 : text == "off" ? 0 : -1;
}

} // namespace

const char* CSimBus::CommandHelp() {
    return "commands (drive = bus address 1..N, omitted or 0 = every drive):\n"
           "  quickstop on|off [drive]     quick stop from outside (status byte 33, bit 0x80)\n"
           "  quickstop pc on|off [drive]  quick stop under the PC's control (byte 33, bit 0x40;\n"
           "                               a logged-in session gets level 4)\n"
           "  error BIT on|off [drive]     set or clear error word bit 0..15\n"
           "  warning BIT on|off [drive]   set or clear warning word bit 0..15\n"
           "  statusbit BIT on|off [drive] hold status word bit 0..15 on; off gives it back\n"
           "  input NAME on|off [drive]    set an input: x4.1 x4.2 x4.4 (local IO), antrieb\n"
           "                               antrieb2 (the drive's own), start stop links rechts\n"
           "                               schnellstop box (IO box)\n"
           "  analog N PERCENT [drive]     analog input N = 1..3 at -100..100 %\n"
           "  io [drive]                   show the IO states as the monitors read them\n"
           "  silent on|off                read requests and answer nothing\n"
           "  garbage on|off               answer every request with bytes that are no record\n"
           "  errors on|off                answer every request but the logins with an error\n"
           "  after N silent|garbage|errors|close\n"
           "                               the same, or closing the port, from the request\n"
           "                               after the next N on (for faults in mid-job)\n"
           "  close                        close the serial port (nothing is reopened)\n"
           "  open                         open a new serial port after close\n"
           "  status [drive]               show status, error and warning words, position;\n"
           "                               without a drive also the bus modules and programs\n"
           "  module ADDRESS on|off        switch bus module ADDRESS on or off (off: it\n"
           "                               answers nothing, not even on the Profibus)\n"
           "  help                         this text\n"
           "  quit                         end the simulator\n";
}

// Each branch checks its word count and arguments; a malformed command falls through to the
// "unknown command" reply at the end.
std::string CSimBusImpl::Command(std::string_view command, bool* quit) {
    std::vector<std::string> w = Words(command);
    if (quit) *quit = false;
    if (w.empty()) return "";
    const std::string& verb = w[0];
    int nDrives = int(m_apDrive.size());
    // A missing drive word means 0 (every drive); a word that is not a number within 0..N gives
    // -1, which rejects the command. With three drives, "9" gives -1.
    auto driveArg = [&](size_t i) { return i < w.size() ? Number(w[i], 0, nDrives) : 0; };
    if (verb == "quit" || verb == "exit") {
        if (quit) *quit = true;
        return "bye";
    }
    if (verb == "help") return CSimBus::CommandHelp();
    if (verb == "quickstop" && w.size() >= 2) {
        const bool pc = w[1] == "pc";
        // "quickstop pc on 2" reads the on/off word from w[2] and the drive from w[3]; without
        // "pc" both move one place left.
        const size_t at = pc ? 2 : 1; // the on/off word
        if (at < w.size() && OnOff(w[at]) >= 0 && driveArg(at + 1) >= 0) {
            bool on = OnOff(w[at]) == 1;
            ForDrives(driveArg(at + 1), [on, pc](CSimDrive& d) {
                if (pc)
                    d.QuickStopFromPc(on);
                else
                    d.SetQuickStop(CSimDrive::kQuickStopOutside, on);
            });
            return std::string(pc ? "quick stop (pc) " : "quick stop ") + (on ? "on" : "off");
        }
    }
    if ((verb == "error" || verb == "warning" || verb == "statusbit") && w.size() >= 3) {
        int bit = Number(w[1], 0, 15);
        int on = OnOff(w[2]);
        int drive = driveArg(3);
        if (bit >= 0 && on >= 0 && drive >= 0) {
            ForDrives(drive, [&](CSimDrive& d) {
                if (verb == "error")
                    d.SetErrorBit(bit, on == 1);
                else if (verb == "warning")
                    d.SetWarningBit(bit, on == 1);
                else
                    d.SetStatusBit(bit, on == 1);
            });
            return (verb == "statusbit" ? std::string("status") : verb) + " bit " + w[1] +
                   (on ? " on" : " off");
        }
    }
    // The conditional chooses which atomic flag the on/off value is assigned to.
    if ((verb == "silent" || verb == "garbage" || verb == "errors") && w.size() == 2 &&
        OnOff(w[1]) >= 0) {
        (verb == "silent"    ? m_bSilent
         : verb == "garbage" ? m_bGarbage
                             : m_bErrorReplies) = OnOff(w[1]) == 1;
        return verb + " " + w[1];
    }
    // The count accepts 0..999999; an unknown fault name falls through to "unknown command".
    if (verb == "after" && w.size() == 3 && Number(w[1], 0, 999999) >= 0) {
        static const std::pair<const char*, CSimBus::EFault> kFaults[] = {
            {"silent", CSimBus::EFault::Silent},
            {"garbage", CSimBus::EFault::Garbage},
            {"errors", CSimBus::EFault::ErrorReplies},
            {"close", CSimBus::EFault::Close},
        };
        for (const auto& [name, fault] : kFaults)
            if (w[2] == name) {
                ArmFault(fault, Number(w[1], 0, 999999));
                return w[2] + " after " + w[1] + " more requests";
            }
    }
    if (verb == "close" && w.size() == 1)
        return ClosePort() ? "port closed; it is not reopened until \"open\""
                           : "port already closed";
    if (verb == "open" && w.size() == 1) {
        std::string error;
        if (!ReopenPort(&error)) return "cannot open a port: " + error;
        // The path is read under m_mtxPort, since the serving thread and the controls share it.
        std::lock_guard lock(m_mtxPort);
        return "pty: " + m_strPtyPath;
    }
    if (verb == "status" && w.size() <= 2 && driveArg(1) >= 0) {
        std::string out;
        ForDrives(driveArg(1), [&](CSimDrive& d) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "drive %d: level %d status 0x%04X error 0x%04X warning 0x%04X "
                          "quickstop 0x%02X position %.0f speed %.0f\n",
                          d.m_nAddress, d.m_nLevel, d.StatusWord(), d.ErrorWord(), d.WarningWord(),
                          d.m_nQuickStop, d.m_axis.Position(), d.m_axis.Speed_rpm());
            out += line;
        });
        // Modules are listed only when the command named no drive or drive 0.
        if (driveArg(1) == 0) {
            // Taken only after ForDrives has released m_mtx.
            std::lock_guard lock(m_mtx);
            for (auto& d : m_apModule)
                out += d->m_pModule->Describe(d->m_nAddress & ~kModuleBit) + "\n";
        }
        // Drops the trailing newline of the last entry.
        if (!out.empty()) out.pop_back();
        return out;
    }
    if (verb == "module" && w.size() == 3 && OnOff(w[2]) >= 0) {
        // An invalid address gives -1 and ends in "no module at address".
        const int address = Number(w[1], 0, kMaxModule);
        std::lock_guard lock(m_mtx);
        if (CSimDrive* d = address >= 0 ? ModuleDrive(address) : nullptr) {
            d->m_pModule->m_bOff = OnOff(w[2]) == 0;
            return "module " + w[1] + (d->m_pModule->m_bOff ? " off" : " on");
        }
        return "no module at address " + w[1];
    }
    if ((verb == "input" || verb == "analog") && w.size() >= 3 && w.size() <= 4 &&
        driveArg(3) >= 0) {
        std::string said;
        // With drive 0 every drive runs the command and `said` keeps the last drive's answer; an
        // empty answer falls through to "unknown command".
        ForDrives(driveArg(3), [&](CSimDrive& d) { said = SimIoCommand(d, w); });
        if (!said.empty()) return said;
    }
    if (verb == "io" && w.size() <= 2 && driveArg(1) >= 0) {
        std::string out;
        ForDrives(driveArg(1), [&](CSimDrive& d) { out += SimIoStatus(d) + "\n"; });
        if (!out.empty()) out.pop_back();
        return out;
    }
    // Only the first 80 characters of the command are echoed back.
    return "unknown command: " + std::string(command.substr(0, 80)) + " (help lists the commands)";
}
