// The IO vocabulary and the IO-bus module definitions: names, codes, masks and references.
#include <gtest/gtest.h>

#include "config/Config.h"
#include "io/IoFunctions.h"
#include "io/ModulByte.h"
#include "io/ModulDef.h"

using namespace svx::io;

namespace {

// What a file value becomes through a field of the given list and default.
uint32_t Parsed(std::span<const char* const> names, const char* def, const std::string& text) {
    SConfigField field{"F", EConfigCodec::Choice, def, 0, names};
    SConfigSlot slot;
    slot.strText = text;
    CConfig::Decode(field, slot);
    return slot.dwValue;
}

TEST(IoFunctions, InputBitsWithoutNameAreNeverOffered) {
    for (int bit : {10, 11, 12, 13, 14, 15, 29}) {
        EXPECT_STREQ(InputFunctionName(bit), "") << bit;
        EXPECT_FALSE(InputFunctionOffered(bit)) << bit;
    }
    EXPECT_EQ(InputFunctionName(32), nullptr);
    EXPECT_EQ(InputFunctionName(-1), nullptr);
    EXPECT_TRUE(InputFunctionOffered(31));
    EXPECT_EQ(KeySafeName(InputFunctionName(16)), "Endstufe_aus");
    EXPECT_EQ(KeySafeName(InputFunctionName(18)), "Referenzfahrt_start_stop");
    EXPECT_EQ(KeySafeName(InputFunctionName(0)), "BCD_01");
    EXPECT_EQ(KeySafeName("a,b+c-d"), "a_b_c_d");
}

TEST(IoFunctions, FileTextsParseToTheirCodesAndUnknownTextsToTheDefault) {
    EXPECT_EQ(OutputFunctionNames().size(), 65u);
    EXPECT_EQ(Parsed(OutputFunctionNames(), "Unbenutzt", "Unbenutzt"), 64u);
    EXPECT_EQ(Parsed(OutputFunctionNames(), "Unbenutzt", "Bearbeite Datensatz"), 2u);
    EXPECT_EQ(Parsed(OutputFunctionNames(), "Unbenutzt", "Gibt es nicht"), 64u);
    EXPECT_EQ(OutputFunctionName(65), nullptr);
    // Files carry the box input "Syncronisation"; the spelling of the display is no value.
    EXPECT_EQ(Parsed(BoxInputFileTexts(), "Unbenutzt", "Syncronisation"), 7u);
    EXPECT_EQ(Parsed(BoxInputFileTexts(), "Unbenutzt", "Synchronisation"), 0u);
    EXPECT_STREQ(BoxInputNames()[7], "Synchronisation");
    EXPECT_EQ(SecondIoFileTexts().size(), 27u);
    EXPECT_STREQ(SecondIoFileTexts()[14], "EingangUnbenutzt");
}

TEST(IoFunctions, PositionsAndCodesOfAnOfferedMask) {
    struct Case {
        uint32_t mask;
        int position, code;
    };
    // 0x7FE7: codes 0, 1, 2, 5..14.
    for (const Case& c : {Case{0x7FE7, 0, 0}, Case{0x7FE7, 2, 2}, Case{0x7FE7, 3, 5},
                          Case{0x7FE7, 12, 14}, Case{0x1BDF, 4, 4}, Case{0x1BDF, 5, 6}}) {
        EXPECT_EQ(PositionToCode(c.mask, c.position), c.code) << c.mask << " " << c.position;
        EXPECT_EQ(CodeToPosition(c.mask, c.code), c.position) << c.mask << " " << c.code;
    }
    // A code the mask does not offer: the bits below it, negated.
    EXPECT_EQ(CodeToPosition(0x7FE7, 4), -3);
    EXPECT_EQ(CodeToPosition(0x7FE7, 15), -13);
    // Past the last offered function: a code no list names.
    EXPECT_EQ(PositionToCode(0x7FE7, 13), 32);
    EXPECT_EQ(OfferedNames(0x7FE7).size(), 13u);
    EXPECT_EQ(OfferedNames(0x1BDF).size(), 11u);
    EXPECT_EQ(OfferedNames(0x10001), (std::vector<std::string>{"Unbenutzt", "?"}));
}

TEST(IoFunctions, OutputMasksBothWays) {
    for (int code = 0; code < kBoxOutputCodes; ++code)
        EXPECT_EQ(OutputMaskToCode(OutputCodeToMask(code)), code) << code;
    EXPECT_EQ(OutputCodeToMask(5), 0x0040);
    EXPECT_EQ(OutputCodeToMask(13), 0x8000);
    EXPECT_EQ(OutputCodeToMask(14), 0);
    EXPECT_EQ(OutputMaskToCode(0x0030), 0); // bits no code produces
    EXPECT_EQ(OutputMaskToCode(0x0A00), 7); // the lowest code that shares a bit
}

TEST(ModulDef, LabelsEqualityAndRCount) {
    CModulDef def;
    def.m_nAdresse = 5;
    EXPECT_EQ(def.Label(), " @5"); // a new definition's single blank
    def.m_strName.clear();
    EXPECT_EQ(def.Label(), "");
    def.m_nNummer = 48505;
    EXPECT_EQ(def.Label(), "48505@5");
    def.m_strName = "SV505";
    EXPECT_EQ(def.Label(), "SV505@5");

    CModulDef other;
    other.m_nE = 1;
    def.m_nE = 1;
    EXPECT_EQ(def, other); // name, number and address do not count
    def.m_nA = 2;
    def.SetR(8);
    EXPECT_EQ(def.Total(), 8);
    EXPECT_EQ(def.m_nE + def.m_nEA + def.m_nA, 0);

    auto t = ParseModulType(ModulCatalogue()[5]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->strName, "SV556T");
    EXPECT_EQ(t->nNummer, 49556);
    EXPECT_EQ(t->nR, 8);
}

TEST(ModulDef, ReferenceNamesOverTwoModules) {
    CModulDef m1, m2;
    m1.m_nE = 2, m1.m_nEA = 1, m1.m_nA = 1; // bytes 1..4: E0 E1 E/A0 A0
    m2.m_nE = 4;                            // bytes 5..8: E0..E3
    EXPECT_EQ(ByteRefName(&m1, &m2, 3), "E/A0");
    EXPECT_EQ(ByteRefName(&m1, &m2, 6), "E1");
    EXPECT_EQ(ByteRefName(&m1, &m2, -7), "7");
    EXPECT_EQ(ByteRefName(&m1, &m2, 9), "");
    EXPECT_EQ(WordRefName(&m1, &m2, 1), "E0,E1");
    EXPECT_EQ(WordRefName(&m1, &m2, 2), ""); // a word never spans two groups
    EXPECT_EQ(DWordRefName(&m1, &m2, 5), "E0...E3");
}

TEST(ModulByte, PickerTreesNumberThroughSkippedGroups) {
    CModulDef m1, m2;
    m1.m_strName = "SV515";
    m1.m_nAdresse = 3;
    m1.m_nE = 1, m1.m_nEA = 1, m1.m_nA = 1, m1.m_nR = 8;
    m2.m_strName = "SV510";
    m2.m_nE = 2;

    auto bytes = BuildModulTree(EModulPick::Byte, &m1, &m2);
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[0].strText, "Default");
    EXPECT_EQ(bytes[0].children.size(), 100u);
    EXPECT_EQ(bytes[0].children[99].nRef, -100);
    EXPECT_EQ(bytes[1].strText, "SV515@3");
    // One-byte groups show their byte directly; R gets a group node.
    EXPECT_EQ(bytes[1].children[0].strText, "E0");
    EXPECT_EQ(bytes[1].children[3].strText, "R");
    EXPECT_EQ(bytes[1].children[3].children[7].nRef, 11);

