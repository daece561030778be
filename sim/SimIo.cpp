/*
 * Simulates the drive's digital and analog IO: the local X4 block, the IO box parameters, the
 * input levels the operator sets and the outputs the drive shows. Output levels are never stored;
 * each query derives them from the drive's StatusWord and the configured function codes and
 * polarities, so they follow errors and motion at once. The command handlers read or write this
 * state, SimIoCommand changes inputs from text lines, and Save and Load keep the local block and
 * the IO bus mode in the state file.
 */
#include "sim/SimIo.h"

#include "drivelink/Intelhex.h"
#include "sim/SimCommands.h"
#include "sim/SimDrive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Indexes of the IO box group (format 0xC order).
enum EIoBoxValue {
    // kAntriebIO holds the drive IO pin's function mask, with kInputFlag set when the pin is used
    // as an input.
    kAntriebIO = 4,
    kAntriebIOPol = 5,
    kBoxAusgang = 6,
    kBoxAusgangPol = 7,
    kStoerungPol = 11,
    kBearbPol = 12,
    kSollwertPol = 13,
    kFlags = 15,
};
// Bit in the flags value (kFlags) that is mirrored to byte 0 of the local IO block.
constexpr int32_t kFlag3IOs = 0x2;
constexpr uint16_t kInputFlag = 0x80;

// Status word bits the fixed outputs of the IO box show.
constexpr uint16_t kStatusStoerung = 0x0002;
constexpr uint16_t kStatusBearb = 0x0004;
constexpr uint16_t kStatusSollwert = 0x0008;
constexpr uint16_t kStatusStromlos = 0x0800;

// In an X4 output byte, the low seven bits are the function code, where 0x40 means unused, and bit
// 0x80 inverts the level; valid codes are 0 to 64 (below kOutputCodes).
constexpr uint8_t kUnused = 0x40;
constexpr uint8_t kActiveLow = 0x80;
constexpr int kOutputCodes = 65;

// The factory settings of the local IO: in use; X4.1 shows "Bearbeite Datensatz", X4.2
// "Sollwert erreicht", X4.4 "Störung" active low; X4.1 starts and stops, X4.2 is the
// reference switch, an open X4.4 is a quick stop.
constexpr uint8_t kFactoryLocal[] = {1, 2, 3, 0x81, 0x81, 3, 0, 25, 3, 1, 17, 0x83, 2, 28};

// Link kinds accepted in the three-byte entries from byte 5 on: 0 to 4 and 0x81 to 0x84; 0x80 on
// its own is rejected.
bool ValidKind(uint8_t kind) {
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
        return true;
    default:
        return false;
    }
}

// A drive output function code shows bit `code` of the status word; 64 and the codes without
// a function show nothing.
bool Active(uint16_t status, int code) {
    // Codes 16 to 64 fall outside the status word and are never active.
    return code >= 0 && code < 16 && (status & (1u << code)) != 0;
}

// Bit i of the result is the level of the output in byte 1 + i, so bit 2 is X4.4. With factory
// settings and no error, X4.4 (0x81) is inactive but active low, so the result is 0x4. Unused
// outputs stay 0 whatever their polarity.
uint8_t X4Outputs(const CSimDrive& d) {
    const uint16_t status = d.StatusWord();
    uint8_t levels = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t out = d.m_io.m_abLocal[size_t(1 + i)];
        const int code = out & 0x7F;
        if (code == kUnused) continue;
        if (Active(status, code) != ((out & kActiveLow) != 0)) levels |= uint8_t(1u << i);
    }
    return levels;
}

const int32_t* IoBox(CSimDrive& d) {
    return d.Group(kGroupIoBox);
}

// An IO-box output: active when the status shares a bit with its function mask; the level
// follows the polarity (`activeLow`).
bool Level(uint16_t status, uint32_t mask, bool activeLow) {
    // For example, mask 0x0002 with the error bit set and active low gives level 0.
    return ((status & mask) != 0) != activeLow;
}

// Bit 0 is drive input 1. Bit 1 is passed only when the drive IO pin is configured as an input,
// and bit 15 mirrors status bit 0x0800, which StatusWord sets with any error.
uint16_t DriveInputWord(CSimDrive& d) {
    const int32_t* box = IoBox(d);
    uint16_t word = d.m_io.m_nDriveInputs & 0x1;
    if (box[kAntriebIO] & kInputFlag) word |= d.m_io.m_nDriveInputs & 0x2;
    // The brake holds while the motor has no current.
    if (d.StatusWord() & kStatusStromlos) word |= 0x8000;
    return word;
}

