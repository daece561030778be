// The logic terms that connect a page's inputs to drive input function bits: a small table of
// entries (kind, operand, target), its editing operations, its drive form and its text form in
// the configuration file. The local IO on X4 and the IO extension on X2 use it with their own
// input names and numbering; the CANopen modules use the table and its operations with their
// own entry count.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config/Config.h"

class CIntelHex;

// Kind codes: bit 7 marks an inverted term, the low three bits the class. For the constant
// terms bit 7 tells the set list (0x84) from the reset list (4), not inversion.
enum ETermKind : uint8_t {
    kTermEmpty = 0,
    kTermInput = 3,
    kTermInputInv = 0x83,
    kTermSet = 2,
    kTermSetInv = 0x82,
    kTermSetConst = 0x84,
    kTermReset = 1,
    kTermResetInv = 0x81,
    kTermResetConst = 4,
};

struct STerm {
    uint8_t kind = kTermEmpty;
    uint8_t operand = 0; // input index of an input term, operand number of set/reset terms
    uint8_t target = 0;  // drive input function bit 0..31
    bool operator==(const STerm&) const = default;
    bool IsInput() const { return kind == kTermInput || kind == kTermInputInv; }
};

// How a page numbers its inputs in the text form: the number printed for an input term's
// operand (empty: operand + 1), and the highest operand a number read back gives (-1: any).
struct STermNaming {
    std::span<const uint8_t> printNumbers;
    int maxOperand = -1;
};

// Query result bits, as the term editor enables its buttons by them.
enum ETermQuery : int {
    kTermCanInvert = 1, // "Inv": an inverted input term can be added
    kTermCanAdd = 2,    // "Buf": a plain input term can be added
    kTermCanDelete = 4, // "Clr": the term exists and can be deleted
};

class CTermTable {
public:
    static constexpr int kEntries = 15;
    static constexpr int kEntryBytes = 3;

    CTermTable() : CTermTable(kEntries) {}
    explicit CTermTable(int entries) : m_aTerms(size_t(entries)) {}

    int Size() const { return int(m_aTerms.size()); }
    const STerm& operator[](int i) const { return m_aTerms[size_t(i)]; }
    STerm& At(int i) { return m_aTerms[size_t(i)]; }
    bool operator==(const CTermTable& other) const { return m_aTerms == other.m_aTerms; }

    void Clear();
    // The non-empty entries move down, keeping their order; the freed ones at the end are
    // zeroed. Set and reset terms get new entry numbers by it.
    void Compact();
    int FirstEmpty() const; // -1 when full

    // Editing, as the term editor does it: a query remembers the entry it stopped at (the
    // matching one, else the first empty one); Set acts on that entry: kind 0 deletes it (the
    // following entries move down), any other kind writes it. Set fails without a remembered
    // entry (after a query of a full table, or a second Set).
    int Query(int input, int target);
    bool Set(uint8_t kind, int input, int target);
    // Deletes every entry of `target`, of any kind, and compacts.
    void RemoveTarget(int target);

    // The targets of one input's input terms that have a name, "/" before inverted ones.
    std::vector<std::string> InputTargets(int input) const;
    // Appends " = /X4.2" (first term of the whole line) or " + X4.1" per input term of
    // `target`; clears `first` and sets `found` when it appended anything.
    void FormatTarget(int target, bool& first, bool& found,
                      const std::function<std::string(int input)>& inputName,
                      std::string& line) const;

    // Drive form: every entry, three bytes each.
    bool Encode(CIntelHex& rec) const;
    // Whole entries from `data` (at most Size(); a trailing part entry is dropped), the rest
    // cleared.
    void Decode(const uint8_t* data, int n);

    // Text form: the three lists of `target` (plain, ".Set", ".Reset"), each empty when it has
    // no term.
    void WriteTexts(const STermNaming& naming, int target, std::string& plain, std::string& set,
                    std::string& reset) const;
    // Reads the three lists of `target`; false when a term would need a 16th entry.
    bool ReadTexts(const STermNaming& naming, int target, const std::string& plain,
                   const std::string& set, const std::string& reset);

private:
    std::vector<STerm> m_aTerms;
    int m_nRemembered = -1;
};

// The configuration section form: records by target bit 0..31 (32 ends the section), key prefix
// the key-safe name of the target, keys prefix, prefix ".Set" and prefix ".Reset".
extern const SConfigField kTermFields[3];
// GetConfigValues / PutConfigValues of a term section. Targets without a name have no key of
// their own: nothing is written for them and nothing read into them. Reading record 0 starts
// from an empty table.
bool GetTermValues(const CTermTable& table, const STermNaming& naming, int index,
                   CConfigValues& values, bool forWriting);
bool PutTermValues(CTermTable& table, const STermNaming& naming, int index,
                   const CConfigValues& values);
