// The program's own settings in its private profile file: the drive bits, the interface, the
// configuration file, the help file and the monitors' polling period.
#pragma once

#include <cstdint>
#include <string>

class CProfileDoc;

namespace svx::settings {
// Sections and keys as the settings file has them.
inline constexpr const char* kAntrieb = "Antrieb";
inline constexpr const char* kOptions = "Options";
inline constexpr const char* kHardware = "Hardware";
inline constexpr const char* kIoBus = "IO-Bus";
inline constexpr const char* k3IOs = "3IOs";
inline constexpr const char* kCom = "COM";
inline constexpr const char* kComNr = "COMNR";
inline constexpr const char* kSystem = "SYSTEM";
inline constexpr const char* kLc = "LC";
inline constexpr const char* kHelpFile = "HELPFILE";
inline constexpr const char* kPeriod = "PERIOD";
} // namespace svx::settings

struct CSettings {
    uint32_t m_nOptions = 0;
    uint32_t m_nHardware = 0;
    int m_nIoBus = 0;
    int m_n3IOs = 0;
    std::string m_strPort;       // interface name, e.g. COM2, SV955 or a device path
    std::string m_strConfigFile; // last configuration file
    std::string m_strHelpFile;
    uint32_t m_nPeriod = 600; // monitor polling period in ms

    // Where the settings live: $PENDRAVISOR_INI, else $XDG_CONFIG_HOME/pendravisor/
    // Pendravisor.ini, else ~/.config/pendravisor/Pendravisor.ini.
    static std::string DefaultPath();

    // Reads the settings; a missing interface name or help file gets its default, which is
    // written back to the file at once. False when the file exists but cannot be read or
    // the default cannot be written (the values are set all the same).
    bool Read(const std::string& path);
    // Writes everything but the help file back (end of an interactive run).
    bool Write(const std::string& path) const;

    // Reads from / writes to a document already in memory.
    bool ReadFrom(CProfileDoc& doc); // true when a default was added to doc
    void WriteTo(CProfileDoc& doc) const;
};
