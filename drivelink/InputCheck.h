// Typed input of the edit fields, checked the way the dialog framework checks it: the whole
// text must be the number (blanks around it allowed), within the field's range; a refusal
// comes with the framework's standard message. One parser for every page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace svx {

// "Geben Sie bitte eine ganze Zahl zwischen lo und hi ein."
std::string IntegerRangeText(int64_t lo, int64_t hi);
// "Geben Sie bitte eine Zahl zwischen lo und hi ein.", the bounds written out in full, in the
// shortest form that reads back as the same number (no exponent for ordinary magnitudes).
std::string NumberRangeText(float lo, float hi);
// The shortest text that reads back as `value` ("5242880", "0.5", "1e+30").
std::string NumberText(float value);

// Whole text to number, nothing else checked; false for an empty or partly numeric text.
bool ParseInteger(std::string_view text, int64_t& value);
bool ParseNumber(std::string_view text, float& value); // finite values only

// The field's input within lo..hi. On a refusal `value` is unchanged and `refusal` holds the
// message: the range message for a number outside, the number message for a text that is
// not a number at all.
bool TakeInteger(std::string_view text, int64_t lo, int64_t hi, int64_t& value,
                 std::string& refusal);
bool TakeNumber(std::string_view text, float lo, float hi, float& value, std::string& refusal);

} // namespace svx
