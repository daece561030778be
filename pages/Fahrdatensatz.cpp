/*
 * Converts a motion record between its array of 14 values, its packed wire block and a
 * comma-separated file record. The wire layout is the table kWire, which is handed to
 * svx::EncodeBlock and svx::DecodeBlock. The two value-source fields travel only when the drive's
 * options include a source bit and the record is long enough; otherwise kNoSources gives them as
 * 0. The file side walks kFileOrder, so file position i holds memory field kFileOrder[i], and
 * kFields[i] gives its codec and default. Values read from a file are checked against kWireRanges
 * before the record is changed.
 */
#include "pages/Fahrdatensatz.h"

#include "config/Config.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/WireBlock.h"

#include <algorithm>

const std::array<const char*, kArtCount> kReglerartNamen = {
    "Schleppfehler",    "Drehzahl",       "Moment", "AbsolutePosition",
    "RelativePosition", "ModuloPosition", "Tippen"};
const std::array<const char*, 2> kRichtungNamen = {"Positiv", "Negativ"};
const std::array<const char*, 3> kRampeNamen = {"Linear", "Sin", "SinQuadrat"};

namespace {

using svx::EWire;

// Either option bit is enough for the drive to carry both sources.
constexpr uint32_t kSources = svx::opt::kIoBusModules | svx::opt::kAnalogInput;

// This is wire order, not memory order. The sizes add up to 26 bytes (2+2+4+4+4+1+1+1+1+1+4+1),
// and the two source bytes make 28.
constexpr svx::SWireField kWire[] = {
    {EWire::U16, kFdDrehzahl},
    {EWire::U16, kFdMoment},
    {EWire::U32, kFdSollwert},
    {EWire::I32, kFdBeschleunigung},
    {EWire::I32, kFdVerzoegerung},
    {EWire::U8, kFdBRampe},
    {EWire::U8, kFdVRampe},
    {EWire::U8, kFdRichtung},
    {EWire::U8, kFdReglerart},
    {EWire::I8, kFdFolgesatz},
    {EWire::U32, kFdWartezeit},
    {EWire::U8, kFdBremse},
    {.type = EWire::U8, .slot = kFdDrehzahlQuelle, .option = kSources},
    {.type = EWire::U8, .slot = kFdMomentQuelle, .option = kSources},
};
constexpr svx::SWireImplied kNoSources[] = {{kFdDrehzahlQuelle, 0, kSources},
                                            {kFdMomentQuelle, 0, kSources}};
constexpr svx::SWireBlock kBlock{kWire, kNoSources};

// File order: the field of each value in memory.
constexpr int kFileOrder[kFdFieldCount] = {
    kFdReglerart,      kFdRichtung, kFdSollwert,       kFdDrehzahl,    kFdMoment,
    kFdBeschleunigung, kFdBRampe,   kFdVerzoegerung,   kFdVRampe,      kFdWartezeit,
    kFdFolgesatz,      kFdBremse,   kFdDrehzahlQuelle, kFdMomentQuelle};

// The key of a record is its number alone: no field has a key name of its own.
const SConfigField kFields[kFdFieldCount] = {
    {nullptr, EConfigCodec::Choice, "Schleppfehler", 0, kReglerartNamen},
    {nullptr, EConfigCodec::Choice, "Positiv", 0, kRichtungNamen},
    {nullptr, EConfigCodec::Unsigned, "0"},
    {nullptr, EConfigCodec::Unsigned, "1000"},
    {nullptr, EConfigCodec::Unsigned, "500"},
    {nullptr, EConfigCodec::Unsigned, "1000"},
    {nullptr, EConfigCodec::Choice, "Linear", 0, kRampeNamen},
    {nullptr, EConfigCodec::Unsigned, "1000"},
    {nullptr, EConfigCodec::Choice, "Linear", 0, kRampeNamen},
    {nullptr, EConfigCodec::Unsigned, "0"},
    {nullptr, EConfigCodec::Signed, "0"},
    {nullptr, EConfigCodec::Choice, "Nein", 0, kConfigNeinJa},
    {nullptr, EConfigCodec::Unsigned, "0"},
    {nullptr, EConfigCodec::Unsigned, "0"},
};

const SConfigSection kSection = {"Fahrdaten", kFields, 0, 0, 3, 0, 0};

// The range each field's wire form carries; a file value outside would arrive as another.
struct SWireRange {
    int field;
    int64_t lo, hi;
};
// Only these fields are checked. For example, a Folgesatz of 200 fails because I8 holds only
// -128..127.
constexpr SWireRange kWireRanges[] = {
    {kFdDrehzahl, 0, 0xFFFF},     {kFdMoment, 0, 0xFFFF},     {kFdFolgesatz, -128, 127},
    {kFdDrehzahlQuelle, 0, 0xFF}, {kFdMomentQuelle, 0, 0xFF},
};

} // namespace

uint32_t FahrdatenSourceOptions() {
    return kSources;
}

bool EncodeFahrdatensatz(CIntelHex& rec, const SFahrdatensatz& r, int length, uint32_t options) {
    // Lengths below 26 are raised to 26.
    length = std::max(length, kFahrdatenWireSize);
    // A length of 26 or 27 leaves no room for the sources, whatever the options say.
    const uint32_t carried = length >= kFahrdatenWireSizeSources ? (options & kSources) : 0;
    // Encodes from a copy, so `r` itself is only read.
    SFahrdatensatz values = r;
    bool ok = svx::EncodeBlock(rec, kBlock, carried, std::span(values.m_anValue));
    // Pads with zeros from the block's size up to `length`. For example, length 32 with sources
    // gives 28 bytes and 4 zeros.
    for (int n = svx::WireSize(kBlock, carried); n < length && ok; ++n)
        ok = rec.AddByte(0);
    return ok;
}

bool DecodeFahrdatensatz(CIntelHex& rec, SFahrdatensatz& r) {
    const int count = rec.GetCount();
    if (count < kFahrdatenWireSize) return false;
    // The byte count alone decides: 28 or more means the sources are present.
    const uint32_t carried = count >= kFahrdatenWireSizeSources ? kSources : 0;
    CIntelHex block;
    // Only the block's own bytes are copied for decoding.
    block.AddBytes(rec.Data(), svx::WireSize(kBlock, carried));
    std::string rest;
    // Takes out the remaining bytes so `rec` is empty afterwards; any padding is discarded.
    rec.TakeAll(rest);
    return svx::DecodeBlock(block, kBlock, carried, std::span(r.m_anValue));
}

const SConfigSection& FahrdatenSection() {
    return kSection;
}

void FahrdatenToConfig(const SFahrdatensatz& r, CConfigValues& values) {
    // Config value slots start at 1, so slot 1 holds Reglerart, the first entry in kFileOrder.
    for (int i = 0; i < kFdFieldCount; ++i)
        values.SetSigned(i + 1, r[kFileOrder[i]]);
}

bool FahrdatenFromConfig(const CConfigValues& values, SFahrdatensatz& r) {
    SFahrdatensatz read;
    for (int i = 0; i < kFdFieldCount; ++i)
        read[kFileOrder[i]] = values.GetSigned(i + 1);
    // Checks run on the temporary record, so `r` stays unchanged when one fails.
    for (const SWireRange& w : kWireRanges)
        if (read[w.field] < w.lo || read[w.field] > w.hi) return false;
    r = read;
    return true;
}
