// One record through the store: key lines written from a value list and read back.
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

using namespace svxtest;

namespace {

// The value of a Choice field is the name's index in its list, for example Modulo as 2.
constexpr const char* kAchse[] = {"Rund", "Linear", "Modulo"};
// The saved file holds "µ" as the single byte 0xB5, as the first test expects.
constexpr const char* kEinheit[] = {"Umdrehung", "Winkel-Grad", "m", "mm", "µm"};
constexpr const char* kZeit[] = {"min", "sec"};
constexpr const char* kBezug[] = {"Resolverincrement", "Motorumdrehung", "Getriebeumdrehung"};
constexpr const char* kFlags[] = {"-", "Eins", "Zwei", "Drei"};

// A field with no key name appends its value to the previous key, separated by a comma, so seven
// fields make three keys.
constexpr SConfigField kSystemFields[] = {
    {"Achse", EConfigCodec::Choice, "Rund", 0, kAchse},
    {"Einheit", EConfigCodec::Choice, "Umdrehung", 0, kEinheit},
    {nullptr, EConfigCodec::Choice, "min", 0, kZeit},
    {"Umrechnung", EConfigCodec::Signed, "1"},
    {nullptr, EConfigCodec::Choice, "Resolverincrement", 0, kBezug},
    {nullptr, EConfigCodec::Signed, "1"},
    {nullptr, EConfigCodec::Choice, "Umdrehung", 0, kEinheit},
};
constexpr SConfigSection kSystem{"System", kSystemFields, 1, 1, 4, 0, 0};

constexpr SConfigField kVersionFields[] = {
    {"Speicherdatum", EConfigCodec::SaveDate, "?"},
    {"Gerätekennung", EConfigCodec::Text, "?"},
};
constexpr SConfigSection kVersion{"Version", kVersionFields, 2, 2, 0, 0, 0};

// A flag set followed by a number in one key, and a key of one number.
constexpr SConfigField kIoFields[] = {
    {"Ein", EConfigCodec::FlagSet, "", 0, kFlags},
    {nullptr, EConfigCodec::Unsigned, "9"},
    {"Zahl", EConfigCodec::Unsigned, "0"},
};
constexpr SConfigSection kIo{"IO", kIoFields, 3, 3, 4, 0, 0};

// Records told apart by their prefix; the first field has no key name, so the prefix alone
// is the key.
constexpr SConfigField kRecordFields[] = {
    {nullptr, EConfigCodec::Signed, "0"},
    {nullptr, EConfigCodec::Unsigned, "0"},
    {".Name", EConfigCodec::None, "leer"},
};
constexpr SConfigSection kRecords{"Fahrdaten", kRecordFields, 4, 4, 3, 0, 0};

constexpr SConfigField kLongFields[] = {
    {"Lang", EConfigCodec::Text, ""},
    {"Danach", EConfigCodec::Text, "Vorgabe"},
};
constexpr SConfigSection kLong{"Lang", kLongFields, 5, 5, 0, 0, 0};

// Fills slots from 1 upward in list order; the prefix tells records of one section apart.
CConfigValues Values(std::initializer_list<uint32_t> numbers, std::string prefix = {}) {
    CConfigValues v;
    v.SetPrefix(std::move(prefix));
    int slot = 1;
    for (uint32_t n : numbers)
        v.Set(slot++, n);
    return v;
}

class ConfigRecord : public ::testing::Test {
protected:
    void SetUp() override {
        m_config.SetHost(&m_host);
        // A fixed clock makes the SaveDate output predictable.
        m_config.SetClock([] { return std::time_t(1704164645); });
        m_page.m_tables = {&kSystem, &kVersion, &kIo, &kRecords, &kLong};
    }
    // Saves the page into a file that holds `before`, returns the file's bytes.
    std::string SaveOver(const std::string& before) {
        WriteBytes(m_path, before);
        EXPECT_TRUE(m_config.SaveAll(m_path, {&m_page}));
        return ReadBytes(m_path);
    }
    // Returns the section from its header through the CR LF before the next header, or to the end
    // of the bytes, and is empty if the section is absent. For "[A]\r\nx=1\r\n[B]", A gives
    // "[A]\r\nx=1\r\n".
    std::string Section(const std::string& bytes, const std::string& name) {
        size_t b = bytes.find("[" + name + "]\r\n");
        if (b == std::string::npos) return {};
        size_t e = bytes.find("\r\n[", b + 1);
        return bytes.substr(b, e == std::string::npos ? std::string::npos : e + 2 - b);
    }
    // Writes the bytes, loads them and returns the first record read for the table. The reference
    // stays valid only until the next clear of m_read; if nothing was read, a static empty record
    // is returned.
    const CConfigValues& LoadedOf(const std::string& bytes, const SConfigSection& table) {
        WriteBytes(m_path, bytes);
        m_page.m_read.clear();
        EXPECT_TRUE(m_config.LoadAll(m_path, {&m_page}));
        EXPECT_FALSE(m_page.m_read[&table].empty());
        static const CConfigValues none;
        return m_page.m_read[&table].empty() ? none : m_page.m_read[&table].front();
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("test.mkd");
    CFakeHost m_host;
    CConfig m_config;
    CScriptPage m_page;
};

TEST_F(ConfigRecord, SeveralValuesOfOneKeyAreCommaSeparated) {
    m_page.m_records[&kSystem] = {Values({0, 0, 0, 1, 0, 1, 0})};
    EXPECT_EQ(Section(SaveOver(""), "System"), "[System]\r\nAchse=Rund\r\nEinheit=Umdrehung,min\r\n"
                                               "Umrechnung=1,Resolverincrement,1,Umdrehung\r\n");
    // The value -7 goes to the Signed field; each slot is then read back and compared with what
    // was saved.
    m_page.m_records[&kSystem] = {Values({2, 4, 1, uint32_t(-7), 2, 3, 4})};
    std::string bytes = SaveOver("");
    EXPECT_EQ(Section(bytes, "System"), "[System]\r\nAchse=Modulo\r\nEinheit=\xB5m,sec\r\n"
                                        "Umrechnung=-7,Getriebeumdrehung,3,\xB5m\r\n");
    const CConfigValues& v = LoadedOf(bytes, kSystem);
    for (int slot = 1; slot <= 7; ++slot)
        EXPECT_EQ(v.Get(slot), m_page.m_records[&kSystem][0].Get(slot)) << slot;
}

TEST_F(ConfigRecord, MissingKeysAndValuesTakeTheDefaults) {
    // Only the first of Umrechnung's four values is given. The keys come in another order, which
    // does not matter.
    const CConfigValues& v =
        LoadedOf("[System]\r\nEinheit=mm\r\nUmrechnung=5\r\nAchse=Kreis\r\n", kSystem);
    EXPECT_EQ(v.Get(1), 0u); // unknown name: default "Rund"
    EXPECT_EQ(v.Get(2), 3u); // mm
    EXPECT_EQ(v.Get(3), 0u); // min
    EXPECT_EQ(v.GetSigned(4), 5);
    EXPECT_EQ(v.Get(5), 0u);
    EXPECT_EQ(v.GetSigned(6), 1);
    EXPECT_EQ(v.Get(7), 0u);
}

TEST_F(ConfigRecord, EmptyFlagSetIsLeftOutAndTheNextValueMovesUp) {
    // Flag value 0 writes nothing, so the next value moves up into Ein's place.
    m_page.m_records[&kIo] = {Values({0, 5, 8})};
    std::string bytes = SaveOver("");
    EXPECT_EQ(Section(bytes, "IO"), "[IO]\r\nEin=5\r\nZahl=8\r\n");
    const CConfigValues& v = LoadedOf(bytes, kIo);
    EXPECT_EQ(v.Get(1), 0u); // "5" is no flag name
    EXPECT_EQ(v.Get(2), 9u); // the 5 is gone: the default
    EXPECT_EQ(v.Get(3), 8u);

    // 6 sets the flags worth 2 and 4, which are Zwei and Drei; Eins is 1, as 5 reads as Eins,Drei.
    m_page.m_records[&kIo] = {Values({6, 5, 8})};
    bytes = SaveOver("");
    EXPECT_EQ(Section(bytes, "IO"), "[IO]\r\nEin=Zwei,Drei,5\r\nZahl=8\r\n");
}

TEST_F(ConfigRecord, SurplusTextGoesToTheLastField) {
    // The second field takes the rest of the key, "3,4", and its Unsigned decode stops at the
    // comma.
    const CConfigValues& v = LoadedOf("[IO]\r\nEin=Eins,3,4\r\nZahl=5,6\r\n", kIo);
    EXPECT_EQ(v.Get(1), 1u);
    EXPECT_EQ(v.Get(2), 3u); // "3,4"
    EXPECT_EQ(v.Get(3), 5u); // "5,6"
}

TEST_F(ConfigRecord, EmptyTextIsOneBlankAndTheDateIsAlwaysTheSaveTime) {
    CConfigValues rec;
    rec.SetText(1, "vom Anwender");
    m_page.m_records[&kVersion] = {rec};
    std::string bytes = SaveOver("");
    // The expected date is built with localtime, just as the saved date is, so the check holds in
    // any time zone.
    std::tm t{};
    std::time_t now = 1704164645;
    localtime_r(&now, &t);
    char date[96];
    std::snprintf(date, sizeof date, "%2d.%02d.%04d %2d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    EXPECT_EQ(Section(bytes, "Version"),
              std::string("[Version]\r\nSpeicherdatum=") + date + "\r\nGer\xE4tekennung= \r\n");
    const CConfigValues& v = LoadedOf(bytes, kVersion);
    // The one blank of an empty text reads back as an empty text.
    EXPECT_EQ(v.Text(2), "");
}

TEST_F(ConfigRecord, RecordsByPrefixUntilThePageHasNoMore) {
    CConfigValues a = Values({uint32_t(-1), 2}, "FD0");
    a.SetText(3, "Start");
    // With no text in slot 3, no FD1.Name line is written.
    CConfigValues b = Values({3, 4}, "FD1"); // no name: the raw field is left out
    m_page.m_records[&kRecords] = {a, b};
    std::string bytes = SaveOver("");
    EXPECT_EQ(Section(bytes, "Fahrdaten"),
              "[Fahrdaten]\r\nFD0=-1,2\r\nFD0.Name=Start\r\nFD1=3,4\r\n");

    // The page asks for three records; the third is missing from the file and gets the defaults.
    m_page.m_readCount[&kRecords] = 3; // a third record the file does not have
    m_page.m_records[&kRecords].push_back(Values({}, "FD2"));
    LoadedOf(bytes, kRecords);
    const auto& read = m_page.m_read[&kRecords];
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].GetSigned(1), -1);
    EXPECT_EQ(read[0].Text(3), "Start");
    EXPECT_EQ(read[1].Get(2), 4u);
    // FD1.Name is missing, so the None field takes its default.
    EXPECT_EQ(read[1].Text(3), "leer");
    EXPECT_EQ(read[2].Get(1), 0u);
}

TEST_F(ConfigRecord, OverlongRecordIsCutToTheReadBuffer) {
    const CConfigValues& v =
        LoadedOf("[Lang]\r\nLang=" + std::string(3000, 'x') + "\r\nDanach=abcdefgh\r\n", kLong);
    // The 3000 characters are cut to 1019 characters; Danach may be cut or missing, so only a
    // prefix of its text is required.
    EXPECT_EQ(v.Text(1), std::string(1019, 'x'));
    EXPECT_LE(v.Text(2).size(), kConfigReadBuffer - 1020);
    EXPECT_EQ(v.Text(2), std::string("abcdefgh").substr(0, v.Text(2).size()));
}

} // namespace
