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

// Text from outside (a file, a drive, a file name) made safe for a terminal or a log: control
// characters (C0, DEL, C1) and bytes that are no UTF-8 are written as escapes (\r, \n, \t,
// \xNN), so nothing in the text can move the cursor, retitle the window or clear the screen.
// With keepLineFeeds a line feed stays one (for messages of our own that span lines).
std::string PrintableText(std::string_view utf8, bool keepLineFeeds = false);

} // namespace svx
