// The Intel HEX reader: which files it takes and what image they give, and files written by an
// independent tool (srec_cat) read into exactly the binary they came from.
#include "download/DownloadImage.h"
#include "HexFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

using hextest::Line;
using EError = CDownloadImage::EError;

// A record of type 01 with no data, which ends the file.
const std::string kEof = ":00000001FF";

// The cast to unsigned char is there because std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(DownloadImage, WhichFilesAreTaken) {
    const std::string data3 = Line(0x1000, 0, {0xA5, 0x5A, 0x01});
    std::string badSum = data3;
    // Changing the last hex digit changes the checksum byte, so that record must fail.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::string text;
        EError error;
        // The 1-based line of the first error, or 0 when the file is read without one.
        int line;
    } cases[] = {
        {"end-of-file record only", kEof + "\n", EError::None, 0},
        {"lower-case digits", Lower(data3) + "\n" + kEof, EError::None, 0},
        {"CR LF line ends", data3 + "\r\n" + kEof + "\r\n", EError::None, 0},
        {"records after the end-of-file record", kEof + "\n" + data3 + "\n", EError::None, 0},
        {"zero extended addresses", Line(0, 4, {0, 0}) + "\n" + Line(0, 2, {0, 0}) + "\n" + kEof,
         EError::None, 0},
        {"up to 0xFFFF", Line(0xFFF0, 0, std::vector<uint8_t>(16, 7)) + "\n" + kEof, EError::None,
         0},
        {"wrong checksum", data3 + "\n" + badSum + "\n" + kEof, EError::Checksum, 2},
        {"trailing blank", data3 + " \n" + kEof, EError::Trailing, 1},
        {"record past 0xFFFF", Line(0xFFF0, 0, std::vector<uint8_t>(17, 7)), EError::PastEnd, 1},
        {"extended linear address", Line(0, 4, {0, 1}) + "\n" + data3, EError::Extended, 1},
        {"extended segment address", Line(0, 2, {0x10, 0}) + "\n" + data3, EError::Extended, 1},
        {"no colon", "00000001FF", EError::NoStart, 1},
        {"colon only", ":\n", EError::NoStart, 1},
        {"empty line", data3 + "\n\n" + kEof, EError::NoStart, 2},
        {"line cut short", data3.substr(0, data3.size() - 2), EError::BadDigit, 1},
        {"no hexadecimal digit", ":0G000001FF", EError::BadDigit, 1},
        {"endless line", data3 + std::string(5000, '0'), EError::Trailing, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDownloadImage image;
        std::istringstream in(c.text);
        // ReadHexFile returns true exactly when the error is None.
        EXPECT_EQ(image.ReadHexFile(in), c.error == EError::None);
        EXPECT_EQ(image.Error(), c.error);
        EXPECT_EQ(image.ErrorLine(), c.line);
    }
}

TEST(DownloadImage, DataGoesToItsAddressesAndTheRestStaysFiller) {
    CDownloadImage image;
    // The records are out of order. Line(0x7000, 1, {}) has type 1, the same type as kEof.
    std::istringstream in(Line(0x2010, 0, {1, 2, 3}) + "\n" + Line(0x2000, 0, {9}) + "\n" +
                          Line(0x7000, 1, {}) + "\n" + Line(0x3000, 0, {}) + "\n" + kEof);
    ASSERT_TRUE(image.ReadHexFile(in));
    // Lowest is the first filled address and Highest is one past the last: 0x2010 + 3 = 0x2013.
    EXPECT_EQ(image.Lowest(), 0x2000u);
    EXPECT_EQ(image.Highest(), 0x2013u); // empty records fill nothing
    EXPECT_EQ(image[0x2000], 9);
    EXPECT_EQ(image[0x2012], 3);
    // Every byte no record wrote, including the gap from 0x2001 to 0x200F, reads as the filler
    // 0x02.
    for (uint32_t a : {0x0000u, 0x1FFFu, 0x2001u, 0x200Fu, 0x2013u, 0x3000u, 0xFFFFu})
        EXPECT_EQ(image[a], 0x02) << std::hex << a;

    // Nothing but the end: valid, nothing filled.
    std::istringstream eof(kEof);
    // A new read starts from an empty image. Lowest 0x10000 above Highest 0 is the empty range.
    ASSERT_TRUE(image.ReadHexFile(eof));
    EXPECT_EQ(image.Lowest(), 0x10000u);
    EXPECT_EQ(image.Highest(), 0u);
    EXPECT_FALSE(image.HasData());
}

TEST(DownloadImage, AFailedReadKeepsWhatCameBeforeAndSaysWhy) {
    CDownloadImage image;
    std::istringstream in(Line(0x4000, 0, {0x11}) + "\n" + Line(0xFFFF, 0, {1, 2}) + "\n" +
                          Line(0x5000, 0, {0x22}));
    EXPECT_FALSE(image.ReadHexFile(in));
    EXPECT_EQ(image[0x4000], 0x11);
    EXPECT_EQ(image[0x5000], 0x02);
    EXPECT_EQ(image[0xFFFF], 0x02); // the refused record is not placed, not even in part
    EXPECT_EQ(image.ErrorText(), "Zeile 2: Die Daten reichen über die Adresse FFFF hinaus: das "
                                 "Programm passt nicht in den Speicher des Moduls (64 KByte).");
}

// ---- against srec_cat ------------------------------------------------------------------------

std::string FindProgram(const std::string& name) {
    // Walks the PATH entries split at ':' and skips empty ones. It returns the first executable
    // found, or an empty string so the test can skip itself.
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return {};
}

TEST(DownloadImage, FilesWrittenBySrecCatGiveTheirBinaryBack) {
    const std::string srecCat = FindProgram("srec_cat");
    if (srecCat.empty())
        GTEST_SKIP() << "srec_cat not found (Debian package srecord; scripts/deps.sh installs it)";
    const struct {
        uint32_t address;
        size_t size;
    } binaries[] = {{0x0000, 1000}, {0x1234, 77}, {0x8D00, 300}, {0xF000, 0x1000}, {0x0100, 20480}};
    for (const auto& b : binaries) {
        SCOPED_TRACE(testing::Message() << std::hex << b.address << " " << std::dec << b.size);
        const std::vector<uint8_t> bytes = hextest::Bytes(b.size, b.address);
        hextest::CTempFile bin("srec.bin", std::string(bytes.begin(), bytes.end()));
        hextest::CTempFile hex("srec.hex");
        // srec_cat turns the raw binary, shifted to the given offset, into Intel HEX. Paths are
        // quoted for the shell and the tool's output is discarded.
        const std::string command = srecCat + " '" + bin.Path() + "' -binary -offset " +
                                    std::to_string(b.address) + " -o '" + hex.Path() +
                                    "' -intel > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        CDownloadImage image;
        std::ifstream in(hex.Path(), std::ios::binary);
        ASSERT_TRUE(image.ReadHexFile(in)) << image.ErrorText();
        EXPECT_EQ(image.Lowest(), b.address);
        // Highest is one past the last byte, so it equals start plus size.
        EXPECT_EQ(image.Highest(), b.address + b.size);
        auto got = image.Bytes(b.address, b.address + uint32_t(b.size));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin(), bytes.end()));
    }
}

} // namespace
