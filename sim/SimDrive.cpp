/*
 * Keeps the state of one simulated drive and derives what it reports from that state. The
 * constructor fills the parameter groups and the motion records through the reset functions, then
 * points the axis at the record buffer, so after construction the records are only overwritten in
 * place. Advance moves the axis along the drive's clock, one controller period at a time while a
 * trace runs. StatusWord, Torque and Deviation read the axis, and StatusBlock packs them into a
 * reply. StartHoming and PowerUp turn the homing group into an axis homing job, and Save and Load
 * write and read the groups and records as key=value lines.
 */
#include "sim/SimDrive.h"

#include "drivelink/Intelhex.h"
#include "sim/SimCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Index of the station address in the fieldbus group; ResetGroup derives it from the drive's
// address and Station reads it back.
constexpr int kBusAddressIndex = 2; // fieldbus block: the drive's own bus address
// Group code that resets all motion records at once, unlike the per-record codes 0x100 + n that
// ResetGroup handles in its default branch.
constexpr uint16_t kGroupAllRecords = 0x164;

// Factory motion records: record 0 turns the motor ten revolutions forward, record 1 goes
// back to position 0; all others are the empty record.
void FactoryRecords(std::vector<int32_t>& records) {
    // Every record starts as a copy of the record group's defaults, laid end to end: record n
    // occupies the values from n * kRecordValues onwards.
    std::vector<int32_t> empty = SimGroupDefaults(kGroupRecord);
    records.clear();
    for (int i = 0; i < CSimAxis::kRecords; ++i)
        records.insert(records.end(), empty.begin(), empty.end());
    // Memory order: Sollwert, Wartezeit, Moment, Drehzahl, Folgesatz, Reglerart, Richtung.
    records[0] = 40960;
    // Record 0's set point, written just above, is 40960 = 10 × 4096 increments, ten revolutions
    // at the 4096 per revolution that StartHoming also uses; value 5 is its controller kind.
    records[5] = 4;                           // relative position
    // Value 5 of record 1 (kRecordValues + 5); its set point stays the group default.
    records[CSimAxis::kRecordValues + 5] = 3; // absolute position 0
}

// Saturates a loaded value to the parameter's range before narrowing, so 99999 against a maximum
// of 5000 becomes 5000 instead of wrapping.
int32_t Clamp(const CSimParam& p, long long v) {
    return int32_t(std::clamp<long long>(v, p.m_nMin, p.m_nMax));
}

} // namespace

// Order matters: the axis starts without records, ResetAll allocates and fills m_anRecords, and
// only then is the axis pointed at its data; PowerUp comes last because it may start homing on
// that axis.
CSimDrive::CSimDrive(int address, const CSimOptions& options)
    : m_nAddress(address), m_eProfile(options.m_eProfile),
      m_nOptions(SimProfileOptions(options.m_eProfile)), m_axis(nullptr),
      m_nStoreDelay_ms(options.m_nStoreDelay_ms), m_bDownloadBus(!options.m_aModules.empty()),
      m_pClock(options.m_pClock ? options.m_pClock : &svx::CClock::System()) {
    for (int i = 0; i < 6; ++i)
        m_astrPassword[i] = options.m_astrPassword[i];
    ResetAll();
    m_axis = CSimAxis(m_anRecords.data());
    // The clock reference for Advance starts here, so no time before construction counts as
    // operating time.
    m_tLast = Now();
    PowerUp();
}

