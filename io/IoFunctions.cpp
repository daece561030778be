/*
 * Holds the name tables behind the IO vocabulary and the lookups over them. Drive input names are
 * indexed by bit. Drive output names are indexed by code and built at compile time from the shown
 * names. The IO box tables are indexed by box code, and the value lists are handed out as spans
 * that take their length from the arrays. The name lookups check the range and give nullptr (or
 * mask 0) outside their tables. The mask helpers convert between combo positions and codes by
 * counting set bits.
 */
#include "io/IoFunctions.h"

#include <array>
#include <bit>

namespace svx::io {
namespace {

// Bits 0..7 carry a motion record number in BCD (tens in bits 4..7).
constexpr const char* kInputFunctions[kInputFunctionBits] = {
    "BCD-01",
    "BCD-02",
    "BCD-04",
    "BCD-08",
    "BCD-10",
    "BCD-20",
    "BCD-40",
    "BCD-80",
    "Start",
    "Stop",
    "",
    "",
    "",
    "",
    "",
    "",
    "Endstufe aus",
    "Referenz",
    "Referenzfahrt start/stop",
    "Referenzfenster",
    "Referenzfahrt starten",
    "Goto 99",
    "Synchronisation",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "Start/Stop",
    "Endschalter links",
    "Endschalter rechts",
    "Schnellstop",
    "",
    "Zwischenhalt stromlos",
    "Teach",
};

// Names of output codes 0..15 in code order; kOutputFunctions copies them by index, so a name's
// place here is its code.
constexpr const char* kOutputShown[kOutputFunctionsShown] = {
    "Warnung",
    "Störung",
    "Bearbeite Datensatz",
    "Sollwert erreicht",
    "Endschalter rechts",
    "Endschalter links",
    "Referenzfahrt aktiv",
    "Schnellstop",
    "Antrieb steht",
    "Feldbus aktiv",
    "Regelfehler",
    "Motor stromlos",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "Einzelschritt Pause",
    "Referenz gesetzt",
};

// Codes 16..63 have no function; 64 is the output without one.
constexpr std::array<const char*, kOutputFunctionCodes> kOutputFunctions = [] {
    // The braces start every entry as nullptr, but the loop below writes each of the 65 entries,
    // so no null is left.
    std::array<const char*, kOutputFunctionCodes> names{};
    for (int i = 0; i < kOutputFunctionCodes; ++i)
        names[size_t(i)] = i < kOutputFunctionsShown ? kOutputShown[i] : "";
    // This must come after the loop, which would otherwise leave "" at code 64.
    names[kOutputUnbenutzt] = "Unbenutzt";
    return names;
}();

// Indexed by IO box input code, which is a different order from the drive bits above: "Referenz"
// is box code 1 but drive bit 17.
constexpr const char* kBoxInputNames[kBoxInputCodes] = {
    "Unbenutzt",
    "Referenz",
    "Endstufe aus",
    "Referenzfenster",
    "Referenzfahrt starten",
    "Schnellstop",
    "Goto 99",
    "Synchronisation",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "Start/Stop",
    "Teach",
    "Zwischenhalt stromlos",
    "Endschalter links",
    "Endschalter rechts",
    "Referenzfahrt start/stop",
};

// Files carry "Syncronisation" for code 7; the spelling is what existing files hold.
constexpr const char* kBoxInputFile[kBoxInputCodes] = {
    "Unbenutzt",
    "Referenz",
    "EndstufeAus",
    "Referenzfenster",
    "ReferenzfahrtStarten",
    "Schnellstop",
    "Goto99",
    "Syncronisation",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "Start/Stop",
    "Teach",
    "ZwischenhaltStromlos",
    "EndschalterLinks",
    "EndschalterRechts",
    "ReferenzfahrtStartStop",
};

// Same code order as kBoxOutputCombo: entry n of each belongs to output code n, e.g. code 3 is
// "BearbeiteDatensatz" in a file and "Bearb. Datensatz" in a combo.
constexpr const char* kBoxOutputFile[kBoxOutputCodes] = {
    "Unbenutzt",          "Warnung",          "Störung",
    "BearbeiteDatensatz", "SollwertErreicht", "ReferenzfahrtAktiv",
    "AntriebSteht",       "FeldbusAktiv",     "Regelfehler",
    "MotorStromlos",      "Zwischenhalt",     "Einzelschrittbetrieb",
    "EinzelschrittPause", "ReferenzGesetzt",
};

constexpr const char* kBoxOutputCombo[kBoxOutputCodes] = {
    "Unbenutzt",           "Warnung",           "Störung",
    "Bearb. Datensatz",    "Sollwert erreicht", "Referenzfahrt aktiv",
    "Antrieb steht",       "Feldbus aktiv",     "Regelfehler",
    "Motor stromlos",      "Zwischenhalt",      "Einzelschrittbetrieb",
    "Einzelschritt Pause", "Referenz gesetzt",
};

// The output texts, then the inputs at positions 0..12 of the default drive mask.
constexpr const char* kSecondIo[kSecondIoInput + 13] = {
    "Unbenutzt",
    "Warnung",
    "Störung",
    "BearbeiteDatensatz",
    "SollwertErreicht",
    "ReferenzfahrtAktiv",
    "AntriebSteht",
    "FeldbusAktiv",
    "Regelfehler",
    "MotorStromlos",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "EinzelschrittPause",
    "ReferenzGesetzt",
    "EingangUnbenutzt",
    "Referenz",
    "EndstufeAus",
    "Schnellstop",
    "Goto99",
    "Synchronisation",
    "Zwischenhalt",
    "Einzelschrittbetrieb",
    "Start/Stop",
    "Teach",
    "ZwischenhaltStromlos",
    "EndschalterLinks",
    "EndschalterRechts",
};

// By output code 0..13; the bits 0x10, 0x20 and 0x80 are never produced.
constexpr uint16_t kOutputMasks[kBoxOutputCodes] = {
    0x0000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0040, 0x0100,
    0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000,
};

// Unsized, so each span below takes its length from the initializer.
constexpr const char* kPolarity[] = {"AktivHigh", "AktivLow"};
constexpr const char* kStartEnable[] = {"freigeben", "sperren"};
constexpr const char* kMultiplexer[] = {"Nein", "SV1030"};
constexpr const char* kAnalogType[] = {"Unused", "Unsigned", "Signed"};
constexpr const char* kGuarding[] = {"No", "Guard", "Heartbeat"};

} // namespace

// Gives nullptr for negative bits and for 32 and above; inside the range, bits 10..15 and 29 give
// "".
const char* InputFunctionName(int bit) {
    return bit >= 0 && bit < kInputFunctionBits ? kInputFunctions[bit] : nullptr;
}

// True only for a non-null, non-empty name: bit 8 ("Start") is true, bit 10 ("") and bit 40
// (nullptr) are false.
bool InputFunctionOffered(int bit) {
    const char* name = InputFunctionName(bit);
    return name && *name;
}

// Code 20 gives "", 64 gives "Unbenutzt", 65 or -1 gives nullptr.
const char* OutputFunctionName(int code) {
    return code >= 0 && code < kOutputFunctionCodes ? kOutputFunctions[size_t(code)] : nullptr;
}

std::span<const char* const> OutputFunctionNames() {
    return kOutputFunctions;
}

// Each ',', '/', ' ', '+' or '-' becomes '_', one for one, so "Referenzfahrt start/stop" becomes
// "Referenzfahrt_start_stop".
std::string KeySafeName(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c == ',' || c == '/' || c == ' ' || c == '+' || c == '-') c = '_';
    return key;
}

