// Numbers of the download page's own messages in the string table (drivelink/StringTable.cpp):
// why a program file cannot be loaded.
#pragma once

namespace svx {

enum : unsigned {
    kIdHexOpen = 62050,     // the file cannot be opened: %1 file, %2 the system's reason
    kIdHexInvalid = 62051,  // %1 file, %2 the line and its fault
    kIdHexLine = 62052,     // "Zeile %d: "
    kIdHexNoStart = 62053,  // the faults of a line
    kIdHexBadDigit = 62054, //
    kIdHexChecksum = 62055, //
    kIdHexTrailing = 62056, //
    kIdHexPastEnd = 62057,  //
    kIdHexEmpty = 62058,    // %1 file without any program data
    kIdHexExtended = 62059, // a fault of a line
};

} // namespace svx
