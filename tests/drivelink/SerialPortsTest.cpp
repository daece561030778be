#include "platform/SerialPorts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A machine with one FTDI adapter (also seen as ttyUSB0), a bare ttyUSB1, an ACM modem and
// two ttyS devices of which only ttyS1 has a UART behind it.
TEST(SerialPorts, ListsAdaptersByIdOnceAndOnlyRealUarts) {
    fs::path root = fs::temp_directory_path() / ("svxports" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dev/serial/by-id");
    for (const char* dev : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "ttyS10"})
        std::ofstream(root / "dev" / dev).put('\n');
    fs::create_symlink("../../ttyUSB0",
                       root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    for (auto [tty, type] : {std::pair{"ttyS0", "0"}, {"ttyS1", "4"}, {"ttyS10", "4"}}) {
        fs::create_directories(root / "sys/class/tty" / tty);
        std::ofstream(root / "sys/class/tty" / tty / "type") << type << '\n';
    }

    std::vector<std::string> names, descriptions;
    for (const auto& p : svx::ListSerialPorts(root.string())) {
        names.push_back(p.strName);
        descriptions.push_back(p.strDescription);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                         "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyS10"}));
    EXPECT_EQ(descriptions.at(0), "FTDI FT232R USB UART A50285BI (ttyUSB0)");
    fs::remove_all(root);
}

} // namespace
