// The program image of a bus module read from an Intel HEX file (*.hex, *.h51): 64 KiB filled
// with 0x02 where the file puts nothing, and the lowest and one past the highest address the
// file's data records fill. The file's lines are parsed here; the drive record class is not used.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>

class CDownloadImage {
public:
    static constexpr uint32_t kSize = 0x10000;
    static constexpr uint8_t kFiller = 0x02;
    static constexpr uint8_t kTypeData = 0;
    static constexpr uint8_t kTypeSegment = 2; // extended segment address
    static constexpr uint8_t kTypeLinear = 4;  // extended linear address

    // Why a line was refused.
    enum class EError {
        None,
        NoStart,  // no ":" first, or nothing after it
        BadDigit, // a character that is no hexadecimal digit, or the line ends too early
        Checksum, // the bytes do not add up to 0
        Trailing, // characters (blanks too) after the checksum
        PastEnd,  // a data record that reaches past 0xFFFF
        Extended, // an extended address (types 2 and 4) other than 0: the data is not for 64 KiB
    };

    // One line as read: count, address, type and the data bytes (the checksum not among them).
    struct SLine {
        uint8_t nCount = 0;
        uint16_t nAddress = 0;
        uint8_t nType = 0;
        std::array<uint8_t, 255> abData{};
    };

    CDownloadImage() { Clear(); }

    // Every byte 0x02, nothing filled.
    void Clear();
    // Reads the file line by line to its physical end (an end-of-file record does not stop it).
    // False at the first invalid line; the image then holds what the lines before it put there.
    bool ReadHexFile(std::istream& file);
    // One line without its line end.
    static EError ParseLine(std::string_view line, SLine& out);

    // 0x10000 and 0 while nothing is filled.
    uint32_t Lowest() const { return m_nLowest; }
    uint32_t Highest() const { return m_nHighest; }
    bool HasData() const { return m_nHighest > m_nLowest; }
    std::span<const uint8_t> Bytes(uint32_t from, uint32_t to) const {
        return std::span<const uint8_t>(m_abImage).subspan(from, to - from);
    }
    uint8_t operator[](uint32_t address) const { return m_abImage[address]; }

    // The last read's verdict: the refused line (1 = first) and why; 0 and None after success.
    EError Error() const { return m_eError; }
    int ErrorLine() const { return m_nErrorLine; }
    // What is wrong with that line, in German ("Zeile 3: ...").
    std::string ErrorText() const;

private:
    std::array<uint8_t, kSize> m_abImage{};
    uint32_t m_nLowest = kSize;
    uint32_t m_nHighest = 0;
    EError m_eError = EError::None;
    int m_nErrorLine = 0;
};
