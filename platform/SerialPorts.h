// The serial ports of this machine for the interface list of the Setup page.
#pragma once

#include <string>
#include <vector>

namespace svx {

struct SSerialPortInfo {
    std::string strName;        // what is stored and opened: a device path
    std::string strDescription; // USB description or the device, for the list
};

// /dev/serial/by-id names first (stable across replugging), then /dev/ttyUSB*, /dev/ttyACM*
// not already listed, then /dev/ttyS* where a UART is really present. `root` prefixes every
// path (tests use a folder of their own).
std::vector<SSerialPortInfo> ListSerialPorts(const std::string& root = std::string());

} // namespace svx
