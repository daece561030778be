// The system's text for an error number, shown together with the number.
#pragma once

#include <string>

namespace svx {

// "No such file or directory (2)".
std::string SysErrorText(int number);
// The text for the current errno.
std::string LastSysErrorText();

} // namespace svx
