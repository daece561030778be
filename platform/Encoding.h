// Drive records, *.mkd, *.mtr and the settings file are Windows-1252; inside the program
// every string is UTF-8. These convert at that boundary only.
#pragma once

#include <string>
#include <string_view>

namespace svx {

std::string Cp1252ToUtf8(std::string_view cp1252);
// Characters that Windows-1252 cannot hold become '?', as the Windows conversion does.
std::string Utf8ToCp1252(std::string_view utf8);
// Profile files saved "as Unicode" are UTF-16LE; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view utf16le);
std::string Utf8ToUtf16Le(std::string_view utf8);

} // namespace svx
