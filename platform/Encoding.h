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

// Text from outside (a file, a drive, a file name) on its way to a terminal or a log line:
// nothing in it may move the cursor, retitle the window, clear the screen or turn the text
// around. CR, LF and tab become \r, \n and \t, any other control
// character (C0, DEL, C1) \xNN, a byte that is no UTF-8 \xNN of that byte, and the characters
// that reorder or break lines (U+2028, U+2029, U+202A..U+202E, U+2066..U+2069) \uNNNN. With
// keepLineFeeds a line feed stays one (for messages of our own that span lines). A text made
// printable stays as it is when made printable again.
std::string PrintableText(std::string_view utf8, bool keepLineFeeds = false);
// The same for raw bytes (wire lines): everything outside printable ASCII becomes \xNN.
std::string PrintableBytes(std::string_view bytes);

} // namespace svx
