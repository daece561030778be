/*
 * Walks a field table once in each direction. WireSize adds up the bytes of the fields present
 * under the option bits. EncodeBlock appends each present field to the record in table order.
 * DecodeBlock first checks the reply length against WireSize, then reads the fields in that same
 * order into their slots, applies the implied values and empties the record. Only the uint32_t and
 * int32_t forms are built.
 */
#include "drivelink/WireBlock.h"

#include "drivelink/Intelhex.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace svx {

namespace {

// A field with option 0 is always present; otherwise one shared bit is enough, e.g. field option
// 0x6 with drive options 0x2 is present.
bool Present(const SWireField& f, uint32_t options) {
    return f.option == 0 || (options & f.option) != 0;
}

// Text and Kept take their table size, at most 255 since size is a byte.
int FieldSize(const SWireField& f) {
    switch (f.type) {
    case EWire::U8:
    case EWire::I8:
    case EWire::Letter:
        return 1;
    case EWire::U16:
    case EWire::I16:
    case EWire::Signed16Flag:
        return 2;
    case EWire::U32:
    case EWire::I32:
        return 4;
    case EWire::Text:
    case EWire::Kept:
        return f.size;
    }
    return 0;
}

// A slot outside the page's data is a fault in a table: it is skipped, never written past.
template <class T> T* Slot(const TWireData<T>& d, int slot) {
    return slot >= 0 && size_t(slot) < d.values.size() ? &d.values[size_t(slot)] : nullptr;
}

// Reads n bytes most significant first: bytes 12 34 give 0x1234.
uint32_t Big(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

int WireSize(const SWireBlock& block, uint32_t options) {
    int n = 0;
    for (const SWireField& f : block.fields)
        if (Present(f, options)) n += FieldSize(f);
    return n;
}

// After a failed append the loop goes on, so every present field is still tried. The call stands
// before && so it is never skipped, and ok only records that one failed.
template <class T>
bool EncodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options, const TWireData<T>& d) {
    bool ok = true;
    for (const SWireField& f : block.fields) {
        if (!Present(f, options)) continue;
        const T* slot = Slot(d, f.slot);
        // A slot outside the data sends 0. Narrow fields keep the low bits, so -1 goes out as FF,
        // FFFF or FFFFFFFF.
        const uint32_t v = slot ? uint32_t(*slot) : 0;
        switch (f.type) {
        case EWire::U8:
        case EWire::I8:
            ok = rec.AddByte(uint8_t(v)) && ok;
            break;
        case EWire::U16:
        case EWire::I16:
            ok = rec.AddWord(uint16_t(v)) && ok;
            break;
        case EWire::U32:
        case EWire::I32:
            ok = rec.AddLong(v) && ok;
            break;
        case EWire::Letter: {
            const std::string_view letters(f.letters ? f.letters : "");
            const int32_t index = int32_t(v);
            // An index outside the letters falls back to the unknown value's letter, and to byte 0
            // if that is outside too: with letters "NE" and unknown 0, index 5 sends 'N'.
            const int32_t shown = index >= 0 && size_t(index) < letters.size() ? index : f.unknown;
            const uint8_t letter =
                shown >= 0 && size_t(shown) < letters.size() ? uint8_t(letters[size_t(shown)]) : 0;
            ok = rec.AddByte(letter) && ok;
            break;
        }
        case EWire::Text: {
            std::string text;
            if (f.slot >= 0 && size_t(f.slot) < d.texts.size()) text = d.texts[size_t(f.slot)];
            // Pads a short text with NULs and cuts a long one, so exactly size bytes go out.
            text.resize(f.size, '\0');
            ok = rec.AddBytes(text.data(), f.size) && ok;
            break;
        }
        case EWire::Kept: {
            // Holds any Kept field; a buffer range that does not fit sends zeros.
            uint8_t bytes[255] = {};
            if (f.slot >= 0 && size_t(f.slot) + f.size <= d.kept.size())
                std::memcpy(bytes, d.kept.data() + f.slot, f.size);
            ok = rec.AddBytes(bytes, f.size) && ok;
            break;
        }
        case EWire::Signed16Flag: {
            const T* flag = Slot(d, f.flagSlot);
            // The magnitude is capped at 32767 and the flag gives the sign: 40000 with flag 1 goes
            // out as -32767, word 8001.
            int32_t g = int32_t(std::min<uint32_t>(v, 32767));
            if (flag && *flag) g = -g;
            ok = rec.AddWord(uint16_t(int16_t(g))) && ok;
            break;
        }
        }
    }
    return ok;
}

template <class T>
bool DecodeBlock(CIntelHex& rec, const SWireBlock& block, uint32_t options, const TWireData<T>& d) {
    // The length is checked before any write, so a reply of another size changes no slot, text or
    // buffer and stays in the record.
    if (rec.GetCount() != WireSize(block, options)) return false;
    const uint8_t* p = rec.Data();
    for (const SWireField& f : block.fields) {
        if (!Present(f, options)) continue;
        const int n = FieldSize(f);
        T* slot = Slot(d, f.slot);
        // Signed reads pass through int64_t, so they reach T sign extended; a missing slot just
        // drops the value.
        const auto put = [slot](int64_t v) {
            if (slot) *slot = T(v);
        };
        switch (f.type) {
        case EWire::U8:
        case EWire::U16:
        case EWire::U32:
            put(Big(p, n));
            break;
        case EWire::I8:
            // Each signed width is cast first: byte FF reads as -1.
            put(int8_t(p[0]));
            break;
        case EWire::I16:
            put(int16_t(Big(p, 2)));
            break;
        case EWire::I32:
            put(int32_t(Big(p, 4)));
            break;
        case EWire::Letter: {
            const std::string_view letters(f.letters ? f.letters : "");
            const size_t index = letters.find(char(p[0]));
            // A byte not among the letters gives the unknown value.
            put(index == std::string_view::npos ? f.unknown : int32_t(index));
            break;
        }
        case EWire::Text:
            if (f.slot >= 0 && size_t(f.slot) < d.texts.size()) {
                // The drive pads with NULs: the text ends at the first.
                const auto* end = std::find(p, p + n, uint8_t(0));
                d.texts[size_t(f.slot)].assign(p, end);
            }
            break;
        case EWire::Kept:
            if (f.slot >= 0 && size_t(f.slot) + f.size <= d.kept.size())
                std::memcpy(d.kept.data() + f.slot, p, f.size);
            break;
        case EWire::Signed16Flag: {
            // Word FFFB reads as -5: the slot gets 5 and the flag slot 1; a non-negative word sets
            // the flag to 0.
            const int32_t g = int16_t(Big(p, 2));
            put(g < 0 ? -g : g);
            if (T* flag = Slot(d, f.flagSlot)) *flag = T(g < 0 ? 1 : 0);
            break;
        }
        }
        // Advances by the field's size even when its slot is missing, so the later fields stay
        // aligned.
        p += n;
    }
    // Written after the fields, so an implied value overrides a field on the same slot; with
    // unlessOption it is set only when the drive has none of those bits.
    for (const SWireImplied& s : block.implied)
        if (s.unlessOption == 0 || (options & s.unlessOption) == 0)
            if (T* slot = Slot(d, s.slot)) *slot = T(s.value);
    // The block is taken out of the reply.
    std::string rest;
    // The taken bytes are discarded; only the emptied record matters.
    rec.TakeAll(rest);
    return true;
}

template bool EncodeBlock<uint32_t>(CIntelHex&, const SWireBlock&, uint32_t,
                                    const TWireData<uint32_t>&);
template bool EncodeBlock<int32_t>(CIntelHex&, const SWireBlock&, uint32_t,
                                   const TWireData<int32_t>&);
template bool DecodeBlock<uint32_t>(CIntelHex&, const SWireBlock&, uint32_t,
                                    const TWireData<uint32_t>&);
template bool DecodeBlock<int32_t>(CIntelHex&, const SWireBlock&, uint32_t,
                                   const TWireData<int32_t>&);

} // namespace svx
