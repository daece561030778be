/*
 * Connects the program to a fieldbus adapter library loaded at run time. Open loads and resolves
 * its entry points, asks for the own bus address and baud rate, and registers the status and data
 * handlers. Scan lists the stations that answer the diagnosis request; WriteStep maps record
 * addresses 1..n onto that list, so a scan must come before drive exchanges. A text record becomes
 * an SDA telegram. The reply comes in on the library's thread through OnData, which fills a buffer
 * under m_replyMutex and sets an event; ReadStep waits for that event and turns the reply back
 * into a record. The public calls are serialised by the timed lock m_lock.
 */
#include "drivelink/ProfibusPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/UiHost.h"

namespace {

constexpr uint8_t kSdaRequest = 0x04;
constexpr uint8_t kSdaReply = 0x05;
constexpr uint8_t kDirectCodeHigh = svx::cmd::kDirectRead >> 8; // direct station access: 0xE0xx
constexpr uint16_t kDirectReadCode = svx::cmd::kDirectRead;
constexpr uint16_t kScanReplyCode = svx::cmd::kScanReply;
constexpr int kSap = 128;
constexpr int kDiagSize = 250;
constexpr int kStationPresent = 0x20;

} // namespace

// The flag is set under the mutex, and waiters are notified after the mutex is released.
void CProfibusPort::CEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bSet = true;
    }
    m_cv.notify_one();
}

void CProfibusPort::CEvent::Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSet = false;
}

// Auto-reset: a successful wait consumes the flag, and a time-out returns false and leaves the
// flag unchanged. Waiting goes through the given clock.
bool CProfibusPort::CEvent::Wait(const svx::CClock& clock, int timeout_ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!clock.WaitFor(m_cv, lock, std::chrono::milliseconds(timeout_ms),
                       [this] { return m_bSet; }))
        return false;
    m_bSet = false;
    return true;
}

CProfibusPort::CProfibusPort(CUiHost* ui) : m_pUi(ui) {}

CProfibusPort::~CProfibusPort() {
    Unload();
}

std::string CProfibusPort::LibraryFile() const {
    // Order of choice: a file set on the port, then a non-empty environment variable, then the
    // default library name.
    if (!m_strLibrary.empty()) return m_strLibrary;
    const char* env = std::getenv(PROFI32_LIBRARY_ENV);
    if (env && *env) return env;
    return PROFI32_LIBRARY_NAME;
}

// Only checks that the file loads; the entry points aren't resolved here.
bool CProfibusPort::LibraryPresent() {
    CProfibusPort probe;
    svx::CLibrary lib;
    return lib.Load(probe.LibraryFile());
}

void CProfibusPort::Unload() {
    m_hLib.Unload();
    // The function pointers are cleared along with the library, so none can outlive it.
    m_pfnProfibusInit = nullptr;
    m_pfnGetAll = nullptr;
    m_pfnSdaSend = nullptr;
    m_pfnSdaCallback = nullptr;
    m_pfnStatusCallback = nullptr;
}

void CProfibusPort::OnStatus(unsigned char status, int, void* context) {
    auto* self = static_cast<CProfibusPort*>(context);
    self->m_nStatus = status;
    // Only the ready status 0 sets the event that Scan waits on; other codes are just recorded.
    if (status == 0) self->m_evStatus.Set();
}

int CProfibusPort::OnData(unsigned char source, int length, const unsigned char* data,
                          void* context) {
    auto* self = static_cast<CProfibusPort*>(context);
    // A negative length, or data missing for a non-empty telegram, is ignored without touching the
    // buffer or the event.
    if (length < 0 || (length > 0 && !data)) return 0;
    {
        std::lock_guard<std::mutex> guard(self->m_replyMutex);
        // Only telegrams from the station last written to are kept, so a late reply from another
        // station can't pass as the current one.
        if (source != self->m_nReplySource) return 0;
        uint8_t* out = self->m_abReply;
        int n = 0;
        if (self->m_nAddress >= 128) {
            // A module's answer becomes a reply telegram of code 0xE0xx; its first byte 3
            // is reported as 2.
            out[n++] = kSdaReply;
            out[n++] = kDirectCodeHigh;
            // Example: a module answers {3, 0x10, 0x20}. The buffer becomes {kSdaReply,
            // kDirectCodeHigh, 2, 0x10, 0x20}, so ReadStep reports code (kDirectCodeHigh << 8) | 2
            // with data {0x10, 0x20}. Output stops at kMaxTelegram bytes.
            for (int i = 0; i < length && n < kMaxTelegram; ++i)
                out[n++] = (i == 0 && data[0] == 3) ? 2 : data[i];
        } else {
            // A drive's reply is kept as sent, cut to kMaxTelegram bytes.
            n = length < kMaxTelegram ? length : kMaxTelegram;
            if (n > 0) std::memcpy(out, data, size_t(n));
        }
        self->m_nReplyLen = uint8_t(n);
    }
    // The event is set after the buffer is complete and unlocked, so a woken ReadStep sees the
    // whole reply.
    self->m_evReply.Set();
    return 0;
}

