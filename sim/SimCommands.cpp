#include "sim/SimCommands.h"

#include "drivelink/Intelhex.h"
#include "platform/Encoding.h"
#include "sim/SimDrive.h"
#include "sim/SimModule.h"
#include "sim/SimTrace.h"
#include "sim/SimIo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t kOptionLimits = 0x40;            // limit records for the motion records
constexpr uint32_t kOptionExtendedService = 0x1800; // service block 0x23 in its long form
constexpr uint16_t kGroupAllRecords = 0x164;
constexpr int kPasswordMax = 8;

// Identity texts: 13 characters, 6 characters suffix, 5 characters software version.
constexpr const char* kIdentClassic = "SVX 2010     ";
constexpr const char* kIdentModern = "SVX 4030 PB  ";
constexpr const char* kIdentIoBus = "VERAN 8200   ";
constexpr const char* kVersionClassic = "1.10a";
constexpr const char* kVersionModern = "3.12c";
constexpr const char* kVersionIoBus = "2.16a";

// Option bits of the modern drive: single step and start by record (3), SV1030 support on the
// second IO (4), limit records (6), the trace with its trigger dialog and header (7), extended
// status and the position controller (8), the DSP trace (9), the controller's signal selection
// (10), long service block (11, 12), quick stop by service password (14), the I/O hardware word
// (16), offered IO functions (17), the controller set with ramps and reactions (23), the limits
// of both controller kinds (24) and the local IO on X4 (25). Its IO bus carries the IO box, not
// IO-bus modules (18).
constexpr uint8_t kModernOptions[] = {3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 23, 24, 25};
// The I/O hardware word of the modern drive: fieldbus kind serial drive bus, its own IOs and the
// IO box on its IO bus; with bus modules on the bus the download bus instead.
constexpr uint16_t kModernHardware = 0x0340;
constexpr uint16_t kDownloadHardware = 0x0380;

// The controller record each profile knows: the modern drive has a position controller, the
// I/O-bus drive the speed controller set, the classic one the first form.
constexpr struct {
    ESimProfile profile;
    uint16_t code;
} kReglerCodes[] = {
    {ESimProfile::Classic, 0x0003}, {ESimProfile::Modern, 0x001E}, {ESimProfile::IoBus, 0x000D}};
constexpr uint32_t kOptionSignal = 0x400;

// Codes of the signal selection's entries iq, id, uq, ud, iumess, iwmess, MotorSpg., ZkSpg.
constexpr uint16_t kSignals[] = {0x0101, 0x0102, 0x0103, 0x0104, 0x0201, 0x0202, 0x0301, 0x0302};
constexpr int kSignalIndex = 15; // in the controller group

void Fail(CSimRequest& req, int error) {
    req.m_nError = error;
}
bool HasData(const CSimRequest& req) {
    return !req.m_abData.empty();
}

void OnStatus(CSimRequest& req) {
    req.m_drive.StatusBlock(req.m_reply, req.m_nCode == 0x1000);
}

void OnIdentity(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    static const struct {
        ESimProfile profile;
        const char* ident;
        const char* version;
        bool minutes; // the 28-byte identity
    } kIdentities[] = {{ESimProfile::Classic, kIdentClassic, kVersionClassic, false},
                       {ESimProfile::Modern, kIdentModern, kVersionModern, true},
                       {ESimProfile::IoBus, kIdentIoBus, kVersionIoBus, true}};
    const auto* id = &kIdentities[0];
    for (const auto& e : kIdentities)
        if (e.profile == d.m_eProfile) id = &e;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "S%05d", d.m_nAddress % 100000);
    req.m_reply.AddBytes(id->ident, 13);
    req.m_reply.AddBytes(suffix, 6);
    req.m_reply.AddBytes(id->version, 5);
    if (id->minutes) req.m_reply.AddLong(uint32_t(d.m_dMinutes));
}

// Hardware, fieldbus and axis blocks: read without data, written with the whole block; the
// reply carries the block as the drive now holds it.
void OnBlock(CSimRequest& req) {
    const CSimLayout* layout = SimLayout(req.m_nCode);
    CSimDrive& d = req.m_drive;
    int32_t* values = d.Group(layout->m_eGroup);
    if (HasData(req)) {
        ESimDecode r =
            SimDecode(*layout, req.m_abData.data(), int(req.m_abData.size()), d.m_nOptions, values);
        if (r != ESimDecode::Ok) return Fail(req, r == ESimDecode::Length ? kErrBlock : kErrRange);
    }
    SimEncode(*layout, values, d.m_nOptions, req.m_reply);
}

