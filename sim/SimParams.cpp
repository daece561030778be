/*
 * Defines each parameter group as a table of name, default and limits, and each wire block as a
 * layout listing, in byte order, which group index travels at which width, some fields only under
 * a drive option bit. SimLayout finds the layout for a block code. SimEncode writes the present
 * fields from a full group of values. SimDecode reads them back, requiring the exact length,
 * checking every field against the group's limits and changing nothing unless all pass. Several
 * block codes share one group, so a block lacking a field leaves that value as it was.
 */
#include "sim/SimParams.h"

#include "drivelink/Intelhex.h"

#include <climits>
#include <iterator>

namespace {

// Signed 32-bit fields use -kI32Max as their minimum, so INT32_MIN never passes the range check.
constexpr int32_t kI32Max = INT32_MAX;

// Indexes follow the hardware block of the Service page (0 gear input ... 17).
constexpr CSimParam kHard[] = {
    {"GetriebeEingang", 1, 1, 65535},
    // Signed on the wire: a negative gear output reverses the direction.
    {"GetriebeAbtrieb", 1, -32767, 32767},
    {"MaxMoment", 3000, 0, 6000},
    {"Stromfaktor", 1000, 1, 10000},
    {"MaxDrehzahl", 6000, 100, 12000},
    {"Stromreglerzeitkonstante", 125, 50, 2000},
    {"Wert6", 0, 0, 65535},
    {"Richtungsumkehr", 0, 0, 1}, // carried by the sign of the gear output
    {"Verknuepfzeit", 100, 0, 10000},
    {"Bremse", 0, 0, 1},
    {"Trennzeit", 100, 0, 10000},
    {"VersorgungOben", 28, 0, 255},
    {"VersorgungUnten", 20, 0, 255},
    {"Resolveroffset", 0, 0, 4095},
    {"Wert14", 0, 0, 255},
    {"Wert15", 0, 0, 255},
    {"Wert16", 0, 0, 65535},
    {"Wert17", 0, 0, 65535},
};

// All five travel as single bytes in block 9, so every limit here fits in 0..255.
constexpr CSimParam kBus[] = {
    {"Betriebsart", 0, 0, 3}, {"FuehrungSperren", 0, 0, 1},
    {"Adresse", 3, 0, 126}, // the bus gives drive n the address n + 2
    {"Baudrate", 3, 0, 9},    {"Flags", 0, 0, 3},
};

// Axis settings; the unit letters travel as two five-byte blocks kept byte for byte.
constexpr CSimParam kSystem[] = {
    {"ReferenzOffset", 0, -kI32Max, kI32Max},
    {"EndschalterLinks", 0, -kI32Max, kI32Max},
    {"EndschalterRechts", 0, -kI32Max, kI32Max},
    {"RichtungPositiv", 1, 0, 1},
    {"Achse", 1, 0, 3},
    {"Anwendermenge", 1, 1, 65000},
    {"Antriebsmenge", 1, 1, 65000},
    {"Einheit0", 'n', 0, 255},
    {"Einheit1", 'M', 0, 255}, // 1 Umdrehung = 1 Motorumdrehung
    {"Einheit2", 'm', 0, 255},
    {"Einheit3", 0, 0, 255},
    {"Einheit4", 0, 0, 255},
    {"Einheit5", 'n', 0, 255},
    {"Einheit6", 0, 0, 255},
    {"Einheit7", 0, 0, 255},
    {"Einheit8", 0, 0, 255},
    {"Einheit9", 0, 0, 255},
};

// One motion record in memory order.
constexpr CSimParam kRecord[] = {
    {"Sollwert", 0, 0, kI32Max},
    {"Wartezeit", 0, 0, 1000000},
    {"Moment", 500, 0, 3000},
    {"Drehzahl", 1000, 0, 6000},
    {"Folgesatz", 0, -99, 99},
    {"Reglerart", 0, 0, 6},
    {"Richtung", 0, 0, 1},
    {"Bremse", 0, 0, 1},
    {"Verzoegerungswert", 1000, 0, 250000},
    {"Beschleunigungswert", 1000, 0, 250000},
    {"Beschleunigungsrampe", 0, 0, 2},
    {"Verzoegerungsrampe", 0, 0, 2},
    {"DrehzahlQuelle", 0, 0, 3},
    {"MomentQuelle", 0, 0, 3},
};

// The controller set in the page's order; the signal selection last. The gains are kept in
// 1/128 (KP) and 1/16384 (KL); a drive that can run without position controller takes KL 0.
constexpr CSimParam kRegler[] = {
    {"KL", 3276, 0, 32767}, // 0.200 as a file keeps it
    {"KP", 1920, 0, 12800}, // 15.00
    {"Tn", 8000, 0, 65535},
    {"Tv", 4500, 0, 65535},
    {"Ta", 800, 300, 10000},
    {"MaxDrehzahl", 3000, 0, 6000},
    {"MaxMoment", 2000, 0, 3000},
    {"Positionierfenster", 50, 0, 30000},
    {"Schleppfehlerfenster", 4096, 0, 30000},
    {"Lageregelungsendezeit", 1000, 0, 65535},
    {"RampePositiv", 50000, 0, 250000},
    {"RampeNegativ", 50000, 0, 250000},
    {"SchnellstoppRampe", 100000, 0, 250000},
    {"SchnellstoppOption", 2, 0, 8},
    {"Stoerung", 2, 0, 4},
    {"Signal", 0x0101, 0, 0xFFFF},
};

// The homing set in the order of its block: speed (the sign is the search direction), torque,
// absolute resolver position, when, how and where to afterwards.
constexpr CSimParam kReferenz[] = {
    {"MaximalDrehzahl", 500, -12000, 12000},
    {"MaximalMoment", 200, 0, 6000},
    {"AbsoluteResolverlage", -1, -1, 4095},
    {"Start", 0, 0, 3},
    {"Art", 0, 0, 6},
    {"StartPosition", 0, 0, 3},
};

// The IO configuration as format 0xC orders it (format 7 lacks the flags). Polarities: 0 =
// active high, except the second IO as an output, which travels inverted (1 = active high).
constexpr CSimParam kIoBox[] = {
    {"AntriebEingang", 1, 0, 31},
    {"AntriebEingangPolaritaet", 0, 0, 1},
    {"BoxEingang", 0, 0, 31},
    {"BoxEingangPolaritaet", 0, 0, 1},
    {"AntriebIO", 0x0001, 0, 0xFFFF}, // output function mask, or 0x80 | input position
    {"AntriebIOPolaritaet", 1, 0, 1},
    {"BoxAusgang", 0, 0, 0xFFFF}, // output function mask
    {"BoxAusgangPolaritaet", 0, 0, 1},
    {"EndschalterLinksPolaritaet", 0, 0, 1},
    {"EndschalterRechtsPolaritaet", 0, 0, 1},
    {"SchnellstopPolaritaet", 0, 0, 1},
    {"StoerungPolaritaet", 0, 0, 1},
    {"BearbeiteDatensatzPolaritaet", 0, 0, 1},
    {"SollwertErreichtPolaritaet", 0, 0, 1},
    {"Entprellzeit", 10, 0, 255},
    {"Flags", 0, 0, 3}, // bit 0 start input disabled, bit 1 the local IO on X4 in use
};

// The oldest form: the second IO is an output with its function code.
constexpr CSimParam kIoBox4[] = {
    {"AntriebEingang", 1, 0, 31},
    {"AntriebEingangPolaritaet", 0, 0, 1},
    {"BoxEingang", 0, 0, 31},
    {"BoxEingangPolaritaet", 0, 0, 1},
    {"AntriebAusgang", 1, 0, 13},
    {"AntriebAusgangPolaritaet", 1, 0, 1},
    {"EndschalterLinksPolaritaet", 0, 0, 1},
    {"EndschalterRechtsPolaritaet", 0, 0, 1},
    {"SchnellstopPolaritaet", 0, 0, 1},
    {"BoxAusgangPolaritaet", 0, 0, 1},
    {"StoerungPolaritaet", 0, 0, 1},
    {"BearbeiteDatensatzPolaritaet", 0, 0, 1},
    {"SollwertErreichtPolaritaet", 0, 0, 1},
    {"Entprellzeit", 10, 0, 255},
};

// A field with option 0 is always present; one with option bits is present when the drive's
// options share any of them, so either bit of kOptSource brings both value sources.
constexpr uint32_t kOptExtra = 0x800;               // two extra bytes in the service block
constexpr uint32_t kOptSupply = 0x1000;             // supply limits in the service block
constexpr uint32_t kOptSource = 0x40000 | 0x100000; // value sources in motion records
constexpr uint32_t kOptRegler = 0x800000;           // ramps and reactions in the controller set

// Entries are {group index, wire type, option}; the wire order differs from the table order,
// starting with Resolveroffset (13). Ten words, 20 bytes.
constexpr CSimField kLayout2[] = {
    {13, kU16, 0}, {16, kU16, 0}, {17, kU16, 0}, {6, kU16, 0}, {5, kU16, 0},
    {2, kU16, 0},  {4, kU16, 0},  {1, kI16, 0},  {0, kU16, 0}, {3, kU16, 0},
};

// Block 2 plus brake, Trennzeit and Verknuepfzeit: 25 bytes.
constexpr CSimField kLayout8[] = {
    {13, kU16, 0}, {16, kU16, 0}, {17, kU16, 0}, {6, kU16, 0}, {5, kU16, 0},
    {2, kU16, 0},  {4, kU16, 0},  {1, kI16, 0},  {0, kU16, 0}, {3, kU16, 0},
    {9, kU8, 0},   {10, kU16, 0}, {8, kU16, 0},
};

// 25 bytes without options, 27 with kOptExtra or kOptSupply alone, 29 with both; the supply limits
// travel lower before upper.
constexpr CSimField kLayout23[] = {
    {13, kU16, 0},         {15, kU8, kOptExtra}, {14, kU8, kOptExtra}, {16, kU16, 0},
    {17, kU16, 0},         {6, kU16, 0},         {5, kU16, 0},         {2, kU16, 0},
    {4, kU16, 0},          {1, kI16, 0},         {0, kU16, 0},         {3, kU16, 0},
    {9, kU8, 0},           {10, kU16, 0},        {8, kU16, 0},         {12, kU8, kOptSupply},
    {11, kU8, kOptSupply},
};

// The bus settings in table order, 5 bytes.
constexpr CSimField kLayout9[] = {
    {0, kU8, 0}, {1, kU8, 0}, {2, kU8, 0}, {3, kU8, 0}, {4, kU8, 0},
};

// Three 32-bit positions, direction and axis bytes, two quantity words and the ten unit letters as
// bytes: 28 bytes.
constexpr CSimField kLayout5[] = {
    {0, kI32, 0}, {1, kI32, 0}, {2, kI32, 0}, {3, kU8, 0},  {4, kU8, 0},  {5, kU16, 0},
    {6, kU16, 0}, {7, kU8, 0},  {8, kU8, 0},  {9, kU8, 0},  {10, kU8, 0}, {11, kU8, 0},
    {12, kU8, 0}, {13, kU8, 0}, {14, kU8, 0}, {15, kU8, 0}, {16, kU8, 0},
};

// 26 bytes, or 28 when kOptSource is present. The two rates travel as signed 32-bit values, so a
// negative one fails the range check, and Folgesatz as a signed byte (-99..99).
constexpr CSimField kLayoutRecord[] = {
    {3, kU16, 0}, {2, kU16, 0}, {0, kU32, 0},          {9, kI32, 0},          {8, kI32, 0},
    {10, kU8, 0}, {11, kU8, 0}, {6, kU8, 0},           {5, kU8, 0},           {4, kI8, 0},
    {1, kU32, 0}, {7, kU8, 0},  {12, kU8, kOptSource}, {13, kU8, kOptSource},
};

// The controller fields from Tn on, shared by the three block kinds: 18 bytes, plus 16 when
// kOptRegler is present.
#define SIM_REGLER_TAIL                                                                            \
    {2, kU16, 0}, {3, kU16, 0}, {4, kU32, 0}, {5, kU16, 0}, {6, kU16, 0}, {7, kU16, 0},            \
        {8, kU16, 0}, {9, kU16, 0}, {10, kU32, kOptRegler}, {11, kU32, kOptRegler},                \
        {12, kU32, kOptRegler}, {13, kU16, kOptRegler}, {14, kU16, kOptRegler},
// Block 3 carries KP in steps of 128: a stored 1920 travels as 15 and decodes back to 1920, but a
// stored 2000 also travels as 15 and comes back as 1920. 22 or 38 bytes.
constexpr CSimField kLayoutRegler3[] = {{1, kU32Steps, 0}, SIM_REGLER_TAIL};
// KP as a plain 32-bit value; KL does not travel, so decoding this block leaves it as it was.
constexpr CSimField kLayoutReglerD[] = {{1, kU32, 0}, SIM_REGLER_TAIL};
// The only layout carrying KL, both gains as words: 22 or 38 bytes.
constexpr CSimField kLayoutReglerE[] = {{0, kU16, 0}, {1, kU16, 0}, SIM_REGLER_TAIL};
#undef SIM_REGLER_TAIL
// Three signed words and three bytes, 9 bytes; AbsoluteResolverlage -1 travels as 0xFFFF.
constexpr CSimField kLayoutReferenz[] = {
    {0, kI16, 0}, {1, kI16, 0}, {2, kI16, 0}, {3, kU8, 0}, {4, kU8, 0}, {5, kU8, 0},
};

// 17 bytes. Since decoding starts from the current values, a format 7 write keeps the stored
// Flags, and the 18th byte of format 0xC sets them.
constexpr CSimField kLayoutIoBox7[] = {
    {0, kU8, 0},  {1, kU8, 0},  {2, kU8, 0},  {3, kU8, 0},  {4, kU16, 0},
    {5, kU8, 0},  {6, kU16, 0}, {7, kU8, 0},  {8, kU8, 0},  {9, kU8, 0},
    {10, kU8, 0}, {11, kU8, 0}, {12, kU8, 0}, {13, kU8, 0}, {14, kU8, 0},
};

constexpr CSimField kLayoutIoBoxC[] = {
    {0, kU8, 0},  {1, kU8, 0},  {2, kU8, 0},  {3, kU8, 0},  {4, kU16, 0}, {5, kU8, 0},
    {6, kU16, 0}, {7, kU8, 0},  {8, kU8, 0},  {9, kU8, 0},  {10, kU8, 0}, {11, kU8, 0},
    {12, kU8, 0}, {13, kU8, 0}, {14, kU8, 0}, {15, kU8, 0},
};

// Fourteen bytes mapped onto the separate kGroupIoBox4 group.
constexpr CSimField kLayoutIoBox4[] = {
    {0, kU8, 0}, {1, kU8, 0}, {2, kU8, 0}, {3, kU8, 0},  {4, kU8, 0},  {5, kU8, 0},  {6, kU8, 0},
    {7, kU8, 0}, {8, kU8, 0}, {9, kU8, 0}, {10, kU8, 0}, {11, kU8, 0}, {12, kU8, 0}, {13, kU8, 0},
};

struct CLayoutEntry {
    uint16_t m_nCode;
    CSimLayout m_layout;
};

// Builds one table row, taking the field count from the array.
#define SIM_LAYOUT(code, group, fields)                                                            \
    {                                                                                              \
        code, {                                                                                    \
            group, fields, int(std::size(fields))                                                  \
        }                                                                                          \
    }
// Searched front to back by SimLayout; code 0x100 selects the motion-record layout.
const CLayoutEntry kLayouts[] = {
    SIM_LAYOUT(2, kGroupHard, kLayout2),
    SIM_LAYOUT(8, kGroupHard, kLayout8),
    SIM_LAYOUT(0x23, kGroupHard, kLayout23),
    SIM_LAYOUT(9, kGroupBus, kLayout9),
    SIM_LAYOUT(5, kGroupSystem, kLayout5),
    SIM_LAYOUT(0x100, kGroupRecord, kLayoutRecord),
    SIM_LAYOUT(3, kGroupRegler, kLayoutRegler3),
    SIM_LAYOUT(0x0D, kGroupRegler, kLayoutReglerD),
    SIM_LAYOUT(0x1E, kGroupRegler, kLayoutReglerE),
    SIM_LAYOUT(6, kGroupReferenz, kLayoutReferenz),
    SIM_LAYOUT(4, kGroupIoBox4, kLayoutIoBox4),
    SIM_LAYOUT(7, kGroupIoBox, kLayoutIoBox7),
    SIM_LAYOUT(0xC, kGroupIoBox, kLayoutIoBoxC),
};
#undef SIM_LAYOUT

// kU32, kI32 and kU32Steps all fall to the default of 4 bytes.
int TypeSize(ESimType type) {
    switch (type) {
    case kU8:
    case kI8:
        return 1;
    case kU16:
    case kI16:
        return 2;
    default:
        return 4;
    }
}

bool Present(const CSimField& field, uint32_t options) {
    return field.m_nOption == 0 || (field.m_nOption & options) != 0;
}

} // namespace