bool CProfibusPort::Open(const std::string&) {
    // An already loaded library means the port is open; this check is made before taking the lock.
    if (m_hLib.IsLoaded()) return true;
    CLockTimed lock(m_lock);
    if (!lock) return false;
    SetError(0, std::string());

    // The chain stops at the first failure. The error text then depends on whether the file itself
    // loaded.
    bool ok = m_hLib.Load(LibraryFile()) && m_hLib.Resolve(PROFI32_SYM_INIT, m_pfnProfibusInit) &&
              m_hLib.Resolve(PROFI32_SYM_GET_ALL, m_pfnGetAll) &&
              m_hLib.Resolve(PROFI32_SYM_SDA_SEND, m_pfnSdaSend) &&
              m_hLib.Resolve(PROFI32_SYM_SDA_CALLBACK, m_pfnSdaCallback) &&
              m_hLib.Resolve(PROFI32_SYM_STATUS_CALLBACK, m_pfnStatusCallback);
    if (!ok) {
        // The loader's own text names the missing file or entry point; it stays as detail.
        SetError(ENOENT,
                 std::string(m_hLib.IsLoaded()
                                 ? "Profibus-Adapter: Der Bibliothek fehlt ein Einsprungpunkt ("
                                 : "Profibus-Adapter: Die Bibliothek kann nicht geladen werden (") +
                     m_hLib.Error() + ").");
    } else {
        int own = m_nOwnAddress, baud = m_nBaud;
        // If the user cancels the prompt, Open fails with no error text, since the error was
        // cleared above.
        if (m_pUi && !m_pUi->AskProfibusBus(own, baud)) {
            ok = false;
        } else if (own < 0 || own > 126 || baud < 1 || baud > 5) {
            ok = false;
            SetError(EINVAL, "Profibus-Adapter: Busadresse 0..126 und Baudrate 1..5 erwartet.");
        } else {
            m_nOwnAddress = uint8_t(own);
            m_nBaud = uint8_t(baud);
            // Both handlers receive this as context, so they write into this port until Unload.
            ok = m_pfnProfibusInit(m_nOwnAddress, m_nBaud, 0) != 0 &&
                 m_pfnStatusCallback(&CProfibusPort::OnStatus, this) != 0 &&
                 m_pfnSdaCallback(&CProfibusPort::OnData, kSap, this) != 0;
            if (!ok) SetError(EIO, "Profibus-Adapter: Initialisierung fehlgeschlagen.");
        }
    }
    // Every failure path unloads, so a later Open starts from scratch.
    if (!ok) Unload();
    return ok;
}

bool CProfibusPort::WriteStep(const std::string& text) {
    if (!m_hLib.IsLoaded()) return false;
    CIntelHex rec;
    if (!rec.Parse(text)) return false;
    uint8_t telegram[3 + kMaxTelegram];
    int length = 0;
    uint8_t destination = 0;
    uint8_t address = rec.GetAddress();
    uint16_t code = rec.GetCode();
    // The data is cut to kMaxTelegram bytes, which fits the buffer after the up to three header
    // bytes.
    int count = rec.GetCount() < kMaxTelegram ? rec.GetCount() : kMaxTelegram;
    if (address < 128) {
        // Address 0 is the only drive on the bus, as on the serial bus: the scan leaves a single
        // drive without a bus address, and it must still be reachable.
        const int n = address == 0 && m_nStations == 1 ? 1 : address;
        if (n == 0 || n > m_nStations) return false;
        destination = m_abStation[n - 1];
        telegram[length++] = kSdaRequest;
        telegram[length++] = uint8_t(code >> 8);
        telegram[length++] = uint8_t(code);
    } else {
        // Addresses 128 and up address station (address - 128) directly and accept only codes of
        // the direct-access range. Only the code's low byte is sent.
        if ((code >> 8) != kDirectCodeHigh) return false;
        destination = uint8_t(address - 128);
        telegram[length++] = uint8_t(code);
    }
    std::memcpy(telegram + length, rec.Data(), size_t(count));
    length += count;
    {
        // The request is recorded before sending so that OnData can filter by source and ReadStep
        // can tell whether a reply is due.
        std::lock_guard<std::mutex> guard(m_replyMutex);
        m_nAddress = address;
        m_nCode = code;
        m_nReplySource = destination;
    }
    // Clearing the event before the send drops any earlier reply but can't lose the one to this
    // request.
    m_evReply.Reset();
    return m_pfnSdaSend(destination, 0, kSap, kSap, length, telegram) > 0;
}