// The controller set: only the record of the drive's own kind.
void OnRegler(CSimRequest& req) {
    for (const auto& r : kReglerCodes)
        if (r.profile == req.m_drive.m_eProfile && r.code != req.m_nCode)
            return Fail(req, kErrUnknown);
    OnBlock(req);
}

// 0x20 without data: the signal in use, then the codes of the entries; with one word: use it.
void OnSignal(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (!(d.m_nOptions & kOptionSignal)) return Fail(req, kErrUnknown);
    int32_t& signal = d.Group(kGroupRegler)[kSignalIndex];
    if (!HasData(req)) {
        req.m_reply.AddWord(uint16_t(signal));
        for (uint16_t code : kSignals)
            req.m_reply.AddWord(code);
        return;
    }
    if (req.m_abData.size() != 2) return Fail(req, kErrBlock);
    uint16_t code = uint16_t((req.m_abData[0] << 8) | req.m_abData[1]);
    if (std::find(std::begin(kSignals), std::end(kSignals), code) == std::end(kSignals))
        return Fail(req, kErrRange);
    signal = code;
}

void OnRecord(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const CSimLayout* layout = SimLayout(0x100);
    int32_t* values = d.Record(req.m_nCode - 0x100);
    if (HasData(req)) {
        // 26 bytes, or 28 with the two value sources, whatever the drive reports itself.
        int n = int(req.m_abData.size());
        uint32_t options = n == SimLayoutSize(*layout, 0) ? 0 : ~0u;
        ESimDecode r = SimDecode(*layout, req.m_abData.data(), n, options, values);
        if (r != ESimDecode::Ok) return Fail(req, r == ESimDecode::Length ? kErrBlock : kErrRange);
    }
    SimEncode(*layout, values, d.m_nOptions, req.m_reply);
}

void OnOptions(CSimRequest& req) {
    if (req.m_drive.m_eProfile != ESimProfile::Modern) {
        req.m_reply.AddWord(0);
        return;
    }
    req.m_reply.AddWord(req.m_drive.m_bDownloadBus ? kDownloadHardware : kModernHardware);
    req.m_reply.AddBytes(kModernOptions, int(std::size(kModernOptions)));
}

// 0x19 (minimum) and 0x1B (maximum): the limits of the block named in the request.
void OnLimits(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (req.m_abData.size() != 2) return Fail(req, kErrBlock);
    uint16_t block = uint16_t((req.m_abData[0] << 8) | req.m_abData[1]);
    const bool regler = block == 3 || block == 0x0D || block == 0x1E;
    bool limitsKnown = block == 8 || block == 0x23 ||
                       ((block == 0x100 || regler) && (d.m_nOptions & kOptionLimits));
    if (block == 0x23 && !(d.m_nOptions & kOptionExtendedService)) limitsKnown = false;
    if (!limitsKnown) return Fail(req, kErrBlock);
    const CSimLayout* layout = SimLayout(block);
    const bool maximum = req.m_nCode == 0x1B;
    std::vector<int32_t> limits =
        regler ? SimReglerLimits(block, maximum) : SimGroupLimits(layout->m_eGroup, maximum);
    req.m_reply.AddWord(block);
    SimEncode(*layout, limits.data(), d.m_nOptions, req.m_reply);
}

bool ResettableGroup(uint16_t code) {
    return code == 0x23 || code == 9 || code == 5 || (code >= 0x100 && code <= kGroupAllRecords);
}

// 0x24 without data asks which groups the drive resets; with data it resets them.
void OnFactory(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (!HasData(req)) {
        for (uint16_t code :
             {uint16_t(0x23), uint16_t(9), uint16_t(5), uint16_t(0x100), kGroupAllRecords})
            req.m_reply.AddWord(code);
        return;
    }
    size_t n = req.m_abData.size();
    if (n % 2 != 0) return Fail(req, kErrBlock);
    // Check every group before touching any, so a refused request changes nothing.
    for (size_t i = 0; i < n; i += 2) {
        uint16_t code = uint16_t((req.m_abData[i] << 8) | req.m_abData[i + 1]);
        if (!ResettableGroup(code)) return Fail(req, kErrBlock);
        if (code == 0x23 && d.m_nLevel < 4) return Fail(req, kErrLevel);
    }
    for (size_t i = 0; i < n; i += 2)
        d.ResetGroup(uint16_t((req.m_abData[i] << 8) | req.m_abData[i + 1]));
}

