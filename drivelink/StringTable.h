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

// Texts of the comparison of a file with the drive and of the wire log window.
enum : unsigned {
    kIdCompareCaption = 61000,
    kIdCompareSection = 61001,
    kIdCompareKey = 61002,
    kIdCompareFile = 61003,
    kIdCompareDrive = 61004,
    kIdCompareOnlyDifferences = 61005,
    kIdCompareLoad = 61006,
    kIdClose = 61007,
    kIdCompareEqual = 61008,
    kIdCompareDifferences = 61009,
    kIdCompareOneDifference = 61010,
    kIdCompareMissing = 61011,
    kIdCompareUnreadable = 61012,
    kIdCompareDriveUnread = 61013,
    kIdCompareLevel = 61014,
    kIdWireCaption = 61020,
    kIdWireTime = 61021,
    kIdWireDirection = 61022,
    kIdWireCode = 61023,
    kIdWireRecord = 61024,
    kIdWirePause = 61025,
    kIdWireResume = 61026,
    kIdWireClear = 61027,
    kIdWireCopy = 61028,
    kIdWireSave = 61029,
    kIdWireNoReply = 61030,
    kIdWireFilter = 61031,
    kIdWireNotSaved = 61032,
    kIdWireEntries = 61033,
    kIdWireSaveCaption = 61034,
    kIdBatchStopped = 61100, // a signal ended the batch job
};

// The text of string id, or an empty string when the table has none.
const char* LoadString(unsigned id);
// printf-style formatting of a string-table text with one integer argument.
std::string FormatString(unsigned id, long long n);

} // namespace svx
