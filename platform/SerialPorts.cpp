/*
 * Lists the serial ports a user can choose. It gives first the stable /dev/serial/by-id links with
 * a readable USB description, then ttyUSB and ttyACM devices not reached through such a link, then
 * the ttyS ports whose UART the kernel reports present. root is put before /dev and /sys, so the
 * listing can run against another tree. Each entry is built from a device path and a display text.
 */
#include "platform/SerialPorts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace svx {

namespace fs = std::filesystem;

namespace {

// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART A50285BI".
std::string UsbDescription(std::string id) {
    if (id.rfind("usb-", 0) == 0) id.erase(0, 4);
    // Cuts the interface and port suffix from the last "-if" on.
    if (auto pos = id.rfind("-if"); pos != std::string::npos) id.erase(pos);
    std::replace(id.begin(), id.end(), '_', ' ');
    return id;
}

std::vector<std::string> SortedEntries(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives no entries instead of an exception.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // ttyS2 before ttyS10.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Shorter names first, so numbers after a common prefix sort by value.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The kernel lists ttyS0..ttyS31 whether a UART answers or not; its "type" is 0 then.
bool UartPresent(const fs::path& sysTty) {
    std::ifstream type(sysTty / "type");
    int value = 0;
    // A missing or unreadable type file counts as absent.
    return bool(type >> value) && value != 0;
}

} // namespace

std::vector<SSerialPortInfo> ListSerialPorts(const std::string& root) {
    std::vector<SSerialPortInfo> ports;
    std::set<std::string> covered; // devices already listed under a by-id name
    const fs::path dev = root + "/dev";
    std::error_code ec;

    const fs::path byId = dev / "serial/by-id";
    for (const auto& name : SortedEntries(byId, "")) {
        fs::path link = byId / name;
        // Only the target's file name, such as ttyUSB0, goes into covered, so the loop below skips
        // that device.
        fs::path target = fs::weakly_canonical(link, ec);
        std::string device = target.filename().string();
        covered.insert(device);
        ports.push_back({"/dev/serial/by-id/" + name, UsbDescription(name) + " (" + device + ")"});
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const auto& name : SortedEntries(dev, prefix))
            if (!covered.count(name)) ports.push_back({"/dev/" + name, name});
    const fs::path sysTty = root + "/sys/class/tty";
    for (const auto& name : SortedEntries(dev, "ttyS"))
        if (UartPresent(sysTty / name)) ports.push_back({"/dev/" + name, name});
    return ports;
}

} // namespace svx