// 0x25: 1 = hold the quick stop (or start one), 2 = end it; without data only the echo.
void OnQuickStop(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (!HasData(req)) return;
    if (req.m_abData.size() != 1) return Fail(req, kErrBlock);
    switch (req.m_abData[0]) {
    case 1:
        if (d.m_nQuickStop == 0) d.SetQuickStop(CSimDrive::kQuickStopPc, true);
        break;
    case 2:
        // Ending a quick stop hands the axis back: only at the highest level.
        if (d.m_nLevel < 4) return Fail(req, kErrLevel);
        d.SetQuickStop(CSimDrive::kQuickStopPc | CSimDrive::kQuickStopOutside, false);
        break;
    default:
        return Fail(req, kErrRange);
    }
}

bool MotionBlocked(const CSimDrive& d) {
    return d.m_nErrors != 0 || d.m_nQuickStop != 0;
}

void OnStart(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    if (req.m_abData.size() != 1) return Fail(req, kErrBlock);
    int record = req.m_abData[0];
    if (record >= CSimAxis::kRecords) return Fail(req, kErrRange);
    if (MotionBlocked(d) || d.m_axis.IsHoming()) return Fail(req, kErrMotion);
    if (!d.m_axis.IsReferenced()) {
        // Homing first, then the record; an absolute target needs the reference.
        if (d.HomesBeforeStart()) return d.StartHoming(record) ? void() : Fail(req, kErrMotion);
        const int32_t mode = d.Record(record)[CSimAxis::kReglerart];
        if (mode == 3 || mode == 5) return Fail(req, kErrMotion);
    }
    d.m_axis.Start(record);
}

// 0x1003: without data a homing run; with a 32-bit position a move there at the homing speed.
void OnHoming(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const std::vector<uint8_t>& data = req.m_abData;
    if (!data.empty() && data.size() != 4) return Fail(req, kErrBlock);
    if (MotionBlocked(d)) return Fail(req, kErrMotion);
    if (data.empty()) {
        if (!d.StartHoming(-1)) Fail(req, kErrMotion);
        return;
    }
    const int32_t target =
        int32_t((uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3]);
    const int32_t speed = d.Group(kGroupReferenz)[kRefMaximalDrehzahl];
    if (speed == 0) return Fail(req, kErrMotion);
    d.m_axis.MoveTo(target, speed, 2000);
}

// 0x1005: the present position is the reference point.
void OnMarke(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    d.m_axis.SetReference(d.Group(kGroupSystem)[kSysReferenzOffset]);
}

// 0x1006: the present position is to read the given one: the reference offset moves by the
// difference (the program reads the axis settings again).
void OnBerechnen(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const std::vector<uint8_t>& data = req.m_abData;
    if (data.size() != 4) return Fail(req, kErrBlock);
    const int32_t wanted =
        int32_t((uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3]);
    const double present = std::round(d.m_axis.Position());
    int32_t& offset = d.Group(kGroupSystem)[kSysReferenzOffset];
    const double moved = double(offset) + wanted - present;
    if (moved < -2147483647.0 || moved > 2147483647.0) return Fail(req, kErrRange);
    offset = int32_t(moved);
    d.m_axis.SetReference(wanted);
}

// A stop is never refused for stray data: stopping must always work.
void OnStop(CSimRequest& req) {
    req.m_drive.m_axis.Stop();
}

void OnStore(CSimRequest& req) {
    req.m_nDelay_ms = req.m_drive.m_nStoreDelay_ms;
    req.m_bStored = true;
}

void OnSingleStep(CSimRequest& req) {
    size_t n = req.m_abData.size();
    if (n > 1 || (n == 1 && req.m_abData[0] > 1)) return Fail(req, kErrBlock);
    req.m_drive.RawStep(n == 0 ? -1 : req.m_abData[0]);
}

