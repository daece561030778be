// The Profibus-DP adapter: a drive record becomes an SDA telegram to a station found by the
// bus scan, and the reply telegram becomes a record again. The adapter library is loaded at
// run time; its callbacks arrive on the library's own thread and only copy and signal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "drivelink/BusPort.h"
#include "drivelink/Profi32.h"
#include "platform/Clock.h"
#include "platform/Library.h"

class CUiHost;

class CProfibusPort : public CBusPort {
public:
    static constexpr int kLockTimeout_ms = 2000;
    static constexpr int kReplyTimeout_ms = 2000;
    static constexpr int kIdleSlice_ms = 10; // the window answers between slices of the wait
    static constexpr int kMaxStations = 127;
    static constexpr int kMaxTelegram = 240;

    explicit CProfibusPort(CUiHost* ui = nullptr);
    ~CProfibusPort() override;

    bool Open(const std::string& name) override;
    bool Write(std::string& text) override;
    bool Read(std::string& text, int count) override;
    bool Transfer(std::string& text, int count) override;
    intptr_t GetHandle() override { return 0; }

    // The library file to load: this path if set, else $PENDRAVISOR_PROFI32, else
    // libprofi32sv955.so through the dynamic loader.
    void SetLibraryFile(const std::string& file) { m_strLibrary = file; }
    std::string LibraryFile() const;
    // Whether an adapter library can be found (the Setup page offers "SV955" then).
    static bool LibraryPresent();

    // The clock the adapter's answers are awaited on (tests pass their own).
    void SetClock(const svx::CClock& clock) { m_pClock = &clock; }

    void SetOwnAddress(uint8_t address) { m_nOwnAddress = address; }
    void SetBaud(uint8_t code) { m_nBaud = code; }
    uint8_t GetOwnAddress() const { return m_nOwnAddress; }
    uint8_t GetBaud() const { return m_nBaud; }
    int GetStationCount() const { return m_nStations; }
    uint8_t GetStation(int i) const { return m_abStation[i]; }

private:
    // Auto-reset event set from the library's thread.
    class CEvent {
    public:
        void Set();
        void Reset();
        bool Wait(const svx::CClock& clock, int timeout_ms);

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        bool m_bSet = false;
    };
    // The port lock is a binary semaphore waited for at most kLockTimeout_ms.
    class CLockTimed {
    public:
        explicit CLockTimed(std::timed_mutex& m)
            : m_lock(m, std::chrono::milliseconds(kLockTimeout_ms)) {}
        explicit operator bool() const { return m_lock.owns_lock(); }

    private:
        std::unique_lock<std::timed_mutex> m_lock;
    };

    static void OnStatus(unsigned char status, int unused, void* context);
    static int OnData(unsigned char source, int length, const unsigned char* data, void* context);
    bool WriteStep(const std::string& text);
    bool ReadStep(std::string& text);
    void Scan(std::string& text);
    void Unload();

    uint32_t m_nCode = 0;
    uint8_t m_nAddress = 0;
    svx::CLibrary m_hLib;
    Profi32Init m_pfnProfibusInit = nullptr;
    Profi32GetAll m_pfnGetAll = nullptr;
    Profi32SdaSend m_pfnSdaSend = nullptr;
    Profi32SdaCallback m_pfnSdaCallback = nullptr;
    Profi32StatusCallback m_pfnStatusCallback = nullptr;
    std::timed_mutex m_lock;
    CEvent m_evReply;
    CEvent m_evStatus;
    std::mutex m_replyMutex;           // guards what the data handler reads and writes
    std::atomic<uint8_t> m_nStatus{5}; // 5 until the first status report
    uint8_t m_abStation[kMaxStations] = {};
    int m_nStations = 0;
    uint8_t m_nOwnAddress = 0;
    uint8_t m_nBaud = 4;
    uint8_t m_nReplySource = 0;
    uint8_t m_nReplyLen = 0;
    uint8_t m_abReply[kMaxTelegram] = {};

    CUiHost* m_pUi = nullptr;
    std::string m_strLibrary;
    const svx::CClock* m_pClock = &svx::CClock::System();
};
