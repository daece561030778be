/*
 * Tests the wire block codec. A table of typed fields plus implied values describes a byte layout.
 * EncodeBlock appends the values of a TWireData view to a CIntelHex record, and DecodeBlock takes
 * the same bytes out of a reply and fills the view. The tests check a hand-written layout, both
 * directions, a field sent only with an option, implied defaults, letters and texts that do not
 * fit, replies of the wrong length, and a block too large for its record.
 */
#include "drivelink/WireBlock.h"

#include "drivelink/Intelhex.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using svx::EWire;
using F = svx::SWireField;

// Copies the record's bytes so they can be compared with a plain vector.
std::vector<uint8_t> Bytes(const CIntelHex& rec) {
    return {rec.Data(), rec.Data() + rec.GetCount()};
}

// Builds a record holding the given bytes, as a drive's reply would.
CIntelHex Reply(const std::vector<uint8_t>& bytes) {
    CIntelHex rec;
    rec.AddBytes(bytes.data(), int(bytes.size()));
    return rec;
}

// One block with every kind of field: the wire bytes are written out by hand.
constexpr uint32_t kOptA = 0x10;
// Numbers take their slot from v, texts from t and Kept bytes from kept at the given offset and
// count. Signed16Flag keeps its magnitude in slot 7 and its sign flag in slot 8. Field 9 travels
// only when kOptA is among the options.
constexpr F kAll[] = {
    {EWire::U8, 0},
    {EWire::I8, 1},
    {EWire::U16, 2},
    {EWire::I16, 3},
    {EWire::U32, 4},
    {EWire::I32, 5},
    {.type = EWire::Letter, .slot = 6, .letters = "abc", .unknown = 2},
    {EWire::Text, 0, 4},
    {EWire::Kept, 1, 2},
    {.type = EWire::Signed16Flag, .slot = 7, .flagSlot = 8},
    {EWire::U8, 9, 0, kOptA},
};
// Without kOptA, decoding sets slot 9 to 77; slot 10 is always set to 5.
constexpr svx::SWireImplied kImplied[] = {{9, 77, kOptA}, {10, 5}};
constexpr svx::SWireBlock kBlock{kAll, kImplied};

struct Data {
    std::array<int32_t, 11> v{};
    std::array<std::string, 1> t;
    std::array<uint8_t, 3> kept{};
    svx::TWireData<int32_t> Wire() { return {v, t, kept}; }
};

TEST(WireBlock, EveryFieldTypeBothWaysWithOptionAndImpliedValues) {
    Data d;
    // 0x89ABCDEF minus 2^32 is the int32 with the same bits, -1985229329.
    d.v = {0xAB, -2, 0x1234, -300, 0x89ABCDEF - 0x100000000LL, -70000, 1, 0, 0, 9, 0};
    d.v[7] = 40000; // more than a 16-bit magnitude: sent as 32767
    d.v[8] = 1;     // negative
    d.t[0] = "Hi";
    d.kept = {0, 0x5A, 0xA5};

    // The 23 bytes are big-endian, and there is no byte for field 9.
    const std::vector<uint8_t> wire = {
        0xAB,                   // U8
        0xFE,                   // I8 -2
        0x12, 0x34,             // U16
        0xFE, 0xD4,             // I16 -300
        0x89, 0xAB, 0xCD, 0xEF, // U32
        0xFF, 0xFE, 0xEE, 0x90, // I32 -70000
        'b',                    // Letter 1
        'H',  'i',  0,    0,    // Text, NUL padded
        0x5A, 0xA5,             // Kept from offset 1
        0x80, 0x01,             // -32767
    };
    EXPECT_EQ(svx::WireSize(kBlock, 0), int(wire.size()));
    // With kOptA, the U8 of slot 9 adds one byte.
    EXPECT_EQ(svx::WireSize(kBlock, kOptA), int(wire.size()) + 1);

    CIntelHex rec;
    ASSERT_TRUE(svx::EncodeBlock(rec, kBlock, 0, d.Wire()));
    EXPECT_EQ(Bytes(rec), wire);

    Data back;
    // The 1234 shows that the implied 77 overwrites what was there.
    back.v[9] = 1234;
    CIntelHex reply = Reply(wire);
    ASSERT_TRUE(svx::DecodeBlock(reply, kBlock, 0, back.Wire()));
    EXPECT_EQ(reply.GetCount(), 0) << "the block is taken out of the reply";
    EXPECT_EQ(back.v[0], 0xAB);
    EXPECT_EQ(back.v[1], -2);
    EXPECT_EQ(back.v[2], 0x1234);
    EXPECT_EQ(back.v[3], -300);
    EXPECT_EQ(uint32_t(back.v[4]), 0x89ABCDEFu);
    EXPECT_EQ(back.v[5], -70000);
    EXPECT_EQ(back.v[6], 1);
    EXPECT_EQ(back.t[0], "Hi");
    EXPECT_EQ(back.kept[1], 0x5A);
    EXPECT_EQ(back.kept[2], 0xA5);
    EXPECT_EQ(back.v[7], 32767);
    EXPECT_EQ(back.v[8], 1);
    EXPECT_EQ(back.v[9], 77) << "implied without the option";
    EXPECT_EQ(back.v[10], 5);

    // With the option the field travels and nothing is implied for it.
    std::vector<uint8_t> longer = wire;
    longer.push_back(42);
    CIntelHex withOption = Reply(longer);
    ASSERT_TRUE(svx::DecodeBlock(withOption, kBlock, kOptA, back.Wire()));
    EXPECT_EQ(back.v[9], 42);
}