uint16_t DriveOutputWord(CSimDrive& d) {
    const int32_t* box = IoBox(d);
    // A pin configured as an input shows no output level.
    if (box[kAntriebIO] & kInputFlag) return 0;
    // As an output the polarity travels inverted: 1 = active high.
    return Level(d.StatusWord(), uint32_t(box[kAntriebIO]), box[kAntriebIOPol] == 0) ? 1 : 0;
}

// Bit 0 is the free box output with its own function mask, and bits 1 to 3 are the fixed error,
// processing and target outputs; unlike the drive output, a nonzero polarity value here means
// active low.
uint16_t BoxOutputWord(CSimDrive& d) {
    const int32_t* box = IoBox(d);
    const uint16_t status = d.StatusWord();
    uint16_t word = 0;
    if (Level(status, uint32_t(box[kBoxAusgang]), box[kBoxAusgangPol] != 0)) word |= 0x1;
    if (Level(status, kStatusStoerung, box[kStoerungPol] != 0)) word |= 0x2;
    if (Level(status, kStatusBearb, box[kBearbPol] != 0)) word |= 0x4;
    if (Level(status, kStatusSollwert, box[kSollwertPol] != 0)) word |= 0x8;
    return word;
}

// Two BCD digits of the active record: 37 gives 0x37 and 5 gives 0x05. From 100 on, only the last
// two digits remain, and a negative number gives 0.
uint8_t Bcd(const CSimDrive& d) {
    const int record = d.m_axis.ActiveRecord();
    if (record < 0) return 0;
    return uint8_t((((record / 10) % 10) << 4) | (record % 10));
}

// Records the error for the reply; handlers call it as "return Fail(...)", so nothing is changed
// or added to the reply after a check fails.
void Fail(CSimRequest& req, int error) {
    req.m_nError = error;
}

// The inputs the operator sets: name, which byte, which bit.
struct SInput {
    const char* name;
    // Member pointer to the CSimIo byte that holds this input's level.
    uint8_t CSimIo::*levels;
    uint8_t bit;
};
// Names accepted by "input <name> on|off": three X4 inputs, two drive inputs and six box inputs,
// matching the masks 0x7, 0x3 and 0x3F that the readers apply.
constexpr SInput kInputs[] = {
    {"x4.1", &CSimIo::m_nX4Inputs, 0x1},        {"x4.2", &CSimIo::m_nX4Inputs, 0x2},
    {"x4.4", &CSimIo::m_nX4Inputs, 0x4},        {"antrieb", &CSimIo::m_nDriveInputs, 0x1},
    {"antrieb2", &CSimIo::m_nDriveInputs, 0x2}, {"start", &CSimIo::m_nBoxInputs, 0x1},
    {"stop", &CSimIo::m_nBoxInputs, 0x2},       {"links", &CSimIo::m_nBoxInputs, 0x4},
    {"rechts", &CSimIo::m_nBoxInputs, 0x8},     {"schnellstop", &CSimIo::m_nBoxInputs, 0x10},
    {"box", &CSimIo::m_nBoxInputs, 0x20},
};

} // namespace

// The factory output bytes 2, 3 and 0x81 show status bits 0x0004, 0x0008 and 0x0002 (inverted),
// which are the functions named in the comment above.
CSimIo::CSimIo() {
    std::copy(std::begin(kFactoryLocal), std::end(kFactoryLocal), m_abLocal.begin());
}

// Writes the local block as comma-separated decimals, so the factory block starts
// "X4=1,2,3,129,129".
void CSimIo::Save(std::vector<std::string>& lines) const {
    std::string line = "X4=";
    for (size_t i = 0; i < m_abLocal.size(); ++i)
        line += (i ? "," : "") + std::to_string(m_abLocal[i]);
    lines.push_back(line);
    lines.push_back("IoBusModus=" + std::to_string(m_nIoBusMode));
}

