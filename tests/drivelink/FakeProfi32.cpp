// A small Profibus adapter library for the port tests: stations and answers are set by the
// test through the FakeProfi* functions; status and replies are delivered from a thread of
// the library's own, as a real adapter does. Built twice: once whole, once without
// "StatusCallback" (FAKE_PROFI32_INCOMPLETE).
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "drivelink/Profi32.h"

// C linkage and default visibility let the test look the functions up by their plain names once
// the library is loaded.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One item for the worker thread. A source of 0 or more goes to the data handler as the sending
// station.
struct SDelivery {
    int source; // -1: a status report
    std::vector<unsigned char> data;
};

struct SFake {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<SDelivery> queue;
    std::thread worker;
    bool bStop = false;
    // Stays true while a callback runs with the lock released. Because of this, Drain waits until
    // that callback has returned, not merely until the queue is empty.
    bool bDelivering = false;

    Profi32StatusHandler status = nullptr;
    void* statusContext = nullptr;
    Profi32DataHandler data = nullptr;
    void* dataContext = nullptr;

    std::set<int> stations;
    bool bSilent = false;
    // Payload posted in answer to a telegram whose first byte is 0x02.
    std::vector<unsigned char> directReply{3, 0x42};
    int replySource = -1; // -1: the station addressed
    // Both stay -1 until ProfibusInit stores its arguments.
    int own = -1, baud = -1;
    int sendArgs[4] = {};
    std::vector<unsigned char> lastTelegram;

    // A second ProfibusInit leaves the running worker alone instead of starting another.
    void Start() {
        if (worker.joinable()) return;
        worker = std::thread([this] { Run(); });
    }
    // Pops one delivery at a time and calls the handler without holding the mutex, so a handler
    // may call Post or SDASend without deadlocking. bDelivering and notify_all at the end are what
    // wake Drain.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return bStop || !queue.empty(); });
            // bStop is checked before the queue, so deliveries still queued at shutdown are
            // dropped.
            if (bStop) return;
            SDelivery d = std::move(queue.front());
            queue.pop_front();
            bDelivering = true;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A status passes only its first data byte. A delivery whose handler is not set is
            // dropped but still counts as delivered.
            if (d.source < 0 && status)
                status(d.data[0], 0, statusContext);
            else if (d.source >= 0 && data)
                data((unsigned char)d.source, int(d.data.size()), d.data.data(), dataContext);
            lock.lock();
            bDelivering = false;
            cv.notify_all();
        }
    }
    // Until everything posted has been delivered.
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return queue.empty() && !bDelivering; });
    }
    void Post(SDelivery d) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            queue.push_back(std::move(d));
        }
        cv.notify_all();
    }
    // Sets bStop under the lock and joins the worker, so no callback runs after the library's
    // globals are gone.
    ~SFake() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            bStop = true;
        }
        cv.notify_one();
        if (worker.joinable()) worker.join();
    }
};

SFake g_fake; // stopped when the library is unloaded

} // namespace

EXPORT int ProfibusInit(unsigned char ownAddress, unsigned char baudCode, int) {
    g_fake.own = ownAddress;
    g_fake.baud = baudCode;
    g_fake.Start();
    return 1;
}

// Zeroes the caller's buffer, then returns 0x20 for a station in the set and 0 otherwise.
EXPORT int Get_all(unsigned char* buffer, int station, int size) {
    std::memset(buffer, 0, size_t(size));
    return g_fake.stations.count(station) ? 0x20 : 0;
}

// Records the arguments and telegram for FakeProfiLastTelegram first, so even a silent send can be
// inspected. For example, {0x04, 0xAA} sent to station 3 is answered from station 3 with {0x05,
// 0xAA}. Any other first byte gets no answer.
EXPORT int SDASend(int destination, int mode, int localSap, int remoteSap, int length,
                   const unsigned char* telegram) {
    g_fake.sendArgs[0] = destination;
    g_fake.sendArgs[1] = mode;
    g_fake.sendArgs[2] = localSap;
    g_fake.sendArgs[3] = remoteSap;
    g_fake.lastTelegram.assign(telegram, telegram + length);
    if (g_fake.bSilent) return 1;
    int source = g_fake.replySource >= 0 ? g_fake.replySource : destination;
    // The length check keeps an empty telegram from being read.
    if (length > 0 && telegram[0] == 0x04) {
        // A drive answers with its code and the request data echoed.
        std::vector<unsigned char> reply(telegram, telegram + length);
        reply[0] = 0x05;
        g_fake.Post({source, reply});
    } else if (length > 0 && telegram[0] == 0x02) {
        // Only the module's read request (0xE002) is answered.
        g_fake.Post({source, g_fake.directReply});
    }
    return 1;
}

EXPORT int SDACallback(Profi32DataHandler handler, int, void* context) {
    g_fake.data = handler;
    g_fake.dataContext = context;
    return 1;
}

#ifndef FAKE_PROFI32_INCOMPLETE
// The ready status is queued at once, but it is delivered only after ProfibusInit has started the
// worker.
EXPORT int StatusCallback(Profi32StatusHandler handler, void* context) {
    g_fake.status = handler;
    g_fake.statusContext = context;
    g_fake.Post({-1, {0}}); // ready
    return 1;
}
#endif

// Test controls.
EXPORT void FakeProfiSetStations(const int* stations, int n) {
    g_fake.stations.clear();
    for (int i = 0; i < n; ++i)
        g_fake.stations.insert(stations[i]);
}
EXPORT void FakeProfiSetSilent(int silent) {
    g_fake.bSilent = silent != 0;
}
EXPORT void FakeProfiSetReplySource(int source) {
    g_fake.replySource = source;
}
EXPORT void FakeProfiDrain() {
    g_fake.Drain();
}
// out must have room for the last telegram; the return value is its length.
EXPORT int FakeProfiLastTelegram(unsigned char* out, int* args) {
    std::memcpy(args, g_fake.sendArgs, sizeof g_fake.sendArgs);
    std::memcpy(out, g_fake.lastTelegram.data(), g_fake.lastTelegram.size());
    return int(g_fake.lastTelegram.size());
}
EXPORT void FakeProfiInitArgs(int* own, int* baud) {
    *own = g_fake.own;
    *baud = g_fake.baud;
}
