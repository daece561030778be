#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace svxtest;

namespace {

constexpr const char* kBaud[] = {"9k6", "19k2", "93k75", "187k5", "500k", "1M5"};
constexpr const char* kFlags[] = {"-", "Eins", "Zwei", "Drei"};

constexpr SConfigField kU{"U", EConfigCodec::Unsigned, "7"};
constexpr SConfigField kUnoDefault{"U", EConfigCodec::Unsigned, "kein"};
constexpr SConfigField kS{"S", EConfigCodec::Signed, "-3"};
constexpr SConfigField kH{"H", EConfigCodec::Hex, "0x0010"};
constexpr SConfigField kF2{"Kp", EConfigCodec::Fixed2, "15.00", 128};
constexpr SConfigField kF3{"Kp", EConfigCodec::Fixed3, "0.200", 16384};
constexpr SConfigField kF3r{"Kp", EConfigCodec::Fixed3, "3.000", 128};
constexpr SConfigField kJa{"J", EConfigCodec::Choice, "Nein", 0, kConfigNeinJa};
constexpr SConfigField kBd{"Baudrate", EConfigCodec::Choice, "500k", 0, kBaud};
constexpr SConfigField kFl{"F", EConfigCodec::FlagSet, "", 0, kFlags};
constexpr SConfigField kT{"T", EConfigCodec::Text, "?"};
constexpr SConfigField kRaw{"R", EConfigCodec::None, ""};

// Text <-> value of every codec. A case with a null text only reads, with null written only
// writes; both set: reads text as value and writes value as text.
struct SCase {
    const SConfigField* field;
    const char* read;
    uint32_t value;
    const char* written;
};

const SCase kCases[] = {
    {&kU, "4294967295", 0xFFFFFFFF, "4294967295"},
    {&kU, "12", 12, "12"},
    {&kU, " 12abc", 12, nullptr},
    {&kU, "abc", 7, nullptr},        // not a number: the default
    {&kU, "", 7, nullptr},           // an empty value as well
    {&kUnoDefault, "x", 0, nullptr}, // and 0 when the default is no number either
    {&kS, "-5", 0xFFFFFFFB, "-5"},
    {&kS, "?", uint32_t(-3), nullptr},
    {&kH, "0x1a2b", 0x1A2B, "0x1a2b"},
    {&kH, "0x12345", 0x1234, nullptr}, // four digits at most
    {&kH, nullptr, 0x12345, "0x2345"}, // low 16 bits
    {&kH, "1234", 0x10, nullptr},      // without "0x" it is no hex value
    {&kF3, "0.200", 3276, "0.200"},    // 0.2 * 16384 = 3276.8, truncated
    {&kF3, nullptr, 3277, "0.200"},
    {&kF2, "15.00", 1920, "15.00"},
    {&kF2, "-1.5", uint32_t(-192), nullptr},
    {&kF3r, "3.000", 384, "3.000"},
    {&kJa, "Ja", 1, "Ja"},
    {&kJa, "Nein", 0, "Nein"},
    {&kJa, "ja", 0, nullptr}, // names are case-sensitive
    {&kBd, "1M5", 5, "1M5"},
    {&kBd, "1M2", 4, nullptr},   // unknown rate: the default rate
    {&kBd, nullptr, 17, "500k"}, // a value outside the list writes the default
    {&kFl, "Eins,Drei", 5, "Eins,Drei"},
    {&kFl, "Drei,,Unbekannt,Eins,-", 5, nullptr},
    {&kFl, "", 0, ""},
    {&kFl, nullptr, 0xFFFFFFFF, "Eins,Zwei,Drei"},
    {&kT, nullptr, 0, " "}, // an absent text is one blank
};

TEST(ConfigCodec, TextAndValueOfEveryCodec) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(std::string(c.field->pszKey) + " " + (c.read ? c.read : "") + " / " +
                     std::to_string(c.value));
        if (c.read) {
            SConfigSlot slot;
            slot.strText = c.read;
            CConfig::Decode(*c.field, slot);
            EXPECT_EQ(slot.dwValue, c.value);
        }
        if (c.written) {
            SConfigSlot slot;
            slot.dwValue = c.value;
            EXPECT_EQ(CConfig::Encode(*c.field, slot, 0), c.written);
        }
    }
}

TEST(ConfigCodec, TextCodecsKeepTheirText) {
    for (const SConfigField* f : {&kT, &kRaw}) {
        SConfigSlot slot;
        slot.strText = "a,b";
        CConfig::Decode(*f, slot);
        EXPECT_EQ(slot.strText, "a,b");
        EXPECT_EQ(CConfig::Encode(*f, slot, 0), "a,b");
    }
}

TEST(ConfigCodec, SaveDateIsTheLocalTimeOfTheSave) {
    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    constexpr SConfigField kDate{"Speicherdatum", EConfigCodec::SaveDate, "?"};
    SConfigSlot slot;
    slot.dwValue = 12345;
    slot.strText = "vom Anwender";
    EXPECT_EQ(CConfig::Encode(kDate, slot, 1704164645), " 2.01.2024  3:04:05");
    EXPECT_EQ(CConfig::Encode(kDate, slot, 1700000000), "14.11.2023 22:13:20");
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