void CSimIo::Load(const std::map<std::string, std::string>& values) {
    // All or nothing: kLocalBlock decimal values from 0 to 255 are needed; a bad or missing value
    // leaves the block unchanged, and values past that count are ignored.
    if (auto it = values.find("X4"); it != values.end()) {
        std::array<uint8_t, kLocalBlock> block{};
        const char* p = it->second.c_str();
        size_t n = 0;
        for (; n < block.size() && *p; ++n) {
            char* end = nullptr;
            long v = std::strtol(p, &end, 10);
            if (end == p || v < 0 || v > 255) break;
            block[n] = uint8_t(v);
            p = *end == ',' ? end + 1 : end;
        }
        if (n == block.size()) m_abLocal = block;
    }
    // Only the text "1" selects mode 1; any other value gives 0.
    if (auto it = values.find("IoBusModus"); it != values.end())
        m_nIoBusMode = it->second == "1" ? 1 : 0;
}

// ---- handlers ---------------------------------------------------------------------------

void SimOnLocalIo(CSimRequest& req) {
    CSimIo& io = req.m_drive.m_io;
    const std::vector<uint8_t>& d = req.m_abData;
    // Empty data reads the block. A write is checked completely before anything is copied, so a
    // rejected write changes nothing.
    if (!d.empty()) {
        if (d.size() != size_t(CSimIo::kLocalBlock)) return Fail(req, kErrBlock);
        // Bytes 1 to 3 are the output function codes; the inverting bit is masked off before the
        // range check.
        for (int i = 1; i <= 3; ++i)
            if ((d[size_t(i)] & 0x7F) >= kOutputCodes) return Fail(req, kErrRange);
        if (d[0] > 1) return Fail(req, kErrRange);
        // From byte 5 on come three-byte entries of kind, operand and target. Each complete entry
        // must have a target of at most 31, and kinds 3 and 0x83 take only operands 0 to 2.
        for (size_t e = 5; e + 2 < d.size(); e += 3) {
            const uint8_t kind = d[e], operand = d[e + 1], target = d[e + 2];
            if (!ValidKind(kind) || target > 31) return Fail(req, kErrRange);
            if ((kind == 3 || kind == 0x83) && operand > 2) return Fail(req, kErrRange);
        }
        std::copy(d.begin(), d.end(), io.m_abLocal.begin());
        // The drive's own marker byte stays what it is.
        io.m_abLocal[4] = 0x81;
    }
    // The reply always carries the block as it now stands, including after a write.
    req.m_reply.AddBytes(io.m_abLocal.data(), CSimIo::kLocalBlock);
}

void SimOnLocalIoState(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    // Input levels of X4.1, X4.2 and X4.4 in bits 0 to 2, then the output levels from X4Outputs.
    req.m_reply.AddByte(d.m_io.m_nX4Inputs & 0x7);
    req.m_reply.AddByte(X4Outputs(d));
}

void SimOnIoBox(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const CSimLayout* layout = SimLayout(req.m_nCode);
    int32_t* values = d.Group(layout->m_eGroup);
    const bool withFlags = layout->m_eGroup == kGroupIoBox;
    if (!req.m_abData.empty()) {
        ESimDecode r = SimDecode(*layout, req.m_abData.data(), int(req.m_abData.size()), 0, values);
        // A length mismatch answers kErrBlock, and any other decode failure kErrRange.
        if (r != ESimDecode::Ok) return Fail(req, r == ESimDecode::Length ? kErrBlock : kErrRange);
        // The flags of 0xC carry the same "3 IOs" flag as byte 0 of the local IO block.
        if (req.m_nCode == 0xC) d.m_io.m_abLocal[0] = (values[kFlags] & kFlag3IOs) ? 1 : 0;
    }
    // Each reply refreshes the flag from local byte 0, so a change made through the local IO block
    // shows up in the next read here; with the copy after a write, both places hold the same
    // value.
    if (withFlags)
        values[kFlags] = (values[kFlags] & ~kFlag3IOs) | (d.m_io.m_abLocal[0] ? kFlag3IOs : 0);
    SimEncode(*layout, values, 0, req.m_reply);
}

void SimOnIoOffered(CSimRequest& req) {
    const CSimIo& io = req.m_drive.m_io;
    // Code 0x26 selects the drive's mask, and any other code routed here the box's; 0x00000105
    // goes out as 05 01 00 00.
    const uint32_t mask = req.m_nCode == 0x26 ? io.m_nDriveOffered : io.m_nBoxOffered;
    for (int i = 0; i < 4; ++i)
        req.m_reply.AddByte(uint8_t(mask >> (8 * i))); // lowest byte first
}

