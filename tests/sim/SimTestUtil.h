// Helpers of the simulator tests: build a request line, and send it to an in-process bus and
// parse the reply record.
#pragma once

#include "drivelink/Intelhex.h"
#include "sim/SimBus.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

inline std::string Request(uint16_t code, uint8_t address, std::vector<uint8_t> data = {}) {
    CIntelHex r;
    r.SetCode(code);
    r.SetAddress(address);
    r.AddBytes(data.data(), int(data.size()));
    return r.Format();
}

// The reply to one request as a record; an empty record with code 0 when none came.
inline CIntelHex Ask(CSimBus& bus, uint16_t code, uint8_t address = 0,
                     std::vector<uint8_t> data = {}) {
    CIntelHex r;
    std::string reply = bus.Exchange(Request(code, address, data));
    if (reply.size() > 3 && reply.ends_with("\r\n@")) r.Parse(reply.substr(0, reply.size() - 3));
    return r;
}

struct StatusBlock {
    int32_t position = 0;
    int16_t speed = 0;
    uint16_t error = 0, warning = 0, status = 0;
    uint8_t quickStop = 0;
    int count = 0;
};

inline StatusBlock Status(CSimBus& bus, uint8_t address = 0, uint16_t code = 0x1000) {
    CIntelHex r = Ask(bus, code, address);
    StatusBlock s;
    s.count = r.GetCount();
    if (r.GetCode() != code || s.count < 24) return s;
    const uint8_t* d = r.Data();
    s.speed = int16_t((d[9] << 8) | d[10]);
    s.position = int32_t((uint32_t(d[11]) << 24) | (d[12] << 16) | (d[13] << 8) | d[14]);
    s.error = uint16_t((d[18] << 8) | d[19]);
    s.warning = uint16_t((d[20] << 8) | d[21]);
    s.status = uint16_t((d[22] << 8) | d[23]);
    s.quickStop = s.count >= 34 ? d[33] : 0;
    return s;
}

// Polls the status until `done` holds or about five seconds have passed.
template <class Pred> inline StatusBlock WaitStatus(CSimBus& bus, Pred done, uint8_t address = 0) {
    StatusBlock s;
    for (int i = 0; i < 250; ++i) {
        s = Status(bus, address);
        if (done(s)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return s;
}

} // namespace simtest
