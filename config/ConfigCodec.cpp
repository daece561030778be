// The field codecs of the configuration store, one pair per codec kind, dispatched by table.
#include "config/Config.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using ReadFn = bool (*)(const SConfigField&, std::string_view, uint32_t&);
using WriteFn = std::string (*)(const SConfigField&, const SConfigSlot&, std::time_t);

// "%u" / "%d": blanks, a sign, digits; the value wraps to 32 bits like the C scan does.
bool ScanInteger(const SConfigField&, std::string_view text, uint32_t& value) {
    std::string s(text);
    const char* p = s.c_str();
    while (std::isspace(uint8_t(*p)))
        ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (!std::isdigit(uint8_t(*digits))) return false;
    value = uint32_t(std::strtoll(p, nullptr, 10));
    return true;
}

// "0x%04x": the literal 0x, then up to four hex digits.
bool ScanHex(const SConfigField&, std::string_view text, uint32_t& value) {
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x') return false;
    size_t i = 2;
    while (i < text.size() && std::isspace(uint8_t(text[i])))
        ++i;
    uint32_t v = 0;
    size_t n = 0;
    for (; n < 4 && i + n < text.size() && std::isxdigit(uint8_t(text[i + n])); ++n) {
        char c = char(std::tolower(uint8_t(text[i + n])));
        v = v * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (n == 0) return false;
    value = v;
    return true;
}

// "%f" into a float, times the scale in float, truncated towards zero.
bool ScanFixed(const SConfigField& f, std::string_view text, uint32_t& value) {
    std::string s(text);
    char* end = nullptr;
    float x = std::strtof(s.c_str(), &end);
    if (end == s.c_str()) return false;
    float scaled = x * float(f.nScale ? f.nScale : 1);
    if (!std::isfinite(scaled) || scaled <= -2147483649.0f || scaled >= 4294967296.0f) return false;
    value = uint32_t(int64_t(scaled));
    return true;
}

bool ScanChoice(const SConfigField& f, std::string_view text, uint32_t& value) {
    for (size_t i = 0; i < f.names.size(); ++i)
        if (text == f.names[i]) return value = uint32_t(i), true;
    return false;
}

bool ScanFlags(const SConfigField& f, std::string_view text, uint32_t& value) {
    value = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string_view part = text.substr(
            pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        for (size_t k = 1; k < f.names.size() && k <= 32; ++k)
            if (!part.empty() && part == f.names[k]) value |= 1u << (k - 1);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return true;
}

std::string Printf(const char* fmt, auto... args) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
}

std::string PutRaw(const SConfigField&, const SConfigSlot& s, std::time_t) {
    return s.strText;
}
std::string PutUnsigned(const SConfigField&, const SConfigSlot& s, std::time_t) {
    return Printf("%u", unsigned(s.dwValue));
}
std::string PutSigned(const SConfigField&, const SConfigSlot& s, std::time_t) {
    return Printf("%d", int(int32_t(s.dwValue)));
}
std::string PutHex(const SConfigField&, const SConfigSlot& s, std::time_t) {
    return Printf("0x%04x", unsigned(s.dwValue & 0xFFFF));
}
std::string PutFixed2(const SConfigField& f, const SConfigSlot& s, std::time_t) {
    return Printf("%1.2f", double(s.dwValue) / double(f.nScale ? f.nScale : 1));
}
std::string PutFixed3(const SConfigField& f, const SConfigSlot& s, std::time_t) {
    return Printf("%1.3f", double(s.dwValue) / double(f.nScale ? f.nScale : 1));
}
// A value outside the list is never written; the field's default stands in for it.
std::string PutChoice(const SConfigField& f, const SConfigSlot& s, std::time_t) {
    if (s.dwValue < f.names.size()) return f.names[s.dwValue];
    return f.pszDefault ? f.pszDefault : "";
}
std::string PutFlags(const SConfigField& f, const SConfigSlot& s, std::time_t) {
    std::string out;
    for (size_t k = 0; k < 32 && k + 1 < f.names.size(); ++k) {
        if (!(s.dwValue & (1u << k))) continue;
        if (!out.empty()) out += ',';
        out += f.names[k + 1];
    }
    return out;
}
std::string PutText(const SConfigField&, const SConfigSlot& s, std::time_t) {
    return s.strText.empty() ? std::string(" ") : s.strText;
}
std::string PutDate(const SConfigField&, const SConfigSlot&, std::time_t now) {
    std::tm t{};
    localtime_r(&now, &t);
    return Printf("%2d.%02d.%04d %2d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
}

struct SCodec {
    ReadFn read; // nullptr: the slot keeps its text
    WriteFn write;
};

// Indexed by EConfigCodec.
constexpr SCodec kCodecs[] = {
    {nullptr, PutRaw},          // None
    {ScanInteger, PutUnsigned}, // Unsigned
    {ScanInteger, PutSigned},   // Signed
    {ScanHex, PutHex},          // Hex
    {ScanFixed, PutFixed2},     // Fixed2
    {ScanFixed, PutFixed3},     // Fixed3
    {ScanChoice, PutChoice},    // Choice
    {ScanFlags, PutFlags},      // FlagSet
    {nullptr, PutText},         // Text
    {nullptr, PutDate},         // SaveDate
};
static_assert(std::size(kCodecs) == size_t(EConfigCodec::SaveDate) + 1);

const SCodec& CodecOf(const SConfigField& f) {
    size_t i = size_t(f.codec);
    return kCodecs[i < std::size(kCodecs) ? i : 0];
}

} // namespace

std::string CConfig::Encode(const SConfigField& field, const SConfigSlot& slot, std::time_t now) {
    return CodecOf(field).write(field, slot, now);
}

// A text that is not a value of its field (a word in a number field, a name not in the list)
// takes the field's default; a default that is no value either gives 0.
void CConfig::Decode(const SConfigField& field, SConfigSlot& slot) {
    ReadFn read = CodecOf(field).read;
    if (!read) return;
    uint32_t value = 0;
    if (!read(field, slot.strText, value) &&
        !read(field, field.pszDefault ? field.pszDefault : "", value))
        value = 0;
    slot.dwValue = value;
}
