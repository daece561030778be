/*
 * Parses field text into integers and finite floats and builds the refusal messages. Both parsers
 * trim blanks, drop one leading plus and require from_chars to consume all the rest. TakeInteger
 * and TakeNumber add the lo..hi check. On a refusal they tell an out-of-range number from a
 * non-number, so the range message or the not-a-number message is chosen. Range texts fill %1 and
 * %2 of a string loaded from the table.
 */
#include "drivelink/InputCheck.h"

#include "drivelink/StringTable.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace svx {

namespace {

std::string_view Trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return t;
}

template <typename T> bool ParseWhole(std::string_view text, T& value) {
    text = Trim(text);
    // A lone "+" keeps its plus and fails. So does "+-5", which keeps its plus because the second
    // character is a minus; from_chars accepts a leading minus but never a plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return false;
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

std::string Fill(unsigned id, const std::string& lo, const std::string& hi) {
    std::string out = LoadString(id);
    out.replace(out.find("%1"), 2, lo);
    out.replace(out.find("%2"), 2, hi);
    return out;
}

} // namespace

std::string IntegerRangeText(int64_t lo, int64_t hi) {
    return Fill(kIdRangeInteger, std::to_string(lo), std::to_string(hi));
}

std::string NumberText(float value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

std::string NumberRangeText(float lo, float hi) {
    return Fill(kIdRangeNumber, NumberText(lo), NumberText(hi));
}

bool ParseInteger(std::string_view text, int64_t& value) {
    return ParseWhole(text, value);
}

bool ParseNumber(std::string_view text, float& value) {
    float v = 0;
    if (!ParseWhole(text, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool TakeInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& value,
                 std::string& refusal) {
    int64_t v = 0;
    if (ParseInteger(text, v) && v >= lo && v <= hi) {
        value = v;
        return true;
    }
    // Digits too many for any field are still a whole number, just out of range.
    std::string_view t = Trim(text);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    // Example: "99999999999999999999" overflows int64, so ParseInteger fails, yet it is all digits
    // after the sign and gets the range message instead of the not-an-integer one.
    const bool whole = !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    refusal = whole ? IntegerRangeText(lo, hi) : LoadString(kIdNotInteger);
    return false;
}

bool TakeNumber(std::string_view text, float lo, float hi, float& value, std::string& refusal) {
    float v = 0;
    if (!ParseNumber(text, v)) {
        // A number too large for a float is out of range, anything else is not a number.
        double d = 0;
        // Example: "1e39" overflows a float, so the float parse fails, but it parses as a double
        // and gets the range message. "abc" fails both parses and gets the not-a-number message.
        const bool number = ParseWhole(text, d) || ParseWhole(text, v);
        refusal = number ? NumberRangeText(lo, hi) : LoadString(kIdNotNumber);
        return false;
    }
    if (v < lo || v > hi) {
        refusal = NumberRangeText(lo, hi);
        return false;
    }
    value = v;
    return true;
}

} // namespace svx
