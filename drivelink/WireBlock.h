// The wire-block codec: a drive block is a table of fields, walked by one codec in both
// directions, as file sections are by the configuration store's codecs. A page describes each
// block it exchanges once and never appends or takes its bytes by hand.
//
// A field names the place (slot) of its value in the page's data: an array of 32-bit numbers,
// plus an array of texts and a byte buffer for the fields that are not numbers. Fields follow
// each other on the wire in table order; a field tied to an option bit is on the wire only when
// the drive has that bit, and a value a form does not carry can be implied after a read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class CIntelHex;

namespace svx {

enum class EWire : uint8_t {
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    Letter,       // one byte, a letter of `letters`; the value is its place (unknown: `unknown`)
    Text,         // `size` bytes of text, NUL padded on the wire, cut at the first NUL when read
    Kept,         // `size` bytes kept as received and sent back unchanged (`slot` = buffer offset)
    Signed16Flag, // a 16-bit signed number whose sign is the flag in `flagSlot` (0/1); the
                  // slot holds the magnitude, at most 32767 on the wire
};

struct SWireField {
    EWire type;
    int16_t slot = 0;    // number, text or buffer place
    uint8_t size = 0;    // Text and Kept: bytes on the wire
    uint32_t option = 0; // 0 = always present, else only with one of these option bits
    const char* letters = nullptr;
    int32_t unknown = 0; // Letter: the value of a letter not in the list
    int16_t flagSlot = -1;
};

// A value the block does not carry, set after a read; unlessOption != 0: only when the drive
// lacks those option bits.
struct SWireImplied {
    int16_t slot;
    int32_t value;
    uint32_t unlessOption = 0;
};

struct SWireBlock {
    std::span<const SWireField> fields;
    std::span<const SWireImplied> implied = {};
};

// Where the fields of a block live. Numbers are stored as 32 bits; signed types are sign
// extended, so a page may keep int32_t or uint32_t values.
template <class T> struct TWireData {
    std::span<T> values;
    std::span<std::string> texts = {};
    std::span<uint8_t> kept = {};
};

// Bytes the block takes on the wire with these option bits.
int WireSize(const SWireBlock& block, uint32_t options);

// Appends the block; false when a value does not fit into the record (nothing reliable sent).
template <class T>
bool EncodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options,
                 const TWireData<T>& data);
// Takes the block from a reply of exactly WireSize bytes; any other length is left alone and
// gives false, so a reply of another form never lands in the wrong places.
template <class T>
bool DecodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options,
                 const TWireData<T>& data);

// Convenience for blocks of numbers only.
template <class T, size_t N>
bool EncodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options,
                 std::span<T, N> values) {
    return EncodeBlock(rec, block, options, TWireData<T>{values});
}
template <class T, size_t N>
bool DecodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options,
                 std::span<T, N> values) {
    return DecodeBlock(rec, block, options, TWireData<T>{values});
}

} // namespace svx
