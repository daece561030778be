/*
 * Decodes the replies to the two IO monitors' commands into their fields. OnPoll asks for the
 * command and posts a failure notice if the request cannot be made. ExchangeRecord checks the code
 * and the minimum length and reads big-endian fields at fixed offsets. It then posts the data
 * notice and returns the code, or it returns 0 to leave the record untaken. The text methods
 * format the last values for the window.
 */
#include "io/PageShowIO.h"

#include "drivelink/Intelhex.h"
#include "pages/Umrechnung.h"

#include <cstdio>

namespace {

// Big-endian: the bytes 0x12 and 0x34 give 0x1234.
uint16_t Word(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

int32_t Long(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// Optional blocks of the 0x2030 reply: type 1 carries the external position, type 2 the
// deviation and then the external position.
struct SBlockType {
    uint8_t type;
    int minData;
    int externalAt;  // offset of the external position in the data
    int deviationAt; // -1: none
};
// Type 2 with 8 data bytes: the deviation comes from data byte 0 and the external position from
// byte 4.
constexpr SBlockType kBlockTypes[] = {
    {1, 4, 0, -1},
    {2, 8, 4, 0},
};

} // namespace

// ---- CPageShowIO -------------------------------------------------------------------------

int CPageShowIO::OnPoll() {
    if (!RequestCommand(kCode)) PostNotice(kNoticeFailed);
    return 0;
}

uint32_t CPageShowIO::ExchangeRecord(CIntelHex& rec) {
    // Reply layout: drive inputs in bytes 0-1, box inputs in byte 2, BCD in byte 3, drive outputs
    // in bytes 4-5, box outputs in bytes 6-7.
    if (rec.GetCode() != kCode || rec.GetCount() < kMinReply) return 0;
    const uint8_t* d = rec.Data();
    m_nDriveIn = Word(d);
    m_nBoxIn = d[2];
    m_nBcd = d[3];
    m_nDriveOut = Word(d + 4);
    m_nBoxOut = Word(d + 6);
    PostNotice(kNoticeData);
    return kCode;
}

std::string CPageShowIO::BcdText() const {
    char buf[8];
    // A BCD byte of 0x37 gives "37".
    std::snprintf(buf, sizeof buf, "%02X", unsigned(m_nBcd));
    return buf;
}

// ---- CPageShowIOBus ----------------------------------------------------------------------

int CPageShowIOBus::OnPoll() {
    if (!RequestCommand(kCode)) PostNotice(kNoticeFailed);
    return 0;
}

uint32_t CPageShowIOBus::ExchangeRecord(CIntelHex& rec) {
    const int n = rec.GetCount();
    if (rec.GetCode() != kCode || n < kMinReply) return 0;
    const uint8_t* d = rec.Data();
    // Bytes 0 to 17 hold the nine values, bytes 18-21 the position, 22-23 the speed and 24-25 the
    // torque: 26 bytes in all, which is kMinReply.
    for (int i = 0; i < kValues; ++i)
        m_anValues[size_t(i)] = int16_t(Word(d + 2 * i));
    m_nPosition = Long(d + 18);
    m_nSpeed = int16_t(Word(d + 22));
    m_nTorque = int16_t(Word(d + 24));
    // Cleared on each reply, so a block missing from this reply shows as "****".
    m_nPresent = 0;
    int pos = kMinReply;
    // Blocks follow from byte 26 while more than two bytes are left. Example: with n = 36, a block
    // of length 10 and type 2 has 8 data bytes, both values are read and pos reaches 36.
    while (n - pos > 2) {
        const int length = d[pos]; // counts itself and the type byte
        const uint8_t type = d[pos + 1];
        const int data = length - 2;
        // A block that claims less than its own two bytes, or more than is left, ends the list.
        if (data < 0 || data > n - pos - 2) break;
        const uint8_t* p = d + pos + 2;
        for (const SBlockType& t : kBlockTypes)
            if (t.type == type && data >= t.minData) {
                m_nExternal = Long(p + t.externalAt);
                m_nPresent |= kExternalPosition;
                if (t.deviationAt >= 0) {
                    m_nDeviation = Long(p + t.deviationAt);
                    m_nPresent |= kDeviation;
                }
            }
        // The break above also catches a length of 0, which would otherwise leave pos where it is.
        pos += length;
    }
    PostNotice(kNoticeData);
    return kCode;
}

std::string CPageShowIOBus::AnalogText(int n) const {
    if (n < 1 || n > 3) return {};
    // n = 1..3 reads values 7 to 9 (indices 6 to 8) and scales 32768 to 100 percent, so 16384
    // gives 50.0.
    return FormatFixed(m_anValues[size_t(5 + n)] * 100.0 / 32768.0, 1);
}

std::string CPageShowIOBus::PositionText() const {
    const CUmrechnung* u = Umrechnung();
    // Without a conversion, the raw integer is shown.
    return u ? u->PositionText(m_nPosition) : std::to_string(m_nPosition);
}

std::string CPageShowIOBus::SpeedText() const {
    const CUmrechnung* u = Umrechnung();
    return u ? u->SpeedText(m_nSpeed) : std::to_string(m_nSpeed);
}

std::string CPageShowIOBus::TorqueText() const {
    const CUmrechnung* u = Umrechnung();
    return u ? u->TorqueText(m_nTorque) : std::to_string(m_nTorque);
}

std::string CPageShowIOBus::ExternalPositionText() const {
    if (!(m_nPresent & kExternalPosition)) return kAbsent;
    const CUmrechnung* u = Umrechnung();
    return u ? u->PositionText(m_nExternal) : std::to_string(m_nExternal);
}

std::string CPageShowIOBus::DeviationText() const {
    if (!(m_nPresent & kDeviation)) return kAbsent;
    const CUmrechnung* u = Umrechnung();
    return u ? u->PositionText(m_nDeviation) : std::to_string(m_nDeviation);
}