// 0x1009: old password, NUL, new password, NUL; changes the password of the level logged in.
void OnPasswordChange(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    const std::vector<uint8_t>& data = req.m_abData;
    auto first = std::find(data.begin(), data.end(), 0);
    if (first == data.end()) return Fail(req, kErrBlock);
    auto second = std::find(first + 1, data.end(), 0);
    if (second == data.end() || second + 1 != data.end()) return Fail(req, kErrBlock);
    std::string oldPassword(data.begin(), first);
    std::string newPassword(first + 1, second);
    if (newPassword.size() > size_t(kPasswordMax)) return Fail(req, kErrRange);
    if (oldPassword != d.m_astrPassword[d.m_nLevel]) return Fail(req, kErrPassword);
    d.m_astrPassword[d.m_nLevel] = newPassword;
}

void OnLogout(CSimRequest& req) {
    req.m_drive.m_nLevel = 0;
}

void OnLogin(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    int level = req.m_nCode - 0xFF00 + 1;
    // A session already at this level or above may step down without a password, as the
    // program does when the technician lowers the level.
    bool stepDown = level <= d.m_nLevel && !HasData(req);
    if (level > 1 && !stepDown) {
        std::string password(req.m_abData.begin(), req.m_abData.end());
        if (password != d.m_astrPassword[level]) return Fail(req, kErrPassword);
    } else if (HasData(req)) {
        return Fail(req, kErrBlock);
    }
    d.m_nLevel = level;
}

// 0xFF04: the service password puts the drive into quick stop under the PC's control and
// grants the highest level, so the quick stop can be ended again.
void OnServicePassword(CSimRequest& req) {
    CSimDrive& d = req.m_drive;
    std::string password(req.m_abData.begin(), req.m_abData.end());
    if (password != d.m_astrPassword[5]) return Fail(req, kErrPassword);
    d.QuickStopFromPc(true);
}

// Sorted by code. Levels: 1 = logged in at all; writes of parameters need 3 or 4.
// clang-format off
constexpr CSimCommand kCommands[] = {
    {0x0000, 0x0000, 1, 1, OnStatus},
    {0x0001, 0x0001, 1, 1, OnIdentity},
    {0x0002, 0x0002, 1, 4, OnBlock},
    {0x0003, 0x0003, 1, 4, OnRegler},
    {0x0004, 0x0004, 1, 4, SimOnIoBox},
    {0x0005, 0x0005, 1, 4, OnBlock},
    {0x0006, 0x0006, 1, 4, OnBlock},
    {0x0007, 0x0007, 1, 4, SimOnIoBox},
    {0x0008, 0x0008, 1, 4, OnBlock},
    {0x0009, 0x0009, 1, 4, OnBlock},
    {0x000A, 0x000A, 1, 1, SimOnTraceArm},
    {0x000B, 0x000B, 1, 1, SimOnTraceHeader},
    {0x000C, 0x000C, 1, 4, SimOnIoBox},
    {0x000D, 0x000D, 1, 4, OnRegler},
    {0x000E, 0x000E, 1, 1, OnOptions},
    {0x0011, 0x0011, 1, 1, SimOnShowIo},
    {0x0019, 0x0019, 1, 1, OnLimits},
    {0x001B, 0x001B, 1, 1, OnLimits},
    {0x001C, 0x001C, 1, 1, SimOnTraceArm},
    {0x001D, 0x001D, 1, 1, SimOnTraceHeader},
    {0x001E, 0x001E, 1, 4, OnRegler},
    {0x001F, 0x001F, 1, 1, SimOnTraceHeader},
    {0x0020, 0x0020, 1, 1, OnSignal},
    {0x0021, 0x0021, 1, 1, SimOnDsp},
    {0x0022, 0x0022, 1, 1, SimOnTraceHeader},
    {0x0023, 0x0023, 1, 4, OnBlock},
    {0x0024, 0x0024, 1, 3, OnFactory},
    {0x0025, 0x0025, 1, 1, OnQuickStop},
    {0x0026, 0x0027, 1, 1, SimOnIoOffered},
    {0x0029, 0x0029, 1, 4, SimOnIoBusMode},
    {0x0032, 0x0032, 1, 4, SimOnLocalIo},
    {0x0033, 0x0033, 1, 1, SimOnLocalIoState},
    {0x0100, 0x0163, 1, 3, OnRecord},
    {0x0200, 0x02FF, 1, 1, SimOnTraceSample},
    {0x1000, 0x1000, 1, 1, OnStatus},
    {0x1002, 0x1002, 2, 2, OnStart},
    {0x1003, 0x1003, 2, 4, OnHoming},
    {0x1004, 0x1004, 1, 1, OnStop},
    {0x1005, 0x1005, 4, 4, OnMarke},
    {0x1006, 0x1006, 4, 4, OnBerechnen},
    {0x1007, 0x1007, 3, 3, OnStore},
    {0x1008, 0x1008, 2, 2, OnSingleStep},
    {0x1009, 0x1009, 2, 2, OnPasswordChange},
    {0x2030, 0x2030, 1, 1, SimOnShowIoBus},
    {0xE002, 0xE002, 0, 0, SimModuleIdentity}, // bus modules need no login
    {0xE011, 0xE011, 0, 0, SimModulePrepare},
    {0xE012, 0xE012, 0, 0, SimModuleStart},
    {0xE013, 0xE013, 0, 0, SimModuleStop},
    {0xE014, 0xE014, 0, 0, SimModuleBlock},
    {0xE015, 0xE016, 0, 0, SimModuleFinish},
    {0xFE00, 0xFE00, 0, 0, OnLogout},
    {0xFF00, 0xFF03, 0, 0, OnLogin},
    {0xFF04, 0xFF04, 1, 1, OnServicePassword},
};
// clang-format on

