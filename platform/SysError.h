// The system's text for an error number, shown together with the number.
#pragma once

#include <string>

namespace svx {

// Errors of our own that the system has no number for; never shown with a number.
enum : int {
    // A FIFO, a terminal, a socket or a device where a file is expected: reading it could
    // wait for ever.
    kErrNotRegularFile = -1001,
};

// "Datei oder Verzeichnis nicht gefunden (2)": German for the errors devices and files give,
// the system's text for the rest.
std::string SysErrorText(int number);
// The text for the current errno.
std::string LastSysErrorText();

} // namespace svx
