// The drive record: an Intel-HEX-style ASCII line whose address field carries the command
// code and whose type byte carries the drive's bus address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CIntelHex {
public:
    static constexpr int kMaxData = 255;

    CIntelHex() { Clear(); }

    void Clear();
    bool InitCode(uint32_t v);

    void SetCode(uint16_t code) { m_nCode = code; }
    uint16_t GetCode() const { return m_nCode; }
    void SetAddress(uint8_t address) { m_nAddress = address; }
    uint8_t GetAddress() const { return m_nAddress; }
    int GetCount() const { return m_nCount; }
    void SetCodeAddress(uint32_t v);
    uint32_t GetCodeAddress() const { return (uint32_t(m_nAddress) << 16) | m_nCode; }
    bool HasError() const { return m_bError; }

    bool AddByte(uint8_t b);
    bool AddWord(uint16_t w);
    bool AddLong(uint32_t l);
    bool AddBytes(const void* data, int n);

    bool TakeByte(uint8_t& b);
    bool TakeWord(uint16_t& w);
    bool TakeLong(uint32_t& l);
    // Stores a NUL after the bytes taken, so buf must hold n + 1 bytes.
    int TakeString(char* buf, int n);
    bool TakeAll(std::string& out);

    // Data bytes still in the record, front first.
    const uint8_t* Data() const { return m_abData; }

    void Format(std::string& out);
    std::string Format() {
        std::string s;
        Format(s);
        return s;
    }
    bool Parse(std::string_view text);

private:
    void Drop(int n);
    void PutHex(std::string& out, uint8_t b);
    bool GetHex(std::string_view text, size_t& pos, uint8_t& b);

    bool m_bError = false;
    uint8_t m_nCount = 0;
    uint16_t m_nCode = 0;
    uint8_t m_nAddress = 0;
    uint8_t m_nSum = 0;
    uint8_t m_abData[kMaxData] = {};
};
