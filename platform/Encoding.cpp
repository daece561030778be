/*
 * Converts text between Windows-1252, UTF-8 and UTF-16LE, and escapes text bound for a terminal or
 * log. All UTF-8 input is decoded by NextCodePoint, which turns a byte that starts no valid
 * sequence into U+FFFD and moves on by that one byte, so decoding never stops early. Windows-1252
 * differs from Latin-1 only at 0x80..0x9F, the range kHigh maps in both directions. Both printable
 * functions escape controls through EscapeControl, so they render them alike.
 */
#include "platform/Encoding.h"

#include <cstdint>
#include <cstdio>

namespace svx {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned positions, which map to the
// C1 control of the same number like Windows does.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The code point's range picks one to four bytes; e.g. U+20AC is below 0x10000 and gives E2 82 AC.
void PutUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; an invalid byte yields U+FFFD and advances by one.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    auto b0 = uint8_t(s[i]);
    // The length comes from the lead byte's high bits: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3,
    // 11110xxx 4; a continuation byte or 0xF8..0xFF gives 0, and so does a sequence cut off by the
    // end of the text.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The lead byte keeps only its payload bits and each continuation byte adds six more; e.g. C3
    // 84 gives (0x03 << 6) | 0x04 = 0xC4.
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        auto b = uint8_t(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded anew
            // on the next call.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += size_t(len);
    return cp;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8);
    for (char c : cp1252) {
        auto b = uint8_t(c);
        // Assigned bytes of 0x80..0x9F take their code point from kHigh; every other byte, the
        // five unassigned ones included, is the code point of the same number, e.g. 0xE4 gives
        // U+00E4.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            PutUtf8(out, kHigh[b - 0x80]);
        else
            PutUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        // ASCII and U+00A0..U+00FF have the same value in Windows-1252 and need no lookup.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(char(cp));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            // The reverse of kHigh: a mapped code point such as U+20AC gets its byte 0x80 back,
            // and a C1 control of one of the five unassigned positions gets its own byte; anything
            // else stays '?'.
            if ((kHigh[k] != 0 && kHigh[k] == cp) || (kHigh[k] == 0 && cp == uint32_t(0x80 + k))) {
                mapped = char(0x80 + k);
                break;
            }
        }
        if (cp >= 0x80 && cp <= 0x9F && mapped == '?') mapped = '?';
        out.push_back(mapped);
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
    std::string out;
    out.reserve(utf16le.size() / 2);
    auto unit = [&](size_t i) {
        return uint32_t(uint8_t(utf16le[i])) | uint32_t(uint8_t(utf16le[i + 1])) << 8;
    };
    // A trailing odd byte forms no unit and is skipped.
    for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
        uint32_t cp = unit(i);
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < utf16le.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PutUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
        PutUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](uint32_t unit) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        // Code points above U+FFFF are split into a surrogate pair, the inverse of the join in
        // Utf16LeToUtf8.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            // A surrogate code point, or one above U+10FFFF, cannot be one unit and is written as
            // U+FFFD.
            put(cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
        }
    }
    return out;
}

namespace {

void PutEscape(std::string& out, const char* format, uint32_t value) {
    char esc[12];
    std::snprintf(esc, sizeof esc, format, unsigned(value));
    out += esc;
}

// A control character as its escape; false when c stands for itself. A backslash stays one,
// so that escaping a text twice (a drive's text in one of our messages) changes nothing more.
bool EscapeControl(std::string& out, uint32_t c) {
    switch (c) {
    case '\r':
        out += "\\r";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\t':
        out += "\\t";
        return true;
    default:
        break;
    }
    // Printable means at least 0x20, not DEL and outside C1 0x80..0x9F; every other control is
    // written as two hex digits, e.g. ESC 0x1B gives \x1B.
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) return false;
    PutEscape(out, "\\x%02X", c);
    return true;
}

// Characters that turn the text around or break its line without being controls.
bool Reorders(uint32_t cp) {
    return cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

std::string PrintableText(std::string_view utf8, bool keepLineFeeds) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const uint32_t cp = NextCodePoint(utf8, i);
        // A byte that starts no sequence decodes to U+FFFD one byte long: shown as that byte.
        if (cp == 0xFFFD && i - start == 1) {
            PutEscape(out, "\\x%02X", uint8_t(utf8[start]));
        } else if (cp == '\n' && keepLineFeeds) {
            out += '\n';
        } else if (!EscapeControl(out, cp)) {
            // Bidirectional marks and the line and paragraph separators pass EscapeControl as
            // printable, so they are caught here; everything else is copied as its original bytes.
            if (Reorders(cp))
                PutEscape(out, "\\u%04X", cp);
            else
                out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

std::string PrintableBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = uint8_t(ch);
        // Raw bytes are not decoded as UTF-8, so every byte from 0x80 on is escaped.
        if (c >= 0x80)
            PutEscape(out, "\\x%02X", c);
        else if (!EscapeControl(out, c))
            out.push_back(ch);
    }
    return out;
}

} // namespace svx
