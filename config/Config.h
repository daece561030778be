// The configuration store: every page writes its values to, and takes them back from, a
// configuration file (*.mkd) through static section tables walked by one set of codecs. A page
// never formats or parses a value itself: it fills or takes a list of 32-bit values (or texts)
// for one record. One save works on one in-memory profile document that is committed
// atomically at the end, so a failed save leaves the previous file as it was.
#pragma once

#include "platform/ProfileFile.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CPageSvx;
class CSvxHost;

// How one field's text and value are converted.
enum class EConfigCodec : uint8_t {
    None,     // read: keep the text; write: the slot's text, skipped when empty
    Unsigned, // "%u"
    Signed,   // "%d"
    Hex,      // "0x%04x" of the low 16 bits
    Fixed2,   // "%1.2f" of value / scale
    Fixed3,   // "%1.3f" of value / scale
    Choice,   // index into the name list
    FlagSet,  // bit k <-> name k+1, joined with ","
    Text,     // the text; an absent text is written as " "
    SaveDate, // read: keep the text; write: local time of the save
};

// One field of a section. A key name starts a new key; nullptr makes the field the next
// comma-separated value of the previous key.
struct SConfigField {
    const char* pszKey;
    EConfigCodec codec;
    const char* pszDefault;
    uint32_t nScale = 0;                     // fixed point
    std::span<const char* const> names = {}; // choice and flag set
};

// One file section as a page writes it. Several tables may name the same section.
struct SConfigSection {
    const char* pszSection;
    std::span<const SConfigField> fields; // at most kConfigMaxFields
    int nPutId;
    int nGetId;
    int8_t nLevel;        // lowest access level at which the section is loaded online
    uint32_t dwInterface; // upper 16 bits against the hardware bits; < 0x10000: always present
    uint32_t dwOptions;   // 0, or drive option bits of which one must be set
};

constexpr int kConfigSlots = 40;
constexpr int kConfigMaxFields = kConfigSlots - 1;
// One record (all its keys, separators and filled-in defaults) must fit into this.
constexpr size_t kConfigReadBuffer = 1024;

// The shared yes/no list of all sections (index 0 = no).
inline constexpr const char* kConfigNeinJa[] = {"Nein", "Ja"};

// One slot of the value list: a number for the numeric codecs, a text (UTF-8) for the others.
struct SConfigSlot {
    uint32_t dwValue = 0;
    std::string strText;
};

// The value list of one record. Slot 0 is the key prefix; slot i+1 belongs to field i.
class CConfigValues {
public:
    void Clear() { m_aSlots.fill(SConfigSlot{}); }

    void SetPrefix(std::string prefix) { m_aSlots[0].strText = std::move(prefix); }
    const std::string& Prefix() const { return m_aSlots[0].strText; }

    void Set(int slot, uint32_t value) { At(slot).dwValue = value; }
    void SetSigned(int slot, int32_t value) { At(slot).dwValue = uint32_t(value); }
    void SetText(int slot, std::string text) { At(slot).strText = std::move(text); }
    uint32_t Get(int slot) const { return At(slot).dwValue; }
    int32_t GetSigned(int slot) const { return int32_t(At(slot).dwValue); }
    const std::string& Text(int slot) const { return At(slot).strText; }

    SConfigSlot& At(int slot) { return m_aSlots[Index(slot)]; }
    const SConfigSlot& At(int slot) const { return m_aSlots[Index(slot)]; }

private:
    // An index outside the list is a programming error in a table; it lands on the
    // prefix slot rather than outside the array.
    static size_t Index(int slot) { return slot > 0 && slot < kConfigSlots ? size_t(slot) : 0; }
    std::array<SConfigSlot, kConfigSlots> m_aSlots;
};

class CConfig {
public:
    CConfig();

