// The Profibus segment of the virtual bus: a Unix socket where the adapter library (ours,
// libprofi32sv955.so) connects as the master. Each drive is a station; SDA telegrams
// 0x04 + code + data are answered with 0x05 + code + data. Every telegram is acknowledged (or
// not, when no station took it) once it is on the wire, before the reply.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class CSimProfibus {
public:
    // Whether a station answers the diagnosis, and the reply telegram to a request telegram
    // ("" = none); `delay_ms` is how long the station takes, `taken` whether a station took
    // the telegram (it is acknowledged). Both are called on the segment's thread.
    struct CStations {
        std::function<bool(int station)> m_fnPresent;
        std::function<std::string(int station, const std::string& telegram, int& delay_ms,
                                  bool& taken)>
            m_fnRequest;
    };

    explicit CSimProfibus(CStations stations) : m_stations(std::move(stations)) {}
    ~CSimProfibus() { Stop(); }

    bool Start(const std::string& path, std::string* error);
    void Stop(); // closes the socket and removes its file

private:
    void Serve();

    CStations m_stations;
    std::string m_strPath;
    int m_hListen = -1;
    int m_hWake[2] = {-1, -1};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
