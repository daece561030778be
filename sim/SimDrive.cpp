#include "sim/SimDrive.h"

#include "drivelink/Intelhex.h"
#include "sim/SimCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kBusAddressIndex = 2; // fieldbus block: the drive's own bus address
constexpr uint16_t kGroupAllRecords = 0x164;

// Factory motion records: record 0 turns the motor ten revolutions forward, record 1 goes
// back to position 0; all others are the empty record.
void FactoryRecords(std::vector<int32_t>& records) {
    std::vector<int32_t> empty = SimGroupDefaults(kGroupRecord);
    records.clear();
    for (int i = 0; i < CSimAxis::kRecords; ++i)
        records.insert(records.end(), empty.begin(), empty.end());
    // Memory order: Sollwert, Wartezeit, Moment, Drehzahl, Folgesatz, Reglerart, Richtung.
    records[0] = 40960;
    records[5] = 4;                           // relative position
    records[CSimAxis::kRecordValues + 5] = 3; // absolute position 0
}

int32_t Clamp(const CSimParam& p, long long v) {
    return int32_t(std::clamp<long long>(v, p.m_nMin, p.m_nMax));
}

} // namespace

CSimDrive::CSimDrive(int address, const CSimOptions& options)
    : m_nAddress(address), m_eProfile(options.m_eProfile),
      m_nOptions(SimProfileOptions(options.m_eProfile)), m_axis(nullptr),
      m_nStoreDelay_ms(options.m_nStoreDelay_ms) {
    for (int i = 0; i < 6; ++i)
        m_astrPassword[i] = options.m_astrPassword[i];
    ResetAll();
    m_axis = CSimAxis(m_anRecords.data());
    m_tLast = Clock::now();
}

void CSimDrive::ResetAll() {
    for (uint16_t code : {uint16_t(0x23), uint16_t(9), uint16_t(5), kGroupAllRecords})
        ResetGroup(code);
    m_anGroup[kGroupIoBox] = SimGroupDefaults(kGroupIoBox);
    m_anGroup[kGroupIoBox4] = SimGroupDefaults(kGroupIoBox4);
    m_io = CSimIo();
}

bool CSimDrive::ResetGroup(uint16_t groupCode) {
    switch (groupCode) {
    case 0x23:
        m_anGroup[kGroupHard] = SimGroupDefaults(kGroupHard);
        return true;
    case 9:
        m_anGroup[kGroupBus] = SimGroupDefaults(kGroupBus);
        m_anGroup[kGroupBus][kBusAddressIndex] = std::min(m_nAddress + 2, 126);
        return true;
    case 5:
        m_anGroup[kGroupSystem] = SimGroupDefaults(kGroupSystem);
        return true;
    case kGroupAllRecords: {
        // The records are reset in place: the axis keeps pointing at them.
        std::vector<int32_t> factory;
        FactoryRecords(factory);
        if (m_anRecords.size() != factory.size())
            m_anRecords = factory;
        else
            std::copy(factory.begin(), factory.end(), m_anRecords.begin());
        return true;
    }
    default:
        if (groupCode >= 0x100 && groupCode < 0x100 + CSimAxis::kRecords) {
            std::vector<int32_t> factory;
            FactoryRecords(factory);
            int n = groupCode - 0x100;
            std::copy_n(factory.begin() + n * CSimAxis::kRecordValues, CSimAxis::kRecordValues,
                        m_anRecords.begin() + n * CSimAxis::kRecordValues);
            return true;
        }
        return false;
    }
}

int CSimDrive::Station() const {
    return m_anGroup[kGroupBus][kBusAddressIndex];
}

void CSimDrive::Advance(Clock::time_point now) {
    double dt_s = std::chrono::duration<double>(now - m_tLast).count();
    if (dt_s <= 0) return;
    m_tLast = now;
    m_axis.Advance(dt_s);
    m_dMinutes += dt_s / 60.0;
}

uint16_t CSimDrive::StatusWord() const {
    uint16_t w = 0;
    if (m_nWarnings) w |= 0x0001;
    if (m_nErrors) w |= 0x0002;
    if (m_axis.IsRunning()) w |= 0x0004;
    if (m_axis.TargetReached() && !m_axis.IsRunning()) w |= 0x0008;
    if (m_nQuickStop) w |= 0x0080;
    if (std::fabs(m_axis.Speed_rpm()) < 0.5) w |= 0x0100;
    if (m_bFieldbusSeen && Clock::now() - m_tFieldbus < std::chrono::seconds(2)) w |= 0x0200;
    if (m_nErrors) w |= 0x0800; // a drive with an error switches the motor off
    if (m_axis.IsSingleStep()) w |= 0x2000;
    if (m_axis.IsPaused()) w |= 0x4000;
    w |= 0x8000; // the simulated drive knows its reference from power-on
    return w;
}

namespace {

uint16_t I16(double v) {
    return uint16_t(int16_t(std::clamp(std::lround(v), -32767L, 32767L)));
}

} // namespace

// Torque: acceleration plus some friction while turning; deviation grows with speed.
int16_t CSimDrive::Torque() const {
    const double speed = m_axis.Speed_rpm();
    return int16_t(I16(m_axis.Accel_rpm_s() / 20.0 + (speed > 0.5 ? 40 : speed < -0.5 ? -40 : 0)));
}

int16_t CSimDrive::Deviation() const {
    return int16_t(I16(m_axis.Speed_rpm() * 4096.0 / 60.0 / 200.0));
}

