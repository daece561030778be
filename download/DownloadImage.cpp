#include "download/DownloadImage.h"

#include "download/DownloadTexts.h"
#include "drivelink/StringTable.h"

#include <algorithm>

namespace {

using EError = CDownloadImage::EError;

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hexadecimal digits at `pos`, high digit first, added to the running sum.
bool TakeByte(std::string_view line, size_t& pos, uint8_t& sum, uint8_t& value) {
    if (pos + 2 > line.size()) return false;
    const int hi = Digit(line[pos]), lo = Digit(line[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    value = uint8_t(hi * 16 + lo);
    sum = uint8_t(sum + value);
    pos += 2;
    return true;
}

// Longer than any valid line (":" and 2 + 4 + 2 + 2 * 255 + 2 digits, a CR): a longer one is
// refused after this many characters instead of being read in whole.
constexpr size_t kMaxLine = 600;

enum class ELineEnd { Newline, FileEnd, TooLong };

// One line without its LF (and the CR before it); false at the end of the file.
bool ReadLine(std::istream& file, std::string& line, ELineEnd& end) {
    line.clear();
    std::streambuf* buf = file.rdbuf();
    if (!buf) return false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            end = ELineEnd::FileEnd;
            return !line.empty();
        }
        if (c == '\n') {
            // Files come from Windows with CR LF: the CR belongs to the line end.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            end = ELineEnd::Newline;
            return true;
        }
        if (line.size() == kMaxLine) {
            end = ELineEnd::TooLong;
            return true;
        }
        line.push_back(char(c));
    }
}

struct SReason {
    EError eError;
    unsigned nId;
};
constexpr SReason kReasons[] = {
    {EError::NoStart, svx::kIdHexNoStart},   {EError::BadDigit, svx::kIdHexBadDigit},
    {EError::Checksum, svx::kIdHexChecksum}, {EError::Trailing, svx::kIdHexTrailing},
    {EError::PastEnd, svx::kIdHexPastEnd},   {EError::Extended, svx::kIdHexExtended},
};

} // namespace

void CDownloadImage::Clear() {
    m_abImage.fill(kFiller);
    m_nLowest = kSize;
    m_nHighest = 0;
    m_eError = EError::None;
    m_nErrorLine = 0;
}

CDownloadImage::EError CDownloadImage::ParseLine(std::string_view line, SLine& out) {
    if (line.size() < 2 || line[0] != ':') return EError::NoStart;
    size_t pos = 1;
    uint8_t sum = 0, hi = 0, lo = 0, checksum = 0;
    if (!TakeByte(line, pos, sum, out.nCount) || !TakeByte(line, pos, sum, hi) ||
        !TakeByte(line, pos, sum, lo) || !TakeByte(line, pos, sum, out.nType))
        return EError::BadDigit;
    out.nAddress = uint16_t(hi << 8 | lo);
    for (int i = 0; i < out.nCount; ++i)
        if (!TakeByte(line, pos, sum, out.abData[size_t(i)])) return EError::BadDigit;
    if (!TakeByte(line, pos, sum, checksum)) return EError::BadDigit;
    if (sum != 0) return EError::Checksum;
    if (pos != line.size()) return EError::Trailing;
    return EError::None;
}

bool CDownloadImage::ReadHexFile(std::istream& file) {
    m_nLowest = kSize;
    m_nHighest = 0;
    m_eError = EError::None;
    m_nErrorLine = 0;
    std::string text;
    SLine line;
    ELineEnd lineEnd = ELineEnd::Newline;
    for (int number = 1; ReadLine(file, text, lineEnd); ++number) {
        EError error = ParseLine(text, line);
        if (error == EError::None && lineEnd == ELineEnd::TooLong) error = EError::Trailing;
        const uint32_t end = uint32_t(line.nAddress) + line.nCount;
        // A record that does not fit the module's 64 KiB is refused rather than cut short: a
        // program loaded with its end missing would run into whatever the module holds there.
        if (error == EError::None && line.nType == kTypeData && end > kSize)
            error = EError::PastEnd;
        // An extended address is not placed; one other than 0 would put the data that follows
        // at addresses it is not meant for.
        if (error == EError::None && (line.nType == kTypeSegment || line.nType == kTypeLinear) &&
            std::any_of(line.abData.begin(), line.abData.begin() + line.nCount,
                        [](uint8_t b) { return b != 0; }))
            error = EError::Extended;
        if (error != EError::None) {
            m_eError = error;
            m_nErrorLine = number;
            return false;
        }
        if (line.nType != kTypeData || line.nCount == 0) continue;
        m_nLowest = std::min<uint32_t>(m_nLowest, line.nAddress);
        m_nHighest = std::max(m_nHighest, end);
        std::copy_n(line.abData.begin(), line.nCount, m_abImage.begin() + line.nAddress);
    }
    return true;
}

std::string CDownloadImage::ErrorText() const {
    for (const SReason& r : kReasons)
        if (r.eError == m_eError)
            return svx::FormatString(svx::kIdHexLine, m_nErrorLine) + svx::LoadString(r.nId);
    return {};
}