void CSimDrive::ResetAll() {
    // The groups with a reset code go through ResetGroup; the controller, homing and both IO box
    // groups have none there and are reset directly, and m_io returns to the factory local IO
    // block.
    for (uint16_t code : {uint16_t(0x23), uint16_t(9), uint16_t(5), kGroupAllRecords})
        ResetGroup(code);
    m_anGroup[kGroupRegler] = SimGroupDefaults(kGroupRegler);
    m_anGroup[kGroupReferenz] = SimGroupDefaults(kGroupReferenz);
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
        // The station is the drive's address plus two, capped at 126: address 5 gives station 7,
        // and address 125 gives 126.
        m_anGroup[kGroupBus][kBusAddressIndex] = std::min(m_nAddress + 2, 126);
        return true;
    case 5:
        m_anGroup[kGroupSystem] = SimGroupDefaults(kGroupSystem);
        return true;
    case kGroupAllRecords: {
        // The records are reset in place: the axis keeps pointing at them.
        std::vector<int32_t> factory;
        FactoryRecords(factory);
        // The sizes differ only on the first call, from the constructor, while the vector is still
        // empty; later resets copy element by element, so the buffer the axis points at is not
        // reallocated.
        if (m_anRecords.size() != factory.size())
            m_anRecords = factory;
        else
            std::copy(factory.begin(), factory.end(), m_anRecords.begin());
        return true;
    }
    default:
        // Codes 0x100 + n reset record n alone: 0x101 copies record 1's kRecordValues values from
        // a full factory table to the same offset. Unknown codes return false.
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

// Reads the current bus group, so writing the address parameter changes the station at once.
int CSimDrive::Station() const {
    return m_anGroup[kGroupBus][kBusAddressIndex];
}

void CSimDrive::Advance(Clock::time_point now) {
    double dt_s = std::chrono::duration<double>(now - m_tLast).count();
    // A clock that has not moved, or has gone back, is ignored; m_tLast stays put, so the next
    // forward step is measured from it.
    if (dt_s <= 0) return;
    m_tLast = now;
    m_dMinutes += dt_s / 60.0;
    if (!m_trace.Active()) {
        // Without a trace, the axis takes the whole interval in one step.
        m_axis.Advance(dt_s);
        return;
    }
    // The trace sees every controller period; an hour of waiting for a trigger is bounded.
    const double period_s = std::max<int32_t>(m_anGroup[kGroupRegler][4], 100) * 1e-6;
    m_dTraceCarry_s += dt_s;
    // At most 5,000,000 periods per call, which is 500 s of drive time at the 100 µs floor; the
    // loop also stops as soon as the trace ends.
    for (int steps = 0; steps < 5000000 && m_trace.Active() && m_dTraceCarry_s >= period_s;
         ++steps) {
        m_axis.Advance(period_s);
        m_dTraceCarry_s -= period_s;
        // -1 tells the trace that no record is running.
        const int record = m_axis.IsRunning() ? m_axis.ActiveRecord() : -1;
        m_trace.Period(StatusWord(), record,
                       SimTracePoint(m_axis, uint16_t(m_anGroup[kGroupRegler][15])));
    }
    // Once the trace has ended, or the period cap has left a full period or more, the remainder
    // goes to the axis in one step; otherwise a fraction below one period stays in m_dTraceCarry_s
    // for the next call.
    if (!m_trace.Active() || m_dTraceCarry_s >= period_s) {
        m_axis.Advance(m_dTraceCarry_s);
        m_dTraceCarry_s = 0;
    }
}

// Built anew on each call from the error and warning words, the axis and the fieldbus time; the
// forced bits are ORed in last, so they can add bits but never clear a derived one.
uint16_t CSimDrive::StatusWord() const {
    uint16_t w = 0;
    if (m_nWarnings) w |= 0x0001;
    if (m_nErrors) w |= 0x0002;
    if (m_axis.IsRunning()) w |= 0x0004;
    if (m_axis.TargetReached()) w |= 0x0008; // also while it waits before the next record
    if (m_nQuickStop) w |= 0x0080;
    if (std::fabs(m_axis.Speed_rpm()) < 0.5) w |= 0x0100;
    if (m_axis.IsHoming()) w |= 0x0040;
    // Set only within two seconds after the last Profibus request.
    if (m_bFieldbusSeen && Now() - m_tFieldbus < std::chrono::seconds(2)) w |= 0x0200;
    if (m_nErrors) w |= 0x0800; // a drive with an error switches the motor off
    if (m_axis.IsSingleStep()) w |= 0x2000;
    if (m_axis.IsPaused()) w |= 0x4000;
    if (m_axis.IsReferenced()) w |= 0x8000;
    return uint16_t(w | m_nForcedStatus);
}

namespace {

uint16_t I16(double v) {
    return uint16_t(int16_t(std::clamp(std::lround(v), -32767L, 32767L)));
}

} // namespace

// Torque: acceleration plus some friction while turning; deviation grows with speed.
int16_t CSimDrive::Torque() const {
    const double speed = m_axis.Speed_rpm();
    // For example, 2000 rpm/s while turning at 100 rpm gives 100 + 40 = 140; at standstill only
    // the acceleration term is left.
    return int16_t(I16(m_axis.Accel_rpm_s() / 20.0 + (speed > 0.5 ? 40 : speed < -0.5 ? -40 : 0)));
}

int16_t CSimDrive::Deviation() const {
    // The speed in increments per second, divided by 200: 3000 rpm is 50 rev/s × 4096 = 204800
    // increments/s, which gives 1024.
    return int16_t(I16(m_axis.Speed_rpm() * 4096.0 / 60.0 / 200.0));
}

void CSimDrive::StatusBlock(CIntelHex& out, bool extended) const {
    double speed = m_axis.Speed_rpm();
    // Load runs from 0 at standstill to 1 at 6000 rpm or more in either direction; the next three
    // words scale linearly with it, the first falling from 565 to 540 at full load.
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
    // A negative record number goes out in two's complement, so -1 is sent as 0xFF.
    out.AddByte(uint8_t(int8_t(m_axis.ActiveRecord())));
    out.AddWord(m_nErrors);
    out.AddWord(m_nWarnings);
    out.AddWord(StatusWord());
    // The basic block is 24 bytes (offsets 0 to 23); the extended one adds nine zero bytes for
    // offsets 24 to 32 and the quick-stop byte at offset 33.
    if (!extended) return;
    for (int i = 24; i < 33; ++i)
        out.AddByte(0);
    out.AddByte(m_nQuickStop);
}

void CSimDrive::SetQuickStop(uint8_t bits, bool on) {
    uint8_t before = m_nQuickStop;
    m_nQuickStop = on ? uint8_t(m_nQuickStop | bits) : uint8_t(m_nQuickStop & ~bits);
    // The axis is stopped only on the change from no source to some source; adding a second
    // source, or clearing one, leaves the axis as it is.
    if (!before && m_nQuickStop) m_axis.QuickStop();
}

void CSimDrive::QuickStopFromPc(bool on) {
    // A session that is already logged in is raised to at least level 4; level 0 stays logged out.
    if (on && m_nLevel > 0) m_nLevel = std::max(m_nLevel, 4);
    SetQuickStop(kQuickStopPc, on);
}

void CSimDrive::SetErrorBit(int bit, bool on) {
    // Bit numbers outside 0..15 are ignored.
    if (bit < 0 || bit > 15) return;
    uint16_t mask = uint16_t(1u << bit);
    m_nErrors = on ? uint16_t(m_nErrors | mask) : uint16_t(m_nErrors & ~mask);
    // Stops the axis each time a bit is set, even if that bit was already set; clearing a bit does
    // not restart motion.
    if (on) m_axis.QuickStop();
}

void CSimDrive::SetWarningBit(int bit, bool on) {
    if (bit < 0 || bit > 15) return;
    uint16_t mask = uint16_t(1u << bit);
    m_nWarnings = on ? uint16_t(m_nWarnings | mask) : uint16_t(m_nWarnings & ~mask);
}

void CSimDrive::SetStatusBit(int bit, bool on) {
    if (bit < 0 || bit > 15) return;
    uint16_t mask = uint16_t(1u << bit);
    m_nForcedStatus = on ? uint16_t(m_nForcedStatus | mask) : uint16_t(m_nForcedStatus & ~mask);
}

// Where the homing methods find their reference point: the next zero mark of the resolver in
// the search direction, a switch edge half a revolution away, limit switches three and end
// stops two revolutions away on their side.
bool CSimDrive::StartHoming(int startRecord) {
    const std::vector<int32_t>& h = m_anGroup[kGroupReferenz];
    const std::vector<int32_t>& sys = m_anGroup[kGroupSystem];
    constexpr double kRevolution = 4096;
    CSimAxis::SHoming homing;
    homing.speed_rpm = h[kRefMaximalDrehzahl];
    const int art = h[kRefArt];
    // The sign of the search speed gives the direction; method 0 needs no speed, and any other
    // method fails when the speed is zero.
    if (art != 0 && homing.speed_rpm == 0) return false;
    const double dir = homing.speed_rpm < 0 ? -1 : 1;
    const double pos = m_axis.Position();
    switch (art) {
    case 1: {
        // Method 1 goes to the next multiple of 4096 strictly beyond the position: from 5000,
        // forward gives 8192 (search 3192) and backward gives 4096 (search -904); from exactly
        // 8192, forward gives 12288.
        const double mark = dir > 0 ? (std::floor(pos / kRevolution) + 1) * kRevolution
                                    : (std::ceil(pos / kRevolution) - 1) * kRevolution;
        homing.search_inc = mark - pos;
        break;
    }
    case 2:
        homing.search_inc = dir * kRevolution / 2;
        break;
    case 3:
    case 4:
        // Methods 3 to 6 take their side from the method number, not from the speed's sign: 3 and
        // 5 search backwards, 4 and 6 forwards.
        homing.search_inc = (art == 3 ? -3 : 3) * kRevolution;
        break;
    case 5:
    case 6:
        homing.search_inc = (art == 5 ? -2 : 2) * kRevolution;
        break;
    default: // "Keine": the present position is the reference point
        break;
    }
    homing.reference_inc = sys[kSysReferenzOffset];
    // Afterwards: a software limit switch (when the axis has them) or the reference point.
    const bool limits = (sys[kSysAchse] & 1) == 0;
    switch (h[kRefStartPosition]) {
    case 1:
        homing.moveAfter = limits;
        homing.target_inc = sys[kSysEndschalterRechts];
        break;
    case 2:
        homing.moveAfter = limits;
        homing.target_inc = sys[kSysEndschalterLinks];
        break;
    case 3:
        homing.moveAfter = true;
        homing.target_inc = homing.reference_inc;
        break;
    // Any other start position leaves the axis where homing ends.
    default:
        break;
    }
    homing.startRecord = startRecord;
    m_axis.Home(homing);
    return true;
}

bool CSimDrive::HomesBeforeStart() const {
    const std::vector<int32_t>& h = m_anGroup[kGroupReferenz];
    // True only when a homing method is set and the start setting is 1.
    return h[kRefArt] != 0 && h[kRefStart] == 1;
}

void CSimDrive::PowerUp() {
    const std::vector<int32_t>& h = m_anGroup[kGroupReferenz];
    // Method 0 makes the axis referenced at once. Otherwise, a start setting other than 0 leaves
    // it unreferenced for a later homing, while setting 0 starts homing now and stays unreferenced
    // only if StartHoming refuses for lack of speed.
    if (h[kRefArt] == 0)
        m_axis.SetReferenced(true);
    else if (h[kRefStart] != 0 || !StartHoming(-1))
        m_axis.SetReferenced(false);
}

void CSimDrive::RawStep(int arg) {
    // A negative argument steps once; 0 and 1 switch single-step mode.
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

// One table serves both Save and Load, so the keys match: each key is a prefix followed by the
// parameter's name.
constexpr CGroupKey kStateGroups[] = {
    {kGroupHard, "Service."},
    {kGroupBus, "Feldbus."},
    {kGroupSystem, "System."},
    {kGroupRegler, "Regler."},
    {kGroupReferenz, "Referenz."},
    {kGroupIoBox, "IoBox."},
    {kGroupIoBox4, "IoBox4."},
};

} // namespace

void CSimDrive::Save(std::vector<std::string>& lines) const {
    // Operating minutes are saved truncated to whole minutes, so 12.9 is saved as 12.
    lines.push_back("Betriebsminuten=" + std::to_string(static_cast<long long>(m_dMinutes)));
    m_io.Save(lines);
    for (const CGroupKey& g : kStateGroups) {
        int n = 0;
        const CSimParam* params = SimGroupParams(g.m_eGroup, &n);
        for (int i = 0; i < n; ++i)
            lines.push_back(std::string(g.m_pszPrefix) + params[i].m_pszName + "=" +
                            std::to_string(m_anGroup[g.m_eGroup][size_t(i)]));
    }
    // One line per record, with its kRecordValues values comma separated in memory order.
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
    // Accepts a value only when strtoll consumed the whole, non-empty text: "12" passes, while
    // "12x" and "" do not.
    auto number = [](const std::string& text, long long& v) {
        char* end = nullptr;
        v = std::strtoll(text.c_str(), &end, 10);
        return end != text.c_str() && *end == '\0';
    };
    long long v = 0;
    auto it = values.find("Betriebsminuten");
    // Negative or unreadable operating time keeps the current value, and so does a missing key for
    // every entry below.
    if (it != values.end() && number(it->second, v) && v >= 0) m_dMinutes = double(v);
    m_io.Load(values);
    for (const CGroupKey& g : kStateGroups) {
        int n = 0;
        const CSimParam* params = SimGroupParams(g.m_eGroup, &n);
        for (int i = 0; i < n; ++i) {
            it = values.find(std::string(g.m_pszPrefix) + params[i].m_pszName);
            // Values outside the parameter's range are clamped, not rejected.
            if (it != values.end() && number(it->second, v))
                m_anGroup[g.m_eGroup][size_t(i)] = Clamp(params[i], v);
        }
    }
    const CSimParam* params = SimGroupParams(kGroupRecord, nullptr);
    for (int r = 0; r < CSimAxis::kRecords; ++r) {
        it = values.find("Fahrdatensatz." + std::to_string(r));
        if (it == values.end()) continue;
        // The added comma ends the last field. Fields missing from the end leave the rest of the
        // record unchanged, and an unreadable field is skipped but still counts, so "5,,7" sets
        // values 0 and 2 and keeps value 1.
        std::string rest = it->second + ",";
        for (int i = 0; i < CSimAxis::kRecordValues; ++i) {
            size_t comma = rest.find(',');
            if (comma == std::string::npos) break;
            if (number(rest.substr(0, comma), v))
                m_anRecords[size_t(r * CSimAxis::kRecordValues + i)] = Clamp(params[i], v);
            rest.erase(0, comma + 1);
        }
    }
    // Re-evaluates referencing and power-up homing from the homing group just loaded.
    PowerUp();
}
