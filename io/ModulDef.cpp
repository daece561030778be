/*
 * Holds the built-in catalogue of module types, parses its entries, and names the bytes of the
 * two-module process image. ModulOfByte turns a running byte number into a module and an index,
 * and Locate splits that index into a group and an offset. ModulByteName builds "E0"-style names
 * from these. Word and double word names go through Span, which refuses a range whose ends fall in
 * different groups.
 */
#include "io/ModulDef.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kCatalogue[] = {
    "SV505 1 0 1 8 48505",   "SV510 2 0 0 8 48510",  "SV515 1 1 1 8 48515",
    "SV560 0 0 2 8 48560",   "SV556 2 0 2 8 48556",  "SV556T 2 0 2 8 49556",
    "SV601 8 0 0 16 48601",  "SV611 8 0 0 16 48611", "SV621 10 0 0 16 48621",
    "SV622 10 0 0 16 48622", "SV641 0 0 4 16 48641", "SV651 9 1 0 16 48651",
    "SV702 0 1 0 8 48702",   "SV705 0 1 0 8 48705",  "SV960 0 1 0 8 48960",
};

constexpr const char* kGroupNames[kModulGroups] = {"E", "E/A", "A", "R"};

// The group and the index inside it of byte `index` of a module; false past its end.
bool Locate(const CModulDef& def, int index, EModulGroup& group, int& inGroup) {
    if (index < 0) return false;
    // Subtracts each group's size in E, E/A, A, R order. With E=1, E/A=1, A=1, R=8, index 3 drops
    // to 2, 1 and 0 past the first three groups and lands on R0. A negative size is subtracted as
    // 0.
    for (int g = 0; g < kModulGroups; ++g) {
        const int size = ModulGroupSize(def, EModulGroup(g));
        if (index < size) {
            group = EModulGroup(g);
            inGroup = index;
            return true;
        }
        index -= std::max(size, 0);
    }
    return false;
}

// The names of `width` consecutive bytes from number `n`, first and last, when all of them
// lie in one group of one module.
bool Span(const CModulDef* def1, const CModulDef* def2, int n, int width, std::string& first,
          std::string& last) {
    int index = 0;
    const int modul = ModulOfByte(def1, def2, n, index);
    if (modul == 0) return false;
    const CModulDef& def = modul == 1 ? *def1 : *def2;
    EModulGroup group{}, lastGroup{};
    int inGroup = 0, lastIn = 0;
    // Both ends must lie in one group. With 2 E bytes and 1 E/A byte, the word at n=2 covers index
    // 1 (E1) and index 2 (E/A0), so it is refused. An end past the module's last byte also fails
    // Locate.
    if (!Locate(def, index, group, inGroup) || !Locate(def, index + width - 1, lastGroup, lastIn) ||
        group != lastGroup)
        return false;
    first = ModulByteName(def, index);
    last = ModulByteName(def, index + width - 1);
    return true;
}

} // namespace

std::string CModulDef::Label() const {
    char buf[64];
    if (!m_strName.empty()) return m_strName + "@" + std::to_string(m_nAdresse);
    if (m_nNummer != 0) {
        std::snprintf(buf, sizeof buf, "%d@%d", int(m_nNummer), int(m_nAdresse));
        return buf;
    }
    return {};
}

std::span<const char* const> ModulCatalogue() {
    return kCatalogue;
}

std::optional<SModulType> ParseModulType(const char* text) {
    if (!text) return std::nullopt;
    char name[64] = {};
    SModulType t;
    // %63s stops at the first blank, and an entry lacking any of the six fields yields nullopt.
    // "SV515 1 1 1 8 48515" gives E 1, E/A 1, A 1, R 8, number 48515.
    if (std::sscanf(text, "%63s %d %d %d %d %d", name, &t.nE, &t.nEA, &t.nA, &t.nR, &t.nNummer) !=
        6)
        return std::nullopt;
    t.strName = name;
    return t;
}

const char* ModulGroupName(EModulGroup group) {
    return kGroupNames[int(group)];
}

int32_t ModulGroupSize(const CModulDef& def, EModulGroup group) {
    switch (group) {
    case EModulGroup::E:
        return def.m_nE;
    case EModulGroup::EA:
        return def.m_nEA;
    case EModulGroup::A:
        return def.m_nA;
    case EModulGroup::R:
        return def.m_nR;
    }
    return 0;
}

std::string ModulByteName(const CModulDef& def, int index) {
    EModulGroup group{};
    int inGroup = 0;
    if (!Locate(def, index, group, inGroup)) return {};
    return ModulGroupName(group) + std::to_string(inGroup);
}

int ModulOfByte(const CModulDef* def1, const CModulDef* def2, int n, int& index) {
    if (n < 1) return 0;
    // Numbers past module 1's total continue into module 2. With module 1 totalling 10 bytes, n=11
    // is module 2 index 0. A missing module 1 counts as 0 bytes.
    const int total1 = def1 ? std::max(def1->Total(), 0) : 0;
    if (n <= total1) {
        index = n - 1;
        return 1;
    }
    if (def2 && n - total1 <= def2->Total()) {
        index = n - total1 - 1;
        return 2;
    }
    return 0;
}

std::string ByteRefName(const CModulDef* def1, const CModulDef* def2, int n) {
    // A special source -n is named by n alone: -5 gives "5". The widening keeps the negation from
    // overflowing int.
    if (n < 0) return std::to_string(-int64_t(n));
    int index = 0;
    switch (ModulOfByte(def1, def2, n, index)) {
    case 1:
        return ModulByteName(*def1, index);
    case 2:
        return ModulByteName(*def2, index);
    default:
        return {};
    }
}

std::string WordRefName(const CModulDef* def1, const CModulDef* def2, int n) {
    std::string first, last;
    return Span(def1, def2, n, 2, first, last) ? first + "," + last : std::string();
}

std::string DWordRefName(const CModulDef* def1, const CModulDef* def2, int n) {
    std::string first, last;
    return Span(def1, def2, n, 4, first, last) ? first + "..." + last : std::string();
}
