// The IOs of a simulated drive: the local IO block on X4 (0x32), the input levels the operator
// sets from stdin, the functions the drive offers, the IO-bus mode, and the live states the
// monitors read, with every output following the drive's status through its configured
// function. The IO box configuration itself is a parameter group (SimParams).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CSimRequest;
class CSimDrive;

struct CSimIo {
    static constexpr int kLocalBlock = 50; // enable, 3 outputs, 0x81, 15 terms of 3 bytes
    static constexpr int kAnalogInputs = 3;

    CSimIo();

    // The X4 block as the drive keeps it; byte 0 is the drive's one "3 IOs" flag, which the
    // IO box configuration 0xC carries too.
    std::array<uint8_t, kLocalBlock> m_abLocal{};
    // Input levels (1 = high) as the operator set them.
    uint8_t m_nX4Inputs = 0;    // bit 0 X4.1, bit 1 X4.2, bit 2 X4.4
    uint8_t m_nDriveInputs = 0; // bit 0 the drive's input, bit 1 its second IO as an input
    uint8_t m_nBoxInputs = 0; // bits 0..5: start, stop, limit left, limit right, quick stop, input
    std::array<int16_t, kAnalogInputs> m_anAnalog{};
    uint8_t m_nIoBusMode = 0;
    uint32_t m_nDriveOffered = 0xFFE7; // the default functions and "Referenzfahrt start/stop"
    uint32_t m_nBoxOffered = 0x1BDF;

    void Save(std::vector<std::string>& lines) const;
    void Load(const std::map<std::string, std::string>& values);
};

// Command handlers (SimCommands' table).
void SimOnLocalIo(CSimRequest& req);      // 0x32
void SimOnLocalIoState(CSimRequest& req); // 0x33
void SimOnIoBox(CSimRequest& req);        // 4, 7, 0xC
void SimOnIoOffered(CSimRequest& req);    // 0x26, 0x27
void SimOnIoBusMode(CSimRequest& req);    // 0x29
void SimOnShowIo(CSimRequest& req);       // 0x11
void SimOnShowIoBus(CSimRequest& req);    // 0x2030

// The stdin commands "input NAME on|off" and "analog N PERCENT"; "" when the words are not one.
std::string SimIoCommand(CSimDrive& drive, const std::vector<std::string>& words);
// The states the monitors would show, one line.
std::string SimIoStatus(CSimDrive& drive);
