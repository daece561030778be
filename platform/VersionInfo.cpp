/*
 * Looks up keys in a fixed table of version-block texts, parses the four-number file version into
 * its packed form, and fills CVersionInfo from that table or from any other lookup, doubling each
 * ampersand in every text.
 */
#include "platform/VersionInfo.h"

#include "VersionBlock.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace svx {
namespace {

struct SVersionKey {
    const char* key;
    const char* value;
};

constexpr SVersionKey kBlock[] = {
    {"FileVersion", SVX_VB_FILEVERSION},
    {"ProductVersion", SVX_VB_PRODUCTVERSION},
    {"InternalName", SVX_VB_INTERNALNAME},
    {"OriginalFilename", SVX_VB_ORIGINALFILENAME},
    {"LegalCopyright", SVX_VB_LEGALCOPYRIGHT},
    {"CompanyName", SVX_VB_COMPANYNAME},
    {"Comments", SVX_VB_COMMENTS},
};

// One "%u": blanks, an optional sign, digits; false when no digit follows.
bool ScanUnsigned(const char*& p, uint32_t& value) {
    while (std::isspace(uint8_t(*p)))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // A lone sign, or text with no digit, fails here before strtoll runs, so end always lands
    // after at least one digit.
    if (!std::isdigit(uint8_t(*p))) return false;
    char* end = nullptr;
    value = uint32_t(std::strtoll(start, &end, 10));
    p = end;
    return true;
}

} // namespace

std::string VersionBlockValue(const std::string& key) {
    for (const SVersionKey& k : kBlock)
        if (key == k.key) return k.value;
    return {};
}

// Blanks are skipped only after a separator, because the separator is checked at p directly: "1,
// 2, 3, 4" packs to 0x01020304, while "1 ,2,3,4" fails. Text after the fourth number is ignored.
bool ParseFileVersion(const std::string& text, uint32_t& packed, char separator) {
    const char* p = text.c_str();
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != separator) return false;
            ++p;
        }
        if (!ScanUnsigned(p, v[i])) return false;
    }
    packed = PackVersion(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace svx

CVersionInfo::CVersionInfo() {
    Fill([](const char* key) { return svx::VersionBlockValue(key); });
}

std::string CVersionInfo::DoubleAmpersands(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        // "A&B" becomes "A&&B".
        if (c == '&') out += '&';
    }
    return out;
}
