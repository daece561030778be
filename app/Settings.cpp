/*
 * Maps CSettings to the profile document's sections and keys and back, and finds the file's path
 * from the environment. Read and Write each load the whole document first, so keys this struct
 * does not touch stay in the file. Read saves only when ReadFrom has supplied a default.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "drivelink/PolledPageSvx.h"
#include "drivelink/StringTable.h"
#include "platform/ProfileFile.h"

using namespace svx::settings;

namespace {

// An empty variable counts as unset, so PENDRAVISOR_INI set to nothing falls through to the next
// source.
std::string EnvOr(const char* name, const std::string& def) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : def;
}

} // namespace

std::string CSettings::DefaultPath() {
    std::string ini = EnvOr("PENDRAVISOR_INI", "");
    if (!ini.empty()) return ini;
    std::string base = EnvOr("XDG_CONFIG_HOME", "");
    // With neither variable set, HOME=/home/u gives /home/u/.config/pendravisor/Pendravisor.ini;
    // without HOME the path starts at ".".
    if (base.empty()) base = EnvOr("HOME", ".") + "/.config";
    return base + "/pendravisor/Pendravisor.ini";
}

bool CSettings::ReadFrom(CProfileDoc& doc) {
    bool added = false;
    m_nOptions = doc.GetInt(kAntrieb, kOptions, 0);
    m_nHardware = doc.GetInt(kAntrieb, kHardware, 0);
    m_nIoBus = int(doc.GetInt(kAntrieb, kIoBus, 0));
    m_n3IOs = int(doc.GetInt(kAntrieb, k3IOs, 0));

    m_strPort = doc.GetValue(kCom, kComNr, "");
    if (m_strPort.empty()) {
        m_strPort = svx::LoadString(104);
        doc.WriteString(kCom, kComNr, m_strPort.c_str());
        added = true;
    }
    // A bare number is a COM port number.
    if (std::isdigit(static_cast<unsigned char>(m_strPort[0]))) m_strPort = "COM" + m_strPort;

    m_strConfigFile = doc.GetValue(kSystem, kLc, "");
    m_strHelpFile = doc.GetValue(kSystem, kHelpFile, "");
    if (m_strHelpFile.empty()) {
        m_strHelpFile = svx::LoadString(188);
        doc.WriteString(kSystem, kHelpFile, m_strHelpFile.c_str());
        added = true;
    }
    // -1, also as 4294967295, means the period was never set; so does an empty value.
    uint32_t period = doc.GetInt(kSystem, kPeriod, -1);
    // The sentinel is compared after conversion to uint32_t, so a stored -1 and a stored
    // 4294967295 both select the default from string 118. A stored 0 stays 0 and skips the clamp
    // below.
    m_nPeriod = period == 0xFFFFFFFFu ? uint32_t(std::atoi(svx::LoadString(118))) : period;
    // 0 leaves the monitors their own periods; any other value within what the period dialog
    // accepts, so a hand-edited file can neither flood the bus nor stop the polling.
    if (m_nPeriod != 0)
        m_nPeriod =
            std::clamp(m_nPeriod, CPolledPageSvx::kMinPeriod_ms, CPolledPageSvx::kMaxPeriod_ms);
    // True only when the port or the help file got a default; Read uses this to decide whether to
    // save.
    return added;
}

void CSettings::WriteTo(CProfileDoc& doc) const {
    doc.WriteString(kCom, kComNr, m_strPort.c_str());
    doc.WriteString(kSystem, kLc, m_strConfigFile.c_str());
    doc.WriteString(kSystem, kPeriod, std::to_string(m_nPeriod).c_str());
    // Bits go out as signed numbers, so 0x80000000 is written as -2147483648. The help file is not
    // written by WriteTo.
    doc.WriteString(kAntrieb, kOptions, std::to_string(int32_t(m_nOptions)).c_str());
    doc.WriteString(kAntrieb, kHardware, std::to_string(int32_t(m_nHardware)).c_str());
    doc.WriteString(kAntrieb, kIoBus, std::to_string(m_nIoBus).c_str());
    doc.WriteString(kAntrieb, k3IOs, std::to_string(m_n3IOs).c_str());
}

bool CSettings::Read(const std::string& path) {
    CProfileDoc doc;
    bool ok = doc.Load(path);
    // Saves only when a default was added and the load succeeded. A failed load still leaves the
    // values set from their defaults, and Read returns false.
    if (ReadFrom(doc) && ok) {
        std::error_code ec;
        // The error code is ignored here; a directory that cannot be made shows up as a failing
        // Save.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        ok = doc.Save(path);
    }
    return ok;
}

bool CSettings::Write(const std::string& path) const {
    CProfileDoc doc;
    // Loading first keeps the file's other keys. When the load fails, nothing is written.
    if (!doc.Load(path)) return false;
    WriteTo(doc);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return doc.Save(path);
}