    // The main window: access level, option and hardware bits, and the person to ask.
    void SetHost(CSvxHost* host) { m_pHost = host; }
    CSvxHost* GetHost() const { return m_pHost; }
    // The main window's page list, in tab order; Save and Load walk it.
    void SetPages(std::vector<CPageSvx*> pages) { m_pages = std::move(pages); }
    // The program's packed version (a<<24|b<<16|c<<8|d); taken from the version block.
    void SetProgramVersion(uint32_t dwVersion) { m_dwVersion = dwVersion; }
    // The version block texts written to the "Version" record (tests replace them).
    void SetProgramTexts(std::string fileVersion, std::string originalFilename) {
        m_strFileVersion = std::move(fileVersion);
        m_strOriginalFilename = std::move(originalFilename);
    }
    uint32_t GetProgramVersion() const { return m_dwVersion; }
    // Clock of the save date (tests fix it).
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    // Whole file. Save: true when every page saved and the file was committed; the old file
    // is untouched otherwise. Load: true when every page loaded; the caller then sets its
    // file-name flag, clears its modified flag and refreshes the display.
    bool Save(const std::string& path);
    bool Load(const std::string& path);
    bool SaveAll(const std::string& path, const std::vector<CPageSvx*>& pages);
    bool LoadAll(const std::string& path, const std::vector<CPageSvx*>& pages);
    // A save that writes into `doc` and never commits it: what a save would write, kept in
    // memory. `onRecord` hears of every record written (its table and key prefix).
    using RecordHook = std::function<void(const SConfigSection&, const std::string& prefix)>;
    bool SaveToDocument(CProfileDoc& doc, RecordHook onRecord = {});
    // Runs `body` with the record operations working on `doc` (a document of the caller's).
    bool WithDocument(CProfileDoc& doc, const std::function<bool()>& body);
    const std::string& GetPath() const { return m_strPath; }
    // errno of the last failed file access of Save or Load (0 when none).
    int GetErrno() const { return m_nErrno; }
    // The message the caller shows for the last Save or Load: 0 after success, 215 after a
    // failed load, 216 after a failed save.
    static constexpr unsigned kIdLoadFailed = 215;
    static constexpr unsigned kIdSaveFailed = 216;
    unsigned GetFailureId() const { return m_nFailureId; }
    // The last load stopped at the version question answered No (or nobody to ask).
    bool VersionRefused() const { return m_bVersionRefused; }

    // Record operations used by the pages' SaveConfig / LoadConfig.
    bool DeleteSection(const SConfigSection& table);
    bool WriteSection(CPageSvx& page, const SConfigSection& table, int index);
    bool ReadSection(CPageSvx& page, const SConfigSection& table, int index, bool& error);
    size_t KeyPresent(const SConfigSection& table);
    uint32_t PresentInterfaces(std::span<const SConfigSection* const> tables);
    uint32_t PresentOptions(std::span<const SConfigSection* const> tables);

    // The frame every page with sections follows.
    // Interface and option masks against the main window's bits.
    bool Applies(const SConfigSection& table) const;
    bool InterfaceActive(const SConfigSection& table) const;
    // Applies and, online (level != 0), the required level is reached.
    bool Loadable(const SConfigSection& table, int level) const;
    // Deletes every section of the tables, stopping at the first failure.
    bool DeleteSections(std::span<const SConfigSection* const> tables);
    // Page save: delete all own sections, then write records 0, 1, ... of every table that
    // applies. Returns the result of the deletes.
    bool SaveTables(CPageSvx& page, std::span<const SConfigSection* const> tables);
    // Page load at the given access level: read records 0, 1, ... of every loadable table;
    // false at the first record the page rejects.
    bool LoadTables(CPageSvx& page, std::span<const SConfigSection* const> tables, int level);
    // Record loop of one table.
    bool WriteRecords(CPageSvx& page, const SConfigSection& table);
    bool ReadRecords(CPageSvx& page, const SConfigSection& table);

    // The "Version" record. The text the program writes as "Version" and "Konfigurator":
    std::string VersionText() const;      // "FileVersion" with every "," replaced by "."
    std::string ConfiguratorText() const; // the program's original file name
    // Version check of a loaded "Version" record: silent for 2.2.0.0 up to our own version,
    // otherwise the question 241; false when the person answers No.
    bool CheckVersion(const std::string& configurator, const std::string& version);
    // "%u.%u.%u.%u" packed, 0 when the text does not hold four numbers.
    static uint32_t ParseVersionText(const std::string& version);

    // Codecs (exposed for the tests and for pages that show a value the file way).
    static std::string Encode(const SConfigField& field, const SConfigSlot& slot, std::time_t now);
    static void Decode(const SConfigField& field, SConfigSlot& slot);

    // The document of the save or load in progress (nullptr outside of one).
    CProfileDoc* Document() { return m_pDoc; }

private:
    bool SaveFile(const std::string& path, const std::vector<CPageSvx*>& pages);
    bool SaveInto(CProfileDoc& doc, const std::vector<CPageSvx*>& pages);
    bool LoadFile(const std::string& path, const std::vector<CPageSvx*>& pages);

    CSvxHost* m_pHost = nullptr;
    std::vector<CPageSvx*> m_pages;
    uint32_t m_dwVersion = 0;
    std::function<std::time_t()> m_clock;
    std::string m_strFileVersion;      // of the version block, "&" doubled
    std::string m_strOriginalFilename; // of the version block, "&" doubled

    std::string m_strPath;
    bool m_bSuccess = true;
    int m_nErrno = 0;
    unsigned m_nFailureId = 0;
    bool m_bVersionRefused = false;
    CProfileDoc* m_pDoc = nullptr;
    CConfigValues m_values;
    RecordHook m_fnOnRecord;
};
