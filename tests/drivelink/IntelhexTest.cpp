/*
 * Tests CIntelHex records: formatting, a capacity of 255 data bytes, strict parsing, and
 * big-endian values that round-trip. InitCode takes the code in its low word and the address in
 * its high word. The code is written in the record's address field and the address in its type
 * field.
 */
#include "drivelink/Intelhex.h"

#include <gtest/gtest.h>

namespace {

// ":00100100EF" has count 00, 1001 and type 00; its checksum is -(0x00+0x10+0x01+0x00) = 0xEF. For
// 0x00020001 the bytes sum to 3, giving FD.
TEST(Intelhex, FormatsKnownRequests) {
    CIntelHex rec;
    rec.InitCode(0x1001);
    EXPECT_EQ(rec.Format(), ":00100100EF");
    rec.InitCode(0x00020001);
    EXPECT_EQ(rec.Format(), ":00000102FD");
}

// 521 characters is one colon plus two hex digits for each of 4 header bytes, 255 data bytes and 1
// checksum: 1 + 2 × 260. A 256th byte is refused, the count stays 255 and the error flag is set.
TEST(Intelhex, FullRecordFormatsTo521CharactersAndRefusesMore) {
    CIntelHex rec;
    rec.InitCode(0x5);
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(rec.AddByte(uint8_t(i)));
    EXPECT_EQ(rec.Format().size(), 521u);
    CIntelHex back;
    EXPECT_TRUE(back.Parse(rec.Format()));
    EXPECT_EQ(back.GetCount(), 255);
    EXPECT_FALSE(rec.AddByte(1));
    EXPECT_EQ(rec.GetCount(), 255);
    EXPECT_TRUE(rec.HasError());
}

// With only one byte free, AddWord fails without adding half the word.
TEST(Intelhex, AddWordNeedsTwoFreeBytes) {
    CIntelHex rec;
    for (int i = 0; i < 254; ++i)
        rec.AddByte(0);
    EXPECT_FALSE(rec.AddWord(0x1234));
    EXPECT_EQ(rec.GetCount(), 254);
}

struct ParseCase {
    const char* name;
    const char* text;
    bool valid;
};

// Makes gtest print the case's name instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class IntelhexParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IntelhexParse, AcceptsOnlyWellFormedRecords) {
    CIntelHex rec;
    EXPECT_EQ(rec.Parse(GetParam().text), GetParam().valid) << GetParam().text;
}

// A trailing CR is accepted, but '@' or a blank after the record is not. In "LowerCaseHex",
// 02+00+01+02+AB+CD = 0x17D, whose negated low byte is 0x83.
INSTANTIATE_TEST_SUITE_P(Cases, IntelhexParse,
                         ::testing::Values(ParseCase{"Plain", ":00100100EF", true},
                                           ParseCase{"CarriageReturnAfter", ":00100100EF\r", true},
                                           ParseCase{"WrongChecksum", ":00100100EE", false},
                                           ParseCase{"LowerCaseHex", ":02000102abcd83", true},
                                           ParseCase{"AtRightAfter", ":00100100EF@", false},
                                           ParseCase{"BlankAfter", ":00100100EF ", false},
                                           ParseCase{"NoColon", "00100100EF", false},
                                           ParseCase{"Truncated", ":0010010", false},
                                           ParseCase{"NotHex", ":0G100100EF", false},
                                           ParseCase{"Empty", "", false},
                                           ParseCase{"CountBeyondText", ":FF000000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values are written most significant byte first and taken back in the same order. One more
// TakeByte past the seven data bytes fails.
TEST(Intelhex, TakesBigEndianValuesAndRoundTrips) {
    CIntelHex rec;
    rec.InitCode(0x00030005);
    rec.AddByte(0x12);
    rec.AddWord(0x3456);
    rec.AddLong(0x789ABCDE);
    CIntelHex back;
    ASSERT_TRUE(back.Parse(rec.Format()));
    EXPECT_EQ(back.GetCode(), 5);
    EXPECT_EQ(back.GetAddress(), 3);
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t l = 0;
    EXPECT_TRUE(back.TakeByte(b));
    EXPECT_TRUE(back.TakeWord(w));
    EXPECT_TRUE(back.TakeLong(l));
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(l, 0x789ABCDEu);
    EXPECT_FALSE(back.TakeByte(b));
}

} // namespace