void CSimDrive::StatusBlock(CIntelHex& out, bool extended) const {
    double speed = m_axis.Speed_rpm();
    double load = std::min(1.0, std::fabs(speed) / 6000.0);
    auto i16 = [](double v) { return I16(v); };
    bool brake = m_anGroup[kGroupHard][9] != 0;
    out.AddByte(brake ? 24 : 0);
    out.AddWord(uint16_t(565 - std::lround(25 * load)));
    out.AddWord(i16(38 + 6 * load));
    out.AddWord(i16(31 + 20 * load));
    out.AddWord(uint16_t(Torque()));
    out.AddWord(i16(speed));
    out.AddLong(uint32_t(
        int32_t(std::llround(std::clamp(m_axis.Position(), -2147483647.0, 2147483647.0)))));
    out.AddWord(uint16_t(Deviation()));
    out.AddByte(uint8_t(int8_t(m_axis.ActiveRecord())));
    out.AddWord(m_nErrors);
    out.AddWord(m_nWarnings);
    out.AddWord(StatusWord());
    if (!extended) return;
    for (int i = 24; i < 33; ++i)
        out.AddByte(0);
    out.AddByte(m_nQuickStop);
}

void CSimDrive::SetQuickStop(uint8_t bits, bool on) {
    uint8_t before = m_nQuickStop;
    m_nQuickStop = on ? uint8_t(m_nQuickStop | bits) : uint8_t(m_nQuickStop & ~bits);
    if (!before && m_nQuickStop) m_axis.QuickStop();
}

void CSimDrive::SetErrorBit(int bit, bool on) {
    if (bit < 0 || bit > 15) return;
    uint16_t mask = uint16_t(1u << bit);
    m_nErrors = on ? uint16_t(m_nErrors | mask) : uint16_t(m_nErrors & ~mask);
    if (on) m_axis.QuickStop();
}

void CSimDrive::SetWarningBit(int bit, bool on) {
    if (bit < 0 || bit > 15) return;
    uint16_t mask = uint16_t(1u << bit);
    m_nWarnings = on ? uint16_t(m_nWarnings | mask) : uint16_t(m_nWarnings & ~mask);
}

void CSimDrive::RawStep(int arg) {
    if (arg < 0) {
        m_axis.StepNext();
        return;
    }
    m_axis.SetSingleStep(arg != 0);
    if (arg == 0 && m_axis.IsPaused()) m_axis.StepNext(); // leaving single step goes on
}

namespace {

struct CGroupKey {
    ESimGroup m_eGroup;
    const char* m_pszPrefix;
};

constexpr CGroupKey kStateGroups[] = {
    {kGroupHard, "Service."}, {kGroupBus, "Feldbus."},   {kGroupSystem, "System."},
    {kGroupIoBox, "IoBox."},  {kGroupIoBox4, "IoBox4."},
};

} // namespace

void CSimDrive::Save(std::vector<std::string>& lines) const {
    lines.push_back("Betriebsminuten=" + std::to_string(static_cast<long long>(m_dMinutes)));
    m_io.Save(lines);
    for (const CGroupKey& g : kStateGroups) {
        int n = 0;
        const CSimParam* params = SimGroupParams(g.m_eGroup, &n);
        for (int i = 0; i < n; ++i)
            lines.push_back(std::string(g.m_pszPrefix) + params[i].m_pszName + "=" +
                            std::to_string(m_anGroup[g.m_eGroup][size_t(i)]));
    }
    for (int r = 0; r < CSimAxis::kRecords; ++r) {
        std::string line = "Fahrdatensatz." + std::to_string(r) + "=";
        for (int i = 0; i < CSimAxis::kRecordValues; ++i) {
            if (i) line += ",";
            line += std::to_string(m_anRecords[size_t(r * CSimAxis::kRecordValues + i)]);
        }
        lines.push_back(line);
    }
}

void CSimDrive::Load(const std::map<std::string, std::string>& values) {
    auto number = [](const std::string& text, long long& v) {
        char* end = nullptr;
        v = std::strtoll(text.c_str(), &end, 10);
        return end != text.c_str() && *end == '\0';
    };
    long long v = 0;
    auto it = values.find("Betriebsminuten");
    if (it != values.end() && number(it->second, v) && v >= 0) m_dMinutes = double(v);
    m_io.Load(values);
    for (const CGroupKey& g : kStateGroups) {
        int n = 0;
        const CSimParam* params = SimGroupParams(g.m_eGroup, &n);
        for (int i = 0; i < n; ++i) {
            it = values.find(std::string(g.m_pszPrefix) + params[i].m_pszName);
            if (it != values.end() && number(it->second, v))
                m_anGroup[g.m_eGroup][size_t(i)] = Clamp(params[i], v);
        }
    }
    const CSimParam* params = SimGroupParams(kGroupRecord, nullptr);
    for (int r = 0; r < CSimAxis::kRecords; ++r) {
        it = values.find("Fahrdatensatz." + std::to_string(r));
        if (it == values.end()) continue;
        std::string rest = it->second + ",";
        for (int i = 0; i < CSimAxis::kRecordValues; ++i) {
            size_t comma = rest.find(',');
            if (comma == std::string::npos) break;
            if (number(rest.substr(0, comma), v))
                m_anRecords[size_t(r * CSimAxis::kRecordValues + i)] = Clamp(params[i], v);
            rest.erase(0, comma + 1);
        }
    }
}