bool CProfibusPort::ReadStep(std::string& text) {
    // Direct accesses other than a read get no reply. The call succeeds with the text unchanged.
    if (m_nAddress >= 128 && m_nCode != kDirectReadCode) return true; // no reply expected
    // Waited for in short slices, so that the window keeps answering; the time-out is the
    // adapter's own, on the port's clock.
    const auto deadline = m_pClock->Now() + std::chrono::milliseconds(kReplyTimeout_ms);
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_pClock->Now());
        // Each wait lasts at most kIdleSlice_ms, and never less than 0 as the deadline nears; Idle
        // runs between slices.
        if (m_evReply.Wait(*m_pClock, int(std::clamp<long long>(left.count(), 0, kIdleSlice_ms))))
            break;
        if (m_pClock->Now() >= deadline) return false;
        Idle();
    }
    CIntelHex rec;
    {
        std::lock_guard<std::mutex> guard(m_replyMutex);
        // A reply needs at least the type byte and a two-byte code, and must be an SDA reply.
        // Otherwise the read fails.
        if (m_nReplyLen < 3 || m_abReply[0] != kSdaReply) return false;
        rec.SetCode(uint16_t((m_abReply[1] << 8) | m_abReply[2]));
        // The reply record carries the request's address, not the station number.
        rec.SetAddress(m_nAddress);
        rec.AddBytes(m_abReply + 3, m_nReplyLen - 3);
    }
    rec.Format(text);
    return true;
}

bool CProfibusPort::Write(std::string& text) {
    CLockTimed lock(m_lock);
    // Fails without writing when the timed lock can't be obtained.
    return lock && WriteStep(text);
}

bool CProfibusPort::Read(std::string& text, int) {
    CLockTimed lock(m_lock);
    return lock && ReadStep(text);
}

// The bus scan: every station that answers the diagnosis request, reported in the shape of
// the serial bus's scan reply.
void CProfibusPort::Scan(std::string& text) {
    // A reply pending from an earlier exchange is discarded before the scan.
    m_evReply.Reset();
    // If the bus isn't ready, the scan waits up to one reply time-out for the ready status. It
    // probes the stations even if that wait times out.
    if (m_nStatus != 0) m_evStatus.Wait(*m_pClock, kReplyTimeout_ms);
    m_nStations = 0;
    uint8_t diag[kDiagSize];
    // Present stations are stored in ascending station order, and that order defines bus addresses
    // 1..n in WriteStep.
    for (int station = 0; station < kMaxStations; ++station)
        if (m_pfnGetAll(diag, station, kDiagSize) == kStationPresent)
            m_abStation[m_nStations++] = uint8_t(station);
    CIntelHex rec;
    rec.SetCode(kScanReplyCode);
    // The number of stations found goes into the record's address field.
    rec.SetAddress(uint8_t(m_nStations));
    rec.Format(text);
    text += "\n@";
}

bool CProfibusPort::Transfer(std::string& text, int) {
    CLockTimed lock(m_lock);
    if (!lock) return false;
    // The scan line never goes to the bus. It is answered locally, or left unchanged when no
    // library is loaded.
    if (text == CSvxConnection::kScanLine) {
        if (m_hLib.IsLoaded()) Scan(text);
        return false; // the caller reads the text only
    }
    // On success the request text is overwritten with the formatted reply.
    return WriteStep(text) && ReadStep(text);
}