void SimOnIoBusMode(CSimRequest& req) {
    CSimIo& io = req.m_drive.m_io;
    if (!req.m_abData.empty()) {
        // Exactly one byte, holding 0 or 1.
        if (req.m_abData.size() != 1) return Fail(req, kErrBlock);
        if (req.m_abData[0] > 1) return Fail(req, kErrRange);
        io.m_nIoBusMode = req.m_abData[0];
    }
    req.m_reply.AddByte(io.m_nIoBusMode);
}

void SimOnShowIo(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    // Seven bytes: the drive input word, the box inputs, the BCD record, the drive output word and
    // the box output word.
    req.m_reply.AddWord(DriveInputWord(d));
    req.m_reply.AddByte(d.m_io.m_nBoxInputs & 0x3F);
    req.m_reply.AddByte(Bcd(d));
    req.m_reply.AddWord(DriveOutputWord(d));
    req.m_reply.AddWord(BoxOutputWord(d));
}

void SimOnShowIoBus(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    CIntelHex& out = req.m_reply;
    // Six zero words lead the block, then one word per analog input in its raw signed form.
    for (int i = 0; i < 6; ++i)
        out.AddWord(0);
    for (int16_t a : d.m_io.m_anAnalog)
        out.AddWord(uint16_t(a));
    const int32_t position =
        int32_t(std::llround(std::clamp(d.m_axis.Position(), -2147483647.0, 2147483647.0)));
    out.AddLong(uint32_t(position));
    // Speed in rpm, rounded and held within ±32767.
    out.AddWord(uint16_t(int16_t(std::clamp(std::lround(d.m_axis.Speed_rpm()), -32767L, 32767L))));
    out.AddWord(uint16_t(d.Torque()));
    // An external encoder on the same axis: the deviation and its position.
    out.AddByte(10);
    out.AddByte(2);
    // Sign-extended to 32 bits, so a deviation of -5 goes out as 0xFFFFFFFB.
    out.AddLong(uint32_t(int32_t(d.Deviation())));
    out.AddLong(uint32_t(position));
}

// ---- stdin ------------------------------------------------------------------------------

std::string SimIoCommand(CSimDrive& drive, const std::vector<std::string>& w) {
    // Fewer than three words, an unknown command or a bad argument yields an empty string; a
    // change yields a line that confirms it.
    if (w.size() < 3) return {};
    CSimIo& io = drive.m_io;
    if (w[0] == "input") {
        // "on" and "off" are the only levels; -1 makes every name fail to match.
        const int on = w[2] == "on" ? 1 : w[2] == "off" ? 0 : -1;
        for (const SInput& in : kInputs)
            if (w[1] == in.name && on >= 0) {
                uint8_t& levels = io.*in.levels;
                levels = on ? uint8_t(levels | in.bit) : uint8_t(levels & ~in.bit);
                return "input " + w[1] + (on ? " on" : " off");
            }
        return {};
    }
    if (w[0] == "analog") {
        char* end = nullptr;
        const long n = std::strtol(w[1].c_str(), &end, 10);
        // The whole word must be a number from 1 to kAnalogInputs, so "2x" or "0" is refused.
        if (*end || n < 1 || n > CSimIo::kAnalogInputs) return {};
        const long percent = std::strtol(w[2].c_str(), &end, 10);
        // The empty check is needed because strtol on an empty word stops at its end, which would
        // pass as 0.
        if (*end || w[2].empty() || percent < -100 || percent > 100) return {};
        // Scaled to 16 bits: 50 gives 16384, -100 gives -32768, and 100 gives 32768, clamped to
        // 32767.
        io.m_anAnalog[size_t(n - 1)] = int16_t(std::clamp(percent * 32768 / 100, -32768L, 32767L));
        return "analog " + w[1] + " " + w[2] + "%";
    }
    return {};
}

// One status line for the operator; snprintf cuts it at 199 characters if it ever grows longer.
std::string SimIoStatus(CSimDrive& d) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "drive %d: X4 in 0x%X out 0x%X; drive in 0x%04X out 0x%04X; box in 0x%02X out "
                  "0x%04X; BCD %02X",
                  d.m_nAddress, unsigned(d.m_io.m_nX4Inputs & 7), unsigned(X4Outputs(d)),
                  unsigned(DriveInputWord(d)), unsigned(DriveOutputWord(d)),
                  unsigned(d.m_io.m_nBoxInputs & 0x3F), unsigned(BoxOutputWord(d)),
                  unsigned(Bcd(d)));
    return line;
}