    // Words: the three one-byte groups give no item but take their place in the numbering.
    auto words = BuildModulTree(EModulPick::Word, &m1, &m2);
    ASSERT_EQ(words[1].children.size(), 1u);
    EXPECT_EQ(words[1].children[0].strText, "R");
    EXPECT_EQ(words[1].children[0].children.size(), 7u);
    EXPECT_EQ(words[1].children[0].children[0].nRef, 4);
    EXPECT_EQ(words[1].children[0].children[0].strText, "R0,R1");
    // Module 2's E0,E1 directly (a group of two bytes), at byte 12.
    EXPECT_EQ(words[2].children[0].strText, "E0,E1");
    EXPECT_EQ(words[2].children[0].nRef, 12);

    auto bits = BuildModulTree(EModulPick::Bit, &m1, nullptr);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].strText, "inaktiv");
    EXPECT_EQ(bits[1].children[1].strText, "E/A0");
    EXPECT_EQ(bits[1].children[1].children[7].strText, "E/A0.7");
    EXPECT_EQ(bits[1].children[1].children[7].nRef, 8 * 1 + 7 + 1);

    int ref = -1;
    EXPECT_FALSE(PickableRef(bytes[1].children[3], ref)); // a group is not picked
    EXPECT_TRUE(PickableRef(bytes[1].children[3].children[0], ref));
    EXPECT_EQ(ref, 4);
    EXPECT_EQ(FindModulRef(words, 12), (std::vector<int>{2, 0}));
}

} // namespace
