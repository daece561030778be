// The system's text for an error number, shown together with the number.
#pragma once

#include <string>

namespace svx {

// "Datei oder Verzeichnis nicht gefunden (2)": German for the errors devices and files give,
// the system's text for the rest.
std::string SysErrorText(int number);
// The text for the current errno.
std::string LastSysErrorText();

} // namespace svx
