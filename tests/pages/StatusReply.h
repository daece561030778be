// A status reply as the drive sends it, for the Status page tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivelink/Intelhex.h"

// A status reply: the 24-byte block with the status word, then up to 10 extension bytes, byte
// 33 (when the reply reaches it) = `byte33`.
inline CIntelHex StatusReply(uint16_t code, int length, int byte33 = 0, uint16_t status = 0x8100,
                             uint16_t error = 0, uint16_t warning = 0) {
    std::vector<uint8_t> d(size_t(length), 0);
    auto put16 = [&](size_t at, uint16_t v) {
        if (at + 1 < d.size()) d[at] = uint8_t(v >> 8), d[at + 1] = uint8_t(v);
    };
    if (d.size() >= 24) {
        d[0] = 24;
        put16(1, 565);
        put16(3, 38);
        put16(5, 31);
        put16(7, uint16_t(-40));
        put16(9, 1500);
        d[11] = 0xFF, d[12] = 0xFF, d[13] = 0xF0, d[14] = 0x00; // -4096
        put16(15, 7);
        d[17] = 3;
        put16(18, error);
        put16(20, warning);
        put16(22, status);
    }
    if (d.size() > 33) d[33] = uint8_t(byte33);
    CIntelHex rec;
    rec.SetCode(code);
    rec.AddBytes(d.data(), length);
    return rec;
}
