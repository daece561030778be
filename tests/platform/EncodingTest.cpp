#include "platform/Encoding.h"

#include <gtest/gtest.h>

namespace {

// What a terminal gets of a text from outside: printable text as it is, every control
// character and every byte that is no UTF-8 as a visible escape.
TEST(Encoding, PrintableTextEscapesWhatATerminalWouldObey) {
    struct {
        std::string text;
        std::string shown;
        bool keepLineFeeds = false;
    } const cases[] = {
        {"Gerätekennung: Ω-Achse €", "Gerätekennung: Ω-Achse €"},
        {"\x1B]0;Titel\x07\x1B[2J", "\\x1B]0;Titel\\x07\\x1B[2J"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"a\nb\r", "a\nb\\r", true},
        {"\x7F|\xC2\x9B"
         "31m|\x9B"
         "31m",
         "\\x7F|\\x9B31m|\\x9B31m"}, // DEL, C1 CSI, a stray byte
        {"\xC0\x9B", "\\x1B"},       // ESC written long
        {std::string("a\0b", 3), "a\\x00b"},
        {"Pfad \\x1B schon gezeigt", "Pfad \\x1B schon gezeigt"}, // shown twice: no change
        {"\xE2\x80\xAE"
         "abc",
         "\\u202Eabc"}, // turns the text around
    };
    for (const auto& c : cases)
        EXPECT_EQ(svx::PrintableText(c.text, c.keepLineFeeds), c.shown) << c.text;
}

} // namespace
