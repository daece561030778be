/*
 * Keeps the wire-log ring and turns its entries into the text the log shows. Add writes into the
 * slot of the sequence number modulo the capacity and moves the oldest kept number on once more
 * than kCapacity are counted; At maps a number back to its slot. The helpers find the command code
 * of a record line, mask password data and format time, direction, code and line.
 */
#include "drivelink/WireLog.h"

#include "drivelink/CommandNames.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The code of a record text starting at `pos` (":" count code ...), or -1.
int RecordCode(std::string_view line, size_t pos) {
    // Two count digits sit between ':' and the four code digits: ":04ABCD" gives 0xABCD; a non-hex
    // digit gives -1.
    if (line.size() < pos + 7 || line[pos] != ':') return -1;
    int code = 0;
    for (size_t i = pos + 3; i < pos + 7; ++i) {
        int d = HexDigit(line[i]);
        if (d < 0) return -1;
        code = code * 16 + d;
    }
    return code;
}

} // namespace

CWireLog::CWireLog() {
    m_slots.reserve(kCapacity);
}

void CWireLog::Add(EWireDir dir, std::string_view line) {
    if (!m_bEnabled) return;
    // Slots are only appended until the ring is full, so after the reserve the vector never
    // reallocates.
    if (m_slots.size() < kCapacity) m_slots.emplace_back();
    // Once full, the oldest entry's slot (and its storage) takes the new one.
    SWireEntry& e = m_slots[size_t(m_nNext % kCapacity)];
    e.nSeq = m_nNext++;
    e.time = std::chrono::system_clock::now();
    e.dir = dir;
    e.text.assign(line);
    if (dir == EWireDir::Sent) svx::MaskPassword(e.text);
    // With kCapacity 2000, entry 2000 lands in slot 0 and the oldest kept number becomes 1.
    if (m_nNext - m_nFirst > kCapacity) m_nFirst = m_nNext - kCapacity;
}

const SWireEntry* CWireLog::At(uint64_t seq) const {
    // A number outside the kept range may share its slot with a newer entry, so it gives nullptr.
    if (seq < m_nFirst || seq >= m_nNext) return nullptr;
    return &m_slots[size_t(seq % kCapacity)];
}

namespace svx {

void MaskPassword(std::string& line) {
    const int code = RecordCode(line, 0);
    if (code < 0 || !cmd::CarriesPassword(uint16_t(code))) return;
    // Index 9 follows ':', two count, four code and two address characters.
    for (size_t i = 9; i < line.size(); ++i)
        line[i] = '*';
}

// A leading '!' moves the record start to index 1.
int WireCode(std::string_view line) {
    // The bus scan goes out as "!" and a record.
    return RecordCode(line, !line.empty() && line[0] == '!' ? 1 : 0);
}

std::string WireTime(std::chrono::system_clock::time_point time, bool withDate) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    // The milliseconds are what to_time_t dropped: the time minus its whole second.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        time - std::chrono::system_clock::from_time_t(t))
                        .count();
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[40];
    size_t n = std::strftime(stamp, sizeof stamp, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &tm);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d", int(ms));
    return stamp;
}

const char* WireDirText(EWireDir dir) {
    return dir == EWireDir::Sent ? ">" : "<";
}

std::string WireCodeText(const SWireEntry& entry) {
    // A missing reply holds the port's reason, not a record, so it has no code.
    const int code = entry.dir == EWireDir::NoReply ? -1 : WireCode(entry.text);
    if (code < 0) return {};
    std::string name = cmd::Name(uint16_t(code));
    if (!name.empty()) return name;
    char hex[12];
    // A code without a name, e.g. 26, shows as "0x001A".
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned(code));
    return hex;
}

std::string WireLineText(const SWireEntry& entry) {
    if (entry.dir != EWireDir::NoReply) return PrintableBytes(entry.text);
    std::string text = LoadString(kIdWireNoReply);
    if (!entry.text.empty()) text += ": " + PrintableText(entry.text);
    return text;
}

std::string FormatWireEntry(const SWireEntry& entry) {
    std::string code = WireCodeText(entry);
    // Pads the code column to 15 characters so the lines align; a longer name stays whole.
    code.resize(std::max<size_t>(code.size(), 15), ' ');
    return WireTime(entry.time, true) + "  " + WireDirText(entry.dir) + "  " + code + "  " +
           WireLineText(entry);
}

} // namespace svx
