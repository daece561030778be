/*
 * Builds and reads the drive's ASCII records. The Add methods append data bytes big-endian, and
 * the Take methods consume them from the front, shifting the rest down. Format writes ':' followed
 * by count, code high and low, address and data, each as two uppercase hex digits, and ends with
 * the two's complement of their byte sum. Parse reads the same layout back, summing every byte
 * including the checksum. The error flag stays set until Clear.
 */
#include "drivelink/Intelhex.h"

#include <cstring>

void CIntelHex::Clear() {
    m_nCount = 0;
    m_nCode = 0;
    m_nAddress = 0;
    m_nSum = 0;
    m_bError = false;
}

bool CIntelHex::InitCode(uint32_t v) {
    Clear();
    SetCodeAddress(v);
    return true;
}

void CIntelHex::SetCodeAddress(uint32_t v) {
    // Bits 16 to 23 become the bus address and the low 16 bits the code; higher bits are dropped.
    // For example 0x0A1234 gives code 0x1234 and address 0x0A.
    m_nCode = uint16_t(v & 0xFFFF);
    m_nAddress = uint8_t((v >> 16) & 0xFF);
}

bool CIntelHex::AddByte(uint8_t b) {
    if (m_nCount >= kMaxData) {
        m_bError = true;
        return false;
    }
    m_abData[m_nCount++] = b;
    // Once an earlier Add has overflowed, even a byte that fits reports false, so a whole sequence
    // of Adds can be checked once through HasError.
    return !m_bError;
}

bool CIntelHex::AddWord(uint16_t w) {
    // A word needs room for two bytes, so with 254 bytes stored it is refused.
    if (m_nCount >= kMaxData - 1) {
        m_bError = true;
        return false;
    }
    m_abData[m_nCount++] = uint8_t(w >> 8);
    m_abData[m_nCount++] = uint8_t(w);
    return !m_bError;
}

bool CIntelHex::AddLong(uint32_t l) {
    if (m_nCount >= kMaxData - 3) {
        m_bError = true;
        return false;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        m_abData[m_nCount++] = uint8_t(l >> shift);
    return !m_bError;
}

bool CIntelHex::AddBytes(const void* data, int n) {
    if (n < 0 || m_nCount + n > kMaxData) {
        m_bError = true;
        return false;
    }
    if (n > 0) std::memcpy(m_abData + m_nCount, data, size_t(n));
    // The sum fits uint8_t because it was checked against kMaxData (255) above.
    m_nCount = uint8_t(m_nCount + n);
    return !m_bError;
}

void CIntelHex::Drop(int n) {
    // Every Take method checks m_nCount against n before calling, so the shift stays within the
    // stored bytes.
    std::memmove(m_abData, m_abData + n, size_t(m_nCount - n));
    m_nCount = uint8_t(m_nCount - n);
}

bool CIntelHex::TakeByte(uint8_t& b) {
    if (m_nCount < 1) return false;
    b = m_abData[0];
    Drop(1);
    return true;
}

bool CIntelHex::TakeWord(uint16_t& w) {
    if (m_nCount < 2) return false;
    w = uint16_t((m_abData[0] << 8) | m_abData[1]);
    Drop(2);
    return true;
}

bool CIntelHex::TakeLong(uint32_t& l) {
    if (m_nCount < 4) return false;
    l = (uint32_t(m_abData[0]) << 24) | (uint32_t(m_abData[1]) << 16) |
        (uint32_t(m_abData[2]) << 8) | m_abData[3];
    Drop(4);
    return true;
}

int CIntelHex::TakeString(char* buf, int n) {
    int taken = 0;
    while (taken < n && m_nCount > 0) {
        buf[taken++] = char(m_abData[0]);
        Drop(1);
    }
    buf[taken] = '\0';
    return taken;
}

bool CIntelHex::TakeAll(std::string& out) {
    out.assign(reinterpret_cast<const char*>(m_abData), m_nCount);
    m_nCount = 0;
    return !out.empty();
}

void CIntelHex::PutHex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
    m_nSum = uint8_t(m_nSum + b);
}

void CIntelHex::Format(std::string& out) {
    out.clear();
    out.reserve(11 + 2 * size_t(m_nCount));
    m_nSum = 0;
    out.push_back(':');
    PutHex(out, m_nCount);
    PutHex(out, uint8_t(m_nCode >> 8));
    PutHex(out, uint8_t(m_nCode));
    PutHex(out, m_nAddress);
    for (int i = 0; i < m_nCount; ++i)
        PutHex(out, m_abData[i]);
    // m_nSum holds the header and data bytes, so 0x100 minus the sum, cut to a byte, makes the
    // whole record sum to zero mod 256. For example a sum of 0x37 gives 0xC9, and a sum of 0 gives
    // 0.
    PutHex(out, uint8_t(0x100 - m_nSum));
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool CIntelHex::GetHex(std::string_view text, size_t& pos, uint8_t& b) {
    if (pos + 2 > text.size()) {
        m_bError = true;
        return false;
    }
    int hi = HexValue(text[pos]);
    int lo = HexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) {
        m_bError = true;
        return false;
    }
    pos += 2;
    b = uint8_t(hi * 16 + lo);
    m_nSum = uint8_t(m_nSum + b);
    return true;
}

bool CIntelHex::Parse(std::string_view text) {
    Clear();
    size_t pos = 0;
    if (text.empty() || text[0] != ':') {
        m_bError = true;
        return false;
    }
    pos = 1;
    uint8_t count = 0, hi = 0, lo = 0, address = 0, check = 0;
    if (!GetHex(text, pos, count) || !GetHex(text, pos, hi) || !GetHex(text, pos, lo) ||
        !GetHex(text, pos, address))
        return false;
    m_nCode = uint16_t((hi << 8) | lo);
    m_nAddress = address;
    for (int i = 0; i < count; ++i) {
        uint8_t b = 0;
        if (!GetHex(text, pos, b)) {
            m_nCount = uint8_t(i);
            return false;
        }
        m_abData[i] = b;
    }
    m_nCount = count;
    if (!GetHex(text, pos, check)) return false;
    // GetHex also added the checksum byte, so a correct record sums to zero here.
    if (m_nSum != 0) {
        m_bError = true;
        return false;
    }
    // Text after the checksum is accepted only when it starts with a carriage return.
    if (pos != text.size() && text[pos] != '\r') {
        m_bError = true;
        return false;
    }
    return true;
}
