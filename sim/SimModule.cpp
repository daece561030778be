/*
 * Runs the simulated download module behind the module codes. The table rows find the module
 * through ModuleOf and, except for the identity, store the method's result as the request's error.
 * A download takes Prepare, then Block calls appending to m_abReceived, then Finish. Finish places
 * the bytes to end at the given address and makes them the loaded program, and the installed one
 * too unless it is a trial. Start and Stop move m_nState between run and stopped. Save and Load
 * keep the installed program in the state file as a start address and hex lines.
 */
#include "sim/SimModule.h"

#include "drivelink/Intelhex.h"
#include "sim/SimCommands.h"
#include "sim/SimDrive.h"

#include <charconv>
#include <cstdio>

namespace {

// 32 bytes make 64 hex digits a line; a 100-byte program is saved as Programm.Daten.0 to .3, the
// last with 4 bytes.
constexpr size_t kStateLineBytes = 32; // program bytes per state-file line
constexpr const char* kKeyStart = "Programm.Start";
constexpr const char* kKeyData = "Programm.Daten.";

const char* StateName(uint8_t state) {
    switch (state) {
    case CSimModule::kRun:
        return "Run";
    case CSimModule::kNoProgram:
        return "No";
    case CSimModule::kDownloadError:
        return "DL-Fehler";
    case CSimModule::kStopped:
        return "Stop";
    default:
        return "Fehler";
    }
}

// The module behind the request's address; requests of the module codes to a plain drive are
// not understood.
CSimModule* ModuleOf(CSimRequest& req) {
    // Without a module the error is set and the handler adds nothing to the reply.
    CSimModule* m = req.m_drive.m_pModule.get();
    if (!m) req.m_nError = kErrUnknown;
    return m;
}

// Two hex digits per byte, either case, no prefix; an odd length or a bad pair fails, and bytes
// decoded before the failure stay appended to out.
bool HexBytes(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t b = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, b, 16);
        if (ec != std::errc() || end != text.data() + i + 2) return false;
        out.push_back(b);
    }
    return true;
}

} // namespace

void CSimModule::Identity(std::vector<uint8_t>& reply) const {
    // Four bytes: loader version, state, type high, type low; type 48012 (0xBB8C) gives 0x12,
    // state, 0xBB, 0x8C.
    reply = {kLoaderVersion, m_nState, uint8_t(m_nType >> 8), uint8_t(m_nType & 0xFF)};
}

int CSimModule::Prepare() {
    // The program in memory goes; the installed one stays until a "Load" replaces it. Until
    // the download has ended the module reports it as broken off.
    m_bOpen = true;
    m_abReceived.clear();
    // With the loaded program emptied, Start does nothing until a Finish succeeds.
    m_loaded = {};
    m_bTrial = false;
    m_nState = kDownloadError;
    return 0;
}

int CSimModule::Start() {
    // Returns 0 either way: a Start without a program is not refused, the state just stays.
    if (!m_loaded.Empty()) m_nState = kRun; // without a program there is nothing to start
    return 0;
}

int CSimModule::Stop() {
    if (m_nState == kRun) m_nState = kStopped;
    return 0;
}

int CSimModule::Block(const std::vector<uint8_t>& data) {
    if (!m_bOpen) return kErrBlock;
    // Passing 64 KiB closes the download, so the Finish that follows fails with kErrBlock; the
    // received bytes stay until the next Prepare.
    if (m_abReceived.size() + data.size() > kMemory) {
        m_bOpen = false;
        return kErrRange;
    }
    m_abReceived.insert(m_abReceived.end(), data.begin(), data.end());
    return 0;
}

int CSimModule::Finish(const std::vector<uint8_t>& data, bool test) {
    if (!m_bOpen) return kErrBlock;
    // Closed before the checks, so a failed Finish needs a new Prepare.
    m_bOpen = false;
    if (data.size() != 2 || m_abReceived.empty()) return kErrBlock;
    // The end is one past the last byte in 16 bits: a program up to 0xFFFF ends at 0.
    const uint32_t end = uint32_t(data[0] << 8 | data[1]);
    const uint32_t n = uint32_t(m_abReceived.size());
    // start = end - n mod 0x10000. End 0x0000 with 0x100 bytes gives start 0xFF00, which fits; end
    // 0x0050 with 0x100 bytes gives 0xFF50, and 0xFF50 + 0x100 passes the memory end, so it is
    // refused.
    const uint32_t start = (end + kMemory - n % kMemory) % kMemory;
    if (start + n > kMemory) return kErrRange;
    m_loaded.m_nStart = start;
    m_loaded.m_abBytes = std::move(m_abReceived);
    m_abReceived.clear();
    m_bTrial = test;
    // A trial leaves m_installed alone, so Save and a restart still see the earlier installed
    // program.
    if (!test) m_installed = m_loaded;
    // A trial runs at once; an installed program waits for "Start".
    m_nState = test ? kRun : kStopped;
    return 0;
}

