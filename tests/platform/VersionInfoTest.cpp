/*
 * Tests how a four-part version text becomes one packed number, and how CVersionInfo fills its
 * fields through a key lookup. The lookup is either a callback passed in or, with no argument, the
 * program's own block. Each part becomes one byte, with the first part in the highest byte.
 */
#include "platform/VersionInfo.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(VersionInfo, FileVersionParsing) {
    struct Case {
        const char* text;
        char sep;
        bool ok;
        uint32_t packed;
    } cases[] = {
        {"3, 0, 0, 0", ',', true, 0x03000000},
        {"2,2,0,0", ',', true, 0x02020000},
        {"2, 1, 9, 9", ',', true, 0x02010909},
        {"1, 2, 3", ',', false, 0},
        {"", ',', false, 0},
        {"3. 0. 0. 0", '.', true, 0x03000000},
        {"Unbekannt", '.', false, 0},
        {"2.2.0.0", ',', false, 0},
    };
    // For example, "2, 1, 9, 9" with ',' packs to 0x02010909. A text with three parts, an empty
    // text, or a text using the other separator fails.
    for (const Case& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(svx::ParseFileVersion(c.text, v, c.sep), c.ok) << c.text;
        // v is checked only when parsing succeeds; failed cases make no claim about v.
        if (c.ok) EXPECT_EQ(v, c.packed) << c.text;
    }
}

TEST(VersionInfo, KeysAreExactAmpersandsDoubledMissingKeysEmpty) {
    std::map<std::string, std::string> block = {{"FileVersion", "2, 5, 1, 7"},
                                                {"CompanyName", "A & B"},
                                                {"comments", "falsche Schreibung"}};
    // The lookup returns an empty string for absent keys. Keys match exactly, so the lower-case
    // "comments" entry never reaches m_strComments.
    CVersionInfo info([&](const char* key) {
        auto it = block.find(key);
        return it == block.end() ? std::string() : it->second;
    });
    EXPECT_EQ(info.m_dwVersion, 0x02050107u);
    EXPECT_EQ(info.m_strCompanyName, "A && B");
    EXPECT_EQ(info.m_strComments, "");
    EXPECT_EQ(info.m_strInternalName, "");

    // "3, 0" has only two parts, so m_dwVersion stays 0 while the raw text is still kept.
    CVersionInfo bad(
        [](const char* key) { return std::string(key) == "FileVersion" ? "3, 0" : ""; });
    EXPECT_EQ(bad.m_dwVersion, 0u);
    EXPECT_EQ(bad.m_strFileVersion, "3, 0");
}

// The program's own block: the configuration files it writes must pass its own check.
TEST(VersionInfo, ProgramBlockIsAtLeastTheOldestFileFormat) {
    CVersionInfo info;
    EXPECT_GE(info.m_dwVersion, svx::PackVersion(2, 2, 0, 0));
    EXPECT_FALSE(info.m_strOriginalFilename.empty());
    // Key lookup in the program's block is case-exact, so "fileversion" finds nothing.
    EXPECT_EQ(svx::VersionBlockValue("fileversion"), "");
}

} // namespace