struct CErrorText {
    int m_nError;
    const char* m_pszText;
};

constexpr CErrorText kErrors[] = {
    {kErrUnknown, "Unbekannter Befehl"},
    {kErrPassword, "Falsches Passwort"},
    {kErrLevel, "Zugriffsebene zu niedrig"},
    {kErrBlock, "Datenblock fehlerhaft"},
    {kErrRange, "Wert außerhalb des zulässigen Bereichs"},
    {kErrLogin, "Nicht angemeldet"},
    {kErrMotion, "Fahrauftrag nicht ausführbar"},
    {kErrRecording, "Aufzeichnung nicht abgeschlossen"},
};

} // namespace

const CSimCommand* SimFindCommand(uint16_t code) {
    for (const CSimCommand& cmd : kCommands)
        if (code >= cmd.m_nFirst && code <= cmd.m_nLast) return &cmd;
    return nullptr;
}

uint32_t SimProfileOptions(ESimProfile profile) {
    uint32_t options = 0;
    if (profile == ESimProfile::Modern)
        for (uint8_t bit : kModernOptions)
            options |= 1u << bit;
    return options;
}

const char* SimErrorText(int error) {
    for (const CErrorText& e : kErrors)
        if (e.m_nError == error) return e.m_pszText;
    return "";
}

void SimErrorReply(CIntelHex& record, int error) {
    uint8_t address = record.GetAddress();
    record.Clear();
    record.SetCode(0xFFFF);
    record.SetAddress(address);
    record.AddWord(uint16_t(error));
    std::string text = svx::Utf8ToCp1252(SimErrorText(error));
    record.AddBytes(text.data(), int(text.size()));
}

void CSimDrive::Handle(CIntelHex& record, int& delay_ms, bool viaProfibus) {
    delay_ms = 0;
    Advance(Now());
    if (viaProfibus) {
        m_tFieldbus = Now();
        m_bFieldbusSeen = true;
    }
    uint16_t code = record.GetCode();
    CSimRequest req{*this, code,
                    std::vector<uint8_t>(record.Data(), record.Data() + record.GetCount()), record,
                    viaProfibus};
    uint8_t address = record.GetAddress();
    record.Clear();
    record.SetCode(code);
    record.SetAddress(address);
    const CSimCommand* cmd = SimFindCommand(code);
    if (!cmd)
        req.m_nError = kErrUnknown;
    else if (m_nLevel < cmd->m_nLevel)
        req.m_nError = m_nLevel == 0 ? kErrLogin : kErrLevel;
    else if (!req.m_abData.empty() && m_nLevel < cmd->m_nWriteLevel)
        req.m_nError = kErrLevel;
    else
        cmd->m_pfnHandle(req);
    if (req.m_nError != 0) {
        SimErrorReply(record, req.m_nError);
        return;
    }
    delay_ms = req.m_nDelay_ms;
    if (req.m_bStored) m_bStoreRequested = true;
}
