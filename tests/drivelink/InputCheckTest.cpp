/*
 * Checks svx::TakeInteger and svx::TakeNumber, which read a field's text against inclusive bounds.
 * Accepted text sets the value and leaves the refusal empty. Refused text leaves the value
 * unchanged and gets one of two messages: a format message when the text is not a number, or a
 * range message naming the bounds.
 */
#include "drivelink/InputCheck.h"

#include <gtest/gtest.h>

namespace {

// Surrounding blanks and a leading plus are accepted. A number too large even for int64 gets the
// range message, not the format one. Decimals, empty text, doubled signs, trailing letters and a
// hex prefix get the format message.
TEST(InputCheck, IntegerFields) {
    const struct {
        const char* text;
        bool taken;
        int64_t value;
        const char* refusal;
    } cases[] = {
        {" 42 ", true, 42, nullptr},
        {"+7", true, 7, nullptr},
        {"-3", true, -3, nullptr},
        {"-11", false, 0, "Geben Sie bitte eine ganze Zahl zwischen -10 und 100 ein."},
        {"101", false, 0, "Geben Sie bitte eine ganze Zahl zwischen -10 und 100 ein."},
        {"99999999999999999999", false, 0,
         "Geben Sie bitte eine ganze Zahl zwischen -10 und 100 ein."},
        {"1.5", false, 0, "Geben Sie bitte eine ganze Zahl ein."},
        {"", false, 0, "Geben Sie bitte eine ganze Zahl ein."},
        {"+-5", false, 0, "Geben Sie bitte eine ganze Zahl ein."},
        {"12x", false, 0, "Geben Sie bitte eine ganze Zahl ein."},
        {"0x10", false, 0, "Geben Sie bitte eine ganze Zahl ein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The -99 sentinel shows whether a refusal really left the value untouched.
        int64_t value = -99;
        std::string refusal;
        EXPECT_EQ(svx::TakeInteger(c.text, -10, 100, value, refusal), c.taken);
        EXPECT_EQ(value, c.taken ? c.value : -99);
        EXPECT_EQ(refusal, c.refusal ? c.refusal : "");
    }
}

// Bounds are printed in full rather than in exponent form, for example 5242880. "1e99" and "inf"
// read as numbers, so they get the range message.
TEST(InputCheck, NumberFieldsShowTheirBoundsInFull) {
    const struct {
        const char* text;
        float lo, hi;
        bool taken;
        const char* refusal;
    } cases[] = {
        {" 2.5 ", -10, 10, true, nullptr},
        {"1e7", -5242880.f, 5242880.f, false,
         "Geben Sie bitte eine Zahl zwischen -5242880 und 5242880 ein."},
        {"11", -0.5f, 10.25f, false, "Geben Sie bitte eine Zahl zwischen -0.5 und 10.25 ein."},
        {"1e99", 0, 1, false, "Geben Sie bitte eine Zahl zwischen 0 und 1 ein."},
        {"inf", 0, 1, false, "Geben Sie bitte eine Zahl zwischen 0 und 1 ein."},
        {"12mm", 0, 100, false, "Geben Sie bitte eine Zahl ein."},
        {"", 0, 100, false, "Geben Sie bitte eine Zahl ein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float value = -99;
        std::string refusal;
        EXPECT_EQ(svx::TakeNumber(c.text, c.lo, c.hi, value, refusal), c.taken);
        EXPECT_EQ(refusal, c.refusal ? c.refusal : "");
        // An accepted value is not compared here; only its being untouched on refusal is checked.
        if (!c.taken) {
            EXPECT_EQ(value, -99);
        }
    }
}

} // namespace
