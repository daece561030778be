// One motion record ("Fahrdatensatz") in its three forms: 14 values in memory, the packed block
// of 26 bytes (28 with the two value sources) on the drive bus, and 14 comma-separated values
// in the "Fahrdaten" section of a configuration file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CIntelHex;
class CConfigValues;
struct SConfigSection;

// The values of a record in memory order.
enum EFahrdatenField : int {
    kFdSollwert,       // target in increments (position modes) or a time in ms
    kFdWartezeit,      // ms, 0..1000000
    kFdMoment,         // drive torque units
    kFdDrehzahl,       // rpm
    kFdFolgesatz,      // next record, -99..99
    kFdReglerart,      // EReglerart
    kFdRichtung,       // 0 "Positiv", 1 "Negativ"
    kFdBremse,         // 0 "Nein", 1 "Ja"
    kFdVerzoegerung,   // rpm/s
    kFdBeschleunigung, // rpm/s
    kFdBRampe,         // 0 "Linear", 1 "Sin", 2 "SinQuadrat"
    kFdVRampe,         // as kFdBRampe
    kFdDrehzahlQuelle, // 0 the fixed value, 1..3 analog input A1..A3
    kFdMomentQuelle,   // as kFdDrehzahlQuelle
    kFdFieldCount
};

enum EReglerart : int {
    kArtSchleppfehler,
    kArtGeschwindigkeit,
    kArtMoment,
    kArtAbsolutePosition,
    kArtRelativePosition,
    kArtModuloPosition,
    kArtTippen,
    kArtCount
};

constexpr bool IsPositionMode(int32_t art) {
    return art >= kArtAbsolutePosition && art <= kArtModuloPosition;
}

struct SFahrdatensatz {
    std::array<int32_t, kFdFieldCount> m_anValue{};

    int32_t& operator[](int i) { return m_anValue[size_t(i)]; }
    int32_t operator[](int i) const { return m_anValue[size_t(i)]; }
    bool operator==(const SFahrdatensatz&) const = default;
};

// Bytes of a record on the wire without and with the two value sources.
constexpr int kFahrdatenWireSize = 26;
constexpr int kFahrdatenWireSizeSources = 28;
// The drive carries the value sources when it has one of these option bits.
uint32_t FahrdatenSourceOptions();

// Appends record `r` as `length` bytes (at least 26): the two sources when the drive carries
// them and the length leaves room, every further byte 0. False when it does not fit.
bool EncodeFahrdatensatz(CIntelHex& rec, const SFahrdatensatz& r, int length, uint32_t options);
// Takes a record from the front of `rec` (at least 26 bytes; the sources when 28 or more,
// else 0); everything left in `rec` goes with it. False for fewer than 26 bytes.
bool DecodeFahrdatensatz(CIntelHex& rec, SFahrdatensatz& r);

// The file section "Fahrdaten": one key per record ("0" .. "99"), 14 values in file order.
const SConfigSection& FahrdatenSection();
void FahrdatenToConfig(const SFahrdatensatz& r, CConfigValues& values);
// False when a value could not travel in its field on the wire (it would arrive as another
// number); `r` is then unchanged.
bool FahrdatenFromConfig(const CConfigValues& values, SFahrdatensatz& r);

// Names of the named fields, as the file spells them.
extern const std::array<const char*, kArtCount> kReglerartNamen;
extern const std::array<const char*, 2> kRichtungNamen;
extern const std::array<const char*, 3> kRampeNamen;