std::span<const char* const> BoxInputNames() {
    return kBoxInputNames;
}
std::span<const char* const> BoxInputFileTexts() {
    return kBoxInputFile;
}
std::span<const char* const> BoxOutputFileTexts() {
    return kBoxOutputFile;
}
std::span<const char* const> BoxOutputComboTexts() {
    return kBoxOutputCombo;
}
std::span<const char* const> SecondIoFileTexts() {
    return kSecondIo;
}

// Walks codes upward and stops at the set bit whose count reaches `position`. With 0x7FE7 (bits
// 0..2 and 5..14 set), position 3 gives code 5. A negative position, or 13 and above, finds no
// match and gives 32.
int PositionToCode(uint32_t mask, int position) {
    int seen = -1;
    for (int code = 0; code < 32; ++code)
        if ((mask & (1u << code)) && ++seen == position) return code;
    // Past the last set bit: a code beyond the mask, which no list names.
    return 32;
}

// Example with 0x7FE7: code 5 has bits 0..2 below it, so it gives 3. Code 3 also has 3 set bits
// below, but its own bit is clear, so it gives -3. For code 0 the result is 0 whether bit 0 is set
// or not.
int CodeToPosition(uint32_t mask, int code) {
    if (code < 0) return 0;
    // The code >= 32 branch avoids shifting 1u by 32 or more; it counts the whole mask instead.
    const uint32_t below = code >= 32 ? mask : mask & ((1u << code) - 1);
    const int n = std::popcount(below);
    const bool offered = code < 32 && (mask & (1u << code));
    return offered ? n : -n;
}

// List index equals combo position, so entry i names PositionToCode(mask, i). For 0x1BDF this is
// 11 names, with codes 5 and 10 left out.
std::vector<std::string> OfferedNames(uint32_t mask) {
    std::vector<std::string> names;
    for (int code = 0; code < 32; ++code)
        if (mask & (1u << code))
            names.push_back(code < kBoxInputCodes ? kBoxInputNames[code] : "?");
    return names;
}

// Code 0 and any code outside 0..13 both give 0.
uint16_t OutputCodeToMask(int code) {
    return code >= 0 && code < kBoxOutputCodes ? kOutputMasks[code] : 0;
}

// Lowest code wins: 0x0041 gives 1, and 0x0040 alone gives 5. A mask with only bits no code owns
// (0x10, 0x20, 0x80, or bits from 16 up) gives 0.
int OutputMaskToCode(uint32_t mask) {
    if (mask == 0) return 0;
    for (int code = 1; code < kBoxOutputCodes; ++code)
        if (mask & kOutputMasks[code]) return code;
    return 0;
}

std::span<const char* const> PolarityNames() {
    return kPolarity;
}
std::span<const char* const> StartEnableNames() {
    return kStartEnable;
}
std::span<const char* const> MultiplexerNames() {
    return kMultiplexer;
}
std::span<const char* const> AnalogTypeNames() {
    return kAnalogType;
}
std::span<const char* const> GuardingNames() {
    return kGuarding;
}

} // namespace svx::io