// The rows are indexed by the ESimGroup value, so their order must follow the enum; group must be
// below kGroupCount, and count may be null.
const CSimParam* SimGroupParams(ESimGroup group, int* count) {
    struct Table {
        const CSimParam* p;
        int n;
    };
    static const Table tables[kGroupCount] = {
        {kHard, int(std::size(kHard))},         {kBus, int(std::size(kBus))},
        {kSystem, int(std::size(kSystem))},     {kRecord, int(std::size(kRecord))},
        {kRegler, int(std::size(kRegler))},     {kReferenz, int(std::size(kReferenz))},
        {kIoBox, int(std::size(kIoBox))},       {kIoBox4, int(std::size(kIoBox4))},
    };
    if (count) *count = tables[group].n;
    return tables[group].p;
}

int SimGroupSize(ESimGroup group) {
    int n = 0;
    SimGroupParams(group, &n);
    return n;
}

// One value per table row; kGroupRegler, for instance, starts 3276, 1920.
std::vector<int32_t> SimGroupDefaults(ESimGroup group) {
    int n = 0;
    const CSimParam* params = SimGroupParams(group, &n);
    std::vector<int32_t> values(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = params[i].m_nDefault;
    return values;
}

std::vector<int32_t> SimGroupLimits(ESimGroup group, bool maximum) {
    int n = 0;
    const CSimParam* params = SimGroupParams(group, &n);
    std::vector<int32_t> values(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = maximum ? params[i].m_nMax : params[i].m_nMin;
    return values;
}

// Starts from the table limits, then raises the KP minimum to 32 (0.25 in 1/128) and fixes KL: for
// kind 0x1E its minimum becomes 1 and its maximum stays 32767, for every other kind both limits
// are 0, so only KL 0 fits.
std::vector<int32_t> SimReglerLimits(uint16_t kind, bool maximum) {
    std::vector<int32_t> limits = SimGroupLimits(kGroupRegler, maximum);
    // A gain below 0.25 does not move the motor; the position gain exists only with 0x1E.
    if (!maximum) limits[1] = 32;
    if (kind == 0x1E)
        limits[0] = maximum ? limits[0] : 1;
    else
        limits[0] = 0;
    return limits;
}

const CSimLayout* SimLayout(uint16_t blockCode) {
    for (const CLayoutEntry& entry : kLayouts)
        if (entry.m_nCode == blockCode) return &entry.m_layout;
    return nullptr;
}

// The byte count under these options, e.g. 29 for block 0x23 with kOptExtra | kOptSupply.
int SimLayoutSize(const CSimLayout& layout, uint32_t options) {
    int size = 0;
    for (int i = 0; i < layout.m_nFields; ++i)
        if (Present(layout.m_pFields[i], options)) size += TypeSize(layout.m_pFields[i].m_eType);
    return size;
}

void SimEncode(const CSimLayout& layout, const int32_t* values, uint32_t options, CIntelHex& out) {
    for (int i = 0; i < layout.m_nFields; ++i) {
        const CSimField& field = layout.m_pFields[i];
        if (!Present(field, options)) continue;
        // values is indexed by group index and must hold the whole group. The cast to the field
        // width keeps the low bytes, so -1 in a kI16 field goes out as 0xFFFF.
        uint32_t v = uint32_t(values[field.m_nIndex]);
        // Integer division truncates, so KP loses anything below a multiple of 128.
        if (field.m_eType == kU32Steps) v = uint32_t(values[field.m_nIndex] / 128);
        switch (TypeSize(field.m_eType)) {
        case 1:
            out.AddByte(uint8_t(v));
            break;
        case 2:
            out.AddWord(uint16_t(v));
            break;
        default:
            out.AddLong(v);
            break;
        }
    }
}

ESimDecode SimDecode(const CSimLayout& layout, const uint8_t* data, int n, uint32_t options,
                     int32_t* values) {
    // The length must match the layout under the same options exactly; a 28-byte record block from
    // a drive without kOptSource fails here.
    if (n != SimLayoutSize(layout, options)) return ESimDecode::Length;
    const CSimParam* params = SimGroupParams(layout.m_eGroup, nullptr);
    // Decoding works on a copy of the group so that a range failure leaves values untouched;
    // fields absent from the layout keep their current values.
    std::vector<int32_t> decoded(values, values + SimGroupSize(layout.m_eGroup));
    int pos = 0;
    for (int i = 0; i < layout.m_nFields; ++i) {
        const CSimField& field = layout.m_pFields[i];
        if (!Present(field, options)) continue;
        // 64 bits hold an unsigned 32-bit value, even multiplied by 128, without overflow, so
        // 0xFFFFFFFF reaches the range check and fails there instead of turning negative.
        int64_t v = 0;
        switch (field.m_eType) {
        case kU8:
            v = data[pos];
            break;
        case kI8:
            v = int8_t(data[pos]);
            break;
        case kU16:
            v = (data[pos] << 8) | data[pos + 1];
            break;
        case kI16:
            v = int16_t((data[pos] << 8) | data[pos + 1]);
            break;
        case kU32:
        case kI32:
        case kU32Steps: {
            uint32_t u = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                         (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
            v = field.m_eType == kI32 ? int64_t(int32_t(u)) : int64_t(u);
            if (field.m_eType == kU32Steps) v *= 128;
            break;
        }
        }
        pos += TypeSize(field.m_eType);
        const CSimParam& param = params[field.m_nIndex];
        // The first out-of-range field ends decoding with nothing written.
        if (v < param.m_nMin || v > param.m_nMax) return ESimDecode::Range;
        decoded[field.m_nIndex] = int32_t(v);
    }
    // Only now, with every field in range, do the values change.
    std::copy(decoded.begin(), decoded.end(), values);
    return ESimDecode::Ok;
}
