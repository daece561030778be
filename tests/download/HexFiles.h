// Intel HEX text for the download tests: lines built with their checksum, whole programs as a
// file in the test's temporary folder (removed again by the holder).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace hextest {

inline std::string Line(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes{uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = uint8_t(sum + b);
    bytes.push_back(uint8_t(-sum));
    std::string text = ":";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text;
}

// Data records of at most 32 bytes for `data` placed at `address`, then the end-of-file record.
inline std::string Program(uint16_t address, const std::vector<uint8_t>& data) {
    std::string text;
    for (size_t i = 0; i < data.size(); i += 32) {
        std::vector<uint8_t> chunk(data.begin() + long(i),
                                   data.begin() + long(std::min(i + 32, data.size())));
        text += Line(uint16_t(address + i), 0, chunk) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

inline std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = uint8_t(gen());
    return out;
}

// A file in the test's temporary folder, removed when the holder goes.
class CTempFile {
public:
    explicit CTempFile(const std::string& name, const std::string& text = {})
        : m_path((std::filesystem::path(::testing::TempDir()) /
                  ("svx_" + std::to_string(::getpid()) + "_" + name))
                     .string()) {
        if (!text.empty()) Write(text);
    }
    ~CTempFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    void Write(const std::string& text) const {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace hextest
