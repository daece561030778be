// The last exchanges on the wire, for finding out on site what the program and the drive said
// to each other: a ring of fixed size that the drive link fills with every line it sends and
// every reply it gets. Filling it is a copy into storage that is already there; reading it is
// the wire log window's business, between exchanges. Used on the thread that runs the
// exchanges, like the link itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class EWireDir : uint8_t {
    Sent,     // a line to the drive
    Received, // the drive's reply
    NoReply,  // no reply came; the text is the port's reason, if it gave one
};

struct SWireEntry {
    uint64_t nSeq = 0; // counts every entry since the link was made
    std::chrono::system_clock::time_point time;
    EWireDir dir = EWireDir::Sent;
    std::string text; // the line as it went or came, a password masked
};

class CWireLog {
public:
    static constexpr size_t kCapacity = 2000;

    CWireLog();

    // Notes one line. The data of a request that carries a password is masked before it is
    // kept (MaskPassword).
    void Add(EWireDir dir, std::string_view line);
    // Off, nothing is kept (the benchmark's baseline); on by default.
    void SetEnabled(bool on) { m_bEnabled = on; }
    bool Enabled() const { return m_bEnabled; }
    // Forgets every entry; the numbers go on, so a reader sees nothing twice.
    void Clear() { m_nFirst = m_nNext; }

    size_t Size() const { return size_t(m_nNext - m_nFirst); }
    uint64_t FirstSeq() const { return m_nFirst; } // the oldest entry kept
    uint64_t NextSeq() const { return m_nNext; }   // the number the next entry gets
    // The entry numbered seq; nullptr when it is not (or no longer) kept.
    const SWireEntry* At(uint64_t seq) const;

private:
    std::vector<SWireEntry> m_slots; // grows to kCapacity, then each new entry takes the oldest
    uint64_t m_nFirst = 0;
    uint64_t m_nNext = 0;
    bool m_bEnabled = true;
};

namespace svx {

// A request that carries a password (cmd::CarriesPassword) keeps ":", count, code and address;
// its data and checksum (and anything after them) become '*'. Every other line stays as it is.
// The virtual drive's wire log masks with the same rule.
void MaskPassword(std::string& line);
// The command code of a logged line (a record, or the bus scan "!" + record); -1 when the
// line holds none.
int WireCode(std::string_view line);
// Local time of an entry: "HH:MM:SS.mmm", with the date in front ("YYYY-MM-DD ") when asked.
std::string WireTime(std::chrono::system_clock::time_point time, bool withDate);
// ">" for a line sent, "<" for a reply or its absence.
const char* WireDirText(EWireDir dir);
// The code column: the code's name, "0xNNNN" for one without a name, empty for no code.
std::string WireCodeText(const SWireEntry& entry);
// The record column: the line with its control characters escaped; "keine Antwort" (with the
// port's reason) when none came.
std::string WireLineText(const SWireEntry& entry);
// One entry as a line of text (copy and save): date and time, direction, code, record.
std::string FormatWireEntry(const SWireEntry& entry);

} // namespace svx