TEST(WireBlock, ReplyOfAnotherLengthChangesNothing) {
    Data d;
    d.v[0] = 7;
    d.t[0] = "keep";
    // The block is 23 bytes, so 22 and 24 miss it by one either way; a failed decode leaves both
    // the reply and the data as they were.
    for (size_t n : {size_t(0), size_t(1), size_t(22), size_t(24)}) {
        CIntelHex reply = Reply(std::vector<uint8_t>(n, 0xFF));
        EXPECT_FALSE(svx::DecodeBlock(reply, kBlock, 0, d.Wire())) << n;
        EXPECT_EQ(reply.GetCount(), int(n));
    }
    EXPECT_EQ(d.v[0], 7);
    EXPECT_EQ(d.t[0], "keep");
}

TEST(WireBlock, LettersOutsideTheListAndTextsThatDoNotFit) {
    static constexpr F fields[] = {
        {.type = EWire::Letter, .slot = 0, .letters = "xyz", .unknown = 1}, {EWire::Text, 0, 3}};
    constexpr svx::SWireBlock block{fields};
    // With only three letters, 9 has none, so the unknown index 1 sends 'y'.
    std::array<uint32_t, 1> v{9}; // no such letter: the unknown one is sent
    std::array<std::string, 1> t{"toolong"};
    CIntelHex rec;
    ASSERT_TRUE(svx::EncodeBlock(rec, block, 0, svx::TWireData<uint32_t>{v, t}));
    // "toolong" is cut to the text's 3 bytes.
    EXPECT_EQ(Bytes(rec), (std::vector<uint8_t>{'y', 't', 'o', 'o'}));

    // '?' is not in "xyz", so it decodes to the unknown index 1.
    CIntelHex reply = Reply({'?', 'a', 0, 'b'});
    ASSERT_TRUE(svx::DecodeBlock(reply, block, 0, svx::TWireData<uint32_t>{v, t}));
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(t[0], "a") << "a text ends at its first NUL";
}

TEST(WireBlock, ABlockThatDoesNotFitTheRecordFails) {
    // The two Kept fields take 300 bytes in all, which this test expects the record cannot hold.
    static constexpr F fields[] = {{EWire::Kept, 0, 200}, {EWire::Kept, 0, 100}};
    constexpr svx::SWireBlock block{fields};
    std::array<uint32_t, 1> v{};
    std::array<uint8_t, 200> kept{};
    CIntelHex rec;
    EXPECT_FALSE(svx::EncodeBlock(rec, block, 0, svx::TWireData<uint32_t>{v, {}, kept}));
}

} // namespace
