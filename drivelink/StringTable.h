// The program's German texts, keyed by their string numbers. UTF-8 inside the program.
#pragma once

#include <string>

namespace svx {

// Numbers of the dialog framework's own texts (range and number messages of input fields).
enum : unsigned {
    kIdRangeInteger = 60000,
    kIdRangeNumber = 60001,
    kIdNotInteger = 60002,
    kIdNotNumber = 60003,
};

// Texts of the program's own that the system has no number for.
enum : unsigned {
    kIdBatchStopped = 61000, // a signal ended the batch job
};

// The text of string id, or an empty string when the table has none.
const char* LoadString(unsigned id);
// printf-style formatting of a string-table text with one integer argument.
std::string FormatString(unsigned id, long long n);

} // namespace svx