void CSimModule::Save(std::vector<std::string>& lines) const {
    if (m_installed.Empty()) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s=0x%04X", kKeyStart, unsigned(m_installed.m_nStart));
    lines.push_back(line);
    const std::vector<uint8_t>& bytes = m_installed.m_abBytes;
    for (size_t i = 0; i < bytes.size(); i += kStateLineBytes) {
        std::string text = kKeyData + std::to_string(i / kStateLineBytes) + "=";
        for (size_t j = i; j < bytes.size() && j < i + kStateLineBytes; ++j) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bytes[j]);
            text += hex;
        }
        lines.push_back(text);
    }
}

void CSimModule::Load(const std::map<std::string, std::string>& values) {
    auto it = values.find(kKeyStart);
    if (it == values.end()) return;
    unsigned start = 0;
    if (std::sscanf(it->second.c_str(), "0x%X", &start) != 1 || start >= kMemory) return;
    SProgram program;
    program.m_nStart = start;
    // Data lines are read from index 0 up to the first missing one, so a gap ends the program
    // there; a bad line drops the whole load.
    for (size_t n = 0;; ++n) {
        it = values.find(kKeyData + std::to_string(n));
        if (it == values.end()) break;
        if (!HexBytes(it->second, program.m_abBytes)) return;
    }
    if (program.Empty() || start + program.m_abBytes.size() > kMemory) return;
    m_installed = m_loaded = program;
    m_nState = kStopped;
}

std::string CSimModule::Describe(int address) const {
    char line[200];
    int n = std::snprintf(line, sizeof line, "module %d: type %d state 0x%02X %s", address, m_nType,
                          m_nState, StateName(m_nState));
    std::string text(line, size_t(n));
    if (!m_loaded.Empty()) {
        // end is one past the last byte, so start 0xFF00 with 256 bytes prints 0xFF00..0x10000.
        const uint32_t end = m_loaded.m_nStart + uint32_t(m_loaded.m_abBytes.size());
        n = std::snprintf(line, sizeof line,
                          ", program 0x%04X..0x%04X (%zu bytes, CRC-32 0x%08X)%s",
                          unsigned(m_loaded.m_nStart), unsigned(end), m_loaded.m_abBytes.size(),
                          unsigned(SimCrc32(m_loaded.m_abBytes)), m_bTrial ? " trial" : "");
        text.append(line, size_t(n));
    }
    if (m_bOpen) text += ", download open (" + std::to_string(m_abReceived.size()) + " bytes)";
    if (m_bOff) text += ", off";
    return text;
}

uint32_t SimCrc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the reflected
        // polynomial is applied without a branch; empty input gives 0.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ---- command table rows ----------------------------------------------------------------------

void SimModuleIdentity(CSimRequest& req) {
    if (CSimModule* m = ModuleOf(req)) {
        std::vector<uint8_t> data;
        m->Identity(data);
        req.m_reply.AddBytes(data.data(), int(data.size()));
    }
}

void SimModulePrepare(CSimRequest& req) {
    if (CSimModule* m = ModuleOf(req)) req.m_nError = m->Prepare();
}

void SimModuleStart(CSimRequest& req) {
    if (CSimModule* m = ModuleOf(req)) req.m_nError = m->Start();
}

void SimModuleStop(CSimRequest& req) {
    if (CSimModule* m = ModuleOf(req)) req.m_nError = m->Stop();
}

void SimModuleBlock(CSimRequest& req) {
    if (CSimModule* m = ModuleOf(req)) req.m_nError = m->Block(req.m_abData);
}

void SimModuleFinish(CSimRequest& req) {
    CSimModule* m = ModuleOf(req);
    if (!m) return;
    // Only code 0xE016 makes a trial; any other code routed here installs.
    const bool test = req.m_nCode == 0xE016;
    req.m_nError = m->Finish(req.m_abData, test);
    // An installed program is kept like the drives' stored parameters.
    req.m_bStored = req.m_nError == 0 && !test;
}
