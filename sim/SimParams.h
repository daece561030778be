// Parameter groups of a simulated drive and the wire layouts of the blocks that carry them.
// Every block is a table of fields walked by one codec in both directions; the same tables
// give the defaults, the limits a write is checked against and the keys of the state file.
#pragma once

#include <cstdint>
#include <vector>

class CIntelHex;

enum ESimGroup {
    kGroupHard,     // hardware data (codes 2, 8, 0x23)
    kGroupBus,      // fieldbus settings (code 9)
    kGroupSystem,   // axis settings (code 5)
    kGroupRecord,   // one motion record (codes 0x100..0x163)
    kGroupRegler,   // controller set (codes 3, 0x0D, 0x1E) and the signal selection (0x20)
    kGroupReferenz, // homing set (code 6)
    kGroupIoBox,    // IO box and the drive's own IOs (codes 7 and 0xC)
    kGroupIoBox4,   // the same in the oldest form (code 4)
    kGroupCount
};

// kU32Steps: a gain kept in 1/128 and carried in whole steps (value / 128 on the wire).
enum ESimType { kU8, kI8, kU16, kI16, kU32, kI32, kU32Steps };

// One value of a group: its state-file key, factory default and the range a write must keep.
// Places of the homing set and of the axis settings the homing uses.
enum ESimReferenz {
    kRefMaximalDrehzahl,
    kRefMaximalMoment,
    kRefResolverlage,
    kRefStart,
    kRefArt,
    kRefStartPosition
};
enum ESimSystem {
    kSysReferenzOffset,
    kSysEndschalterLinks,
    kSysEndschalterRechts,
    kSysRichtung,
    kSysAchse
};

struct CSimParam {
    const char* m_pszName;
    int32_t m_nDefault;
    int32_t m_nMin;
    int32_t m_nMax;
};

// One field of a wire block: the group value it carries, its wire type and the option bits
// the drive must have for the field to be present (0 = always).
struct CSimField {
    uint8_t m_nIndex;
    ESimType m_eType;
    uint32_t m_nOption;
};

struct CSimLayout {
    ESimGroup m_eGroup;
    const CSimField* m_pFields;
    int m_nFields;
};

const CSimParam* SimGroupParams(ESimGroup group, int* count);
int SimGroupSize(ESimGroup group);
std::vector<int32_t> SimGroupDefaults(ESimGroup group);
std::vector<int32_t> SimGroupLimits(ESimGroup group, bool maximum);

// The limit tables of the controller set kinds 0x0D and 0x1E (3 answers like 0x0D).
std::vector<int32_t> SimReglerLimits(uint16_t kind, bool maximum);

// Wire layouts by block code (2, 8, 0x23, 9, 5, 6, 0x100 for a motion record, 3, 0x0D and 0x1E
// for the controller set, 4, 7, 0xC for the IO configuration); nullptr if none.
const CSimLayout* SimLayout(uint16_t blockCode);

int SimLayoutSize(const CSimLayout& layout, uint32_t options);
void SimEncode(const CSimLayout& layout, const int32_t* values, uint32_t options, CIntelHex& out);
enum class ESimDecode { Ok, Length, Range };
// Decodes `n` bytes into `values` only when the length fits and every value is within its
// group's limits; otherwise `values` stays as it was.
ESimDecode SimDecode(const CSimLayout& layout, const uint8_t* data, int n, uint32_t options,
                     int32_t* values);
