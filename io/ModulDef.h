// One module on the IO bus (`CModulDef`), the catalogue of module types the "Modul" dialog
// offers, and the names of the bytes of the process image of up to two modules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class CModulDef {
public:
    static constexpr int kMaxBytes = 16;     // per group
    static constexpr int kMaxAddress = 126;  // bus address
    static constexpr int kMaxNumber = 65535; // ident number

    int32_t m_nNummer = 0;       // ident number of the module type ("Nummer")
    int32_t m_nAdresse = 0;      // bus address ("Adr:")
    int32_t m_nE = 0;            // input bytes ("#E:")
    int32_t m_nEA = 0;           // input/output bytes ("#E/A:")
    int32_t m_nA = 0;            // output bytes ("#A:")
    int32_t m_nR = 0;            // R bytes ("#R:")
    std::string m_strName = " "; // type name without blanks; a new definition holds one blank

    // Two definitions are equal when their byte layout is: name, number and address do not
    // count.
    bool operator==(const CModulDef& other) const {
        return m_nE == other.m_nE && m_nEA == other.m_nEA && m_nA == other.m_nA &&
               m_nR == other.m_nR;
    }
    int32_t Total() const { return m_nE + m_nEA + m_nA + m_nR; }
    // Sets the R count and clears the other three.
    void SetR(int32_t r) {
        m_nR = r;
        m_nE = m_nEA = m_nA = 0;
    }
    // "name@address", else "number@address" when the number is not 0, else "".
    std::string Label() const;
};

// One entry of the type catalogue: an item text of the "Type:" combo parsed as
// "%s %d %d %d %d %d" (name, E, E/A, A, R, number).
struct SModulType {
    std::string strName;
    int32_t nE = 0, nEA = 0, nA = 0, nR = 0, nNummer = 0;
};
// The item texts after the free first entry "unbekannt", in the combo's order.
std::span<const char* const> ModulCatalogue();
constexpr const char* kModulUnknown = "unbekannt";
std::optional<SModulType> ParseModulType(const char* text);

// The groups of a module's bytes, in the order the process image numbers them.
enum class EModulGroup { E, EA, A, R };
constexpr int kModulGroups = 4;
const char* ModulGroupName(EModulGroup group); // "E", "E/A", "A", "R"
int32_t ModulGroupSize(const CModulDef& def, EModulGroup group);

// Names in the process image of module 1 then module 2. Byte numbers run from 1 over both
// modules (module 1's E, E/A, A and R bytes, then module 2's); 0 names nothing and a negative
// number -n is special source n, named "%d" of n.
// The name of byte `index` (from 0) inside one module: "E%d", "E/A%d", "A%d" or "R%d".
std::string ModulByteName(const CModulDef& def, int index);
// The module (1 or 2) and index inside it of byte number `n` (from 1); 0 when out of range.
int ModulOfByte(const CModulDef* def1, const CModulDef* def2, int n, int& index);
std::string ByteRefName(const CModulDef* def1, const CModulDef* def2, int n);
// A 16-bit reference starting at byte `n`: "E0,E1"; a 32-bit one: "E0...E3". Empty when the
// bytes would leave their group (a word never spans two groups).
std::string WordRefName(const CModulDef* def1, const CModulDef* def2, int n);
std::string DWordRefName(const CModulDef* def1, const CModulDef* def2, int n);
