#include "pages/PageHard.h"

#include "drivelink/Intelhex.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "pages/Umrechnung.h"
#include "pages/Warning.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Codes this page serves.
constexpr uint16_t kCodeIdentity = 0x0001;
constexpr uint16_t kCodeHard2 = 0x0002;
constexpr uint16_t kCodeHard8 = 0x0008;
constexpr uint16_t kCodeFeldbus = 0x0009;
constexpr uint16_t kCodeMinimum = 0x0019;
constexpr uint16_t kCodeMaximum = 0x001B;
constexpr uint16_t kCodeHard23 = 0x0023;
constexpr uint16_t kCodeAckA = 0xFE5A;
constexpr uint16_t kCodeAckB = 0xFEA5;

// Option bits that extend the 0x23 form, and the drive bits that decide the form.
constexpr uint32_t kOptExt = 0x800;     // two bytes of extended data after the offset
constexpr uint32_t kOptSupply = 0x1000; // the supply limits at the end
constexpr uint32_t kOptSelfReported = 0x10000;
constexpr uint32_t kFeatureFeldbus = 0x1;
constexpr uint32_t kFeatureBremse = 0x2;

constexpr uint32_t kSupplyOben = 28;
constexpr uint32_t kSupplyUnten = 20;

enum EWire : uint8_t { kU8, kU16, kGear };

struct SWireField {
    int8_t m_nIndex;
    EWire m_eType;
    uint32_t m_nOption; // 0 = always, else present only with this option bit
};

// A value a wire form does not carry; m_nUnlessOption != 0: only when that option is absent.
struct SImplied {
    int8_t m_nIndex;
    uint32_t m_nValue;
    uint32_t m_nUnlessOption;
};

// The part all three forms share, from the resolver offset's successors to the current factor.
#define SVX_HARD_CORE                                                                              \
    {kHardWert16, kU16, 0}, {kHardWert17, kU16, 0}, {kHardOhneRegelung, kU16, 0},                  \
        {kHardStromreglerzeit, kU16, 0}, {kHardMaxMoment, kU16, 0}, {kHardMaxDrehzahl, kU16, 0},   \
        {kHardGetriebeAbtrieb, kGear, 0}, {kHardGetriebeEingang, kU16, 0}, {                       \
        kHardStromfaktor, kU16, 0                                                                  \
    }
#define SVX_HARD_BREMSE                                                                            \
    {kHardBremseVorhanden, kU8, 0}, {kHardTrennzeit, kU16, 0}, {                                   \
        kHardVerknuepfzeit, kU16, 0                                                                \
    }

constexpr SWireField kForm2[] = {{kHardResolveroffset, kU16, 0}, SVX_HARD_CORE};
constexpr SWireField kForm8[] = {{kHardResolveroffset, kU16, 0}, SVX_HARD_CORE, SVX_HARD_BREMSE};
constexpr SWireField kForm23[] = {{kHardResolveroffset, kU16, 0},
                                  {kHardExt15, kU8, kOptExt},
                                  {kHardExt14, kU8, kOptExt},
                                  SVX_HARD_CORE,
                                  SVX_HARD_BREMSE,
                                  {kHardVersorgungUnten, kU8, kOptSupply},
                                  {kHardVersorgungOben, kU8, kOptSupply}};
#undef SVX_HARD_CORE
#undef SVX_HARD_BREMSE

constexpr SImplied kImplied2[] = {{kHardBremseVorhanden, 0, 0},
                                  {kHardTrennzeit, 0, 0},
                                  {kHardVerknuepfzeit, 0, 0},
                                  {kHardVersorgungOben, kSupplyOben, 0},
                                  {kHardVersorgungUnten, kSupplyUnten, 0}};
constexpr SImplied kImplied8[] = {{kHardVersorgungOben, kSupplyOben, 0},
                                  {kHardVersorgungUnten, kSupplyUnten, 0}};
constexpr SImplied kImplied23[] = {{kHardVersorgungOben, kSupplyOben, kOptSupply},
                                   {kHardVersorgungUnten, kSupplyUnten, kOptSupply}};

struct SWireForm {
    uint16_t m_nCode;
    const SWireField* m_pFields;
    size_t m_nFields;
    const SImplied* m_pImplied;
    size_t m_nImplied;
};

constexpr SWireForm kForms[] = {
    {kCodeHard2, kForm2, std::size(kForm2), kImplied2, std::size(kImplied2)},
    {kCodeHard8, kForm8, std::size(kForm8), kImplied8, std::size(kImplied8)},
    {kCodeHard23, kForm23, std::size(kForm23), kImplied23, std::size(kImplied23)},
};

const SWireForm* FindForm(uint16_t code) {
    for (const auto& f : kForms)
        if (f.m_nCode == code) return &f;
    return nullptr;
}

bool Present(const SWireField& f, uint32_t options) {
    return f.m_nOption == 0 || (options & f.m_nOption) != 0;
}

int WireSize(EWire t) {
    return t == kU8 ? 1 : 2;
}

std::string TakeText(CIntelHex& rec, int n) {
    char buf[32] = {};
    rec.TakeString(buf, n);
    return std::string(buf); // the drive pads with NULs: the text ends at the first
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Data without a page

THardBlock DefaultHardBlock() {
    THardBlock b{};
    b[kHardGetriebeEingang] = 1;
    b[kHardGetriebeAbtrieb] = 1;
    b[kHardMaxMoment] = 1100;
    b[kHardStromfaktor] = 1000;
    b[kHardMaxDrehzahl] = 3500;
    b[kHardStromreglerzeit] = 350;
    b[kHardVersorgungOben] = kSupplyOben;
    b[kHardVersorgungUnten] = kSupplyUnten;
    return b;
}

std::string RewriteSoftwareVersion(const std::string& version) {
    std::string out = version;
    // Walking backwards keeps the positions still to visit unchanged by the insertions.
    for (size_t i = out.size(); i-- > 0;) {
        char c = out[i];
        if (c < 'A' || c > 'Z') continue;
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02d", 10 + (c - 'A'));
        std::string repl = digits;
        if (i + 1 < out.size() && i > 0) repl.insert(0, ".");
        out.replace(i, 1, repl);
    }
    return out;
}

SIdentity EvaluateIdentity(const std::string& kennung, const std::string& software, int length,
                           uint32_t minutes, bool known) {
    SIdentity id;
    id.m_strKennung = kennung;
    id.m_strSoftware = software;
    auto give = [&id](uint32_t bits) {
        id.m_bSetBits = true;
        id.m_nBits = bits;
    };
    if (length == 24) {
        std::string last2 = software.substr(software.size() >= 2 ? software.size() - 2 : 0);
        if (last2 >= "4b")
            give(0x301003B);
        else
            give(software >= "1.03f" ? 0x3000007 : 0x3000000);
        return id;
    }

    char hours[32];
    std::snprintf(hours, sizeof hours, "%u:%02u", minutes / 60, minutes % 60);
    id.m_strStunden = hours;

    if (kennung.compare(0, 5, "VERAN") == 0) {
        if (known) {
            id.m_strSoftware = RewriteSoftwareVersion(software);
        } else if (software.size() > 1 && software[1] == '.') {
            static const struct {
                const char* part;
                uint32_t bits;
            } kVeran[] = {{"1.24", 0x302003B}, {".24", 0x302013B},  {"1.16", 0x340007B},
                          {".16", 0x340017B},  {"1.17", 0x380003B}, {".17", 0x380013B},
                          {"1.15", 0x102003B}};
            uint32_t bits = 0x301003B;
            for (const auto& v : kVeran)
                if (Contains(software, v.part)) {
                    bits = v.bits;
                    break;
                }
            give(bits);
        } else {
            id.m_strSoftware.insert(std::min<size_t>(1, software.size()), ".");
            give(0x13B);
        }
        return id;
    }

    if (known) return id;
    if (Contains(software, "1.24"))
        give(0x302003B);
    else if (Contains(software, "2.24"))
        give(0x302013B);
    else if (Contains(software, "1.15"))
        give(0x102003B);
    else if (software == "1.14a")
        give(0x3000007);
    else if (software >= "1.14")
        give(0x301003B);
    else if (software >= "1.03f")
        give(0x3000007);
    else
        give(0x3000000);
    return id;
}

int HardBlockSize(uint16_t code, uint32_t options) {
    const SWireForm* form = FindForm(code);
    if (!form) return -1;
    int n = 0;
    for (size_t i = 0; i < form->m_nFields; ++i)
        if (Present(form->m_pFields[i], options)) n += WireSize(form->m_pFields[i].m_eType);
    return n;
}

bool EncodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, const THardBlock& block) {
    const SWireForm* form = FindForm(code);
    if (!form) return false;
    bool ok = true;
    for (size_t i = 0; i < form->m_nFields; ++i) {
        const SWireField& f = form->m_pFields[i];
        if (!Present(f, options)) continue;
        uint32_t v = block[size_t(f.m_nIndex)];
        switch (f.m_eType) {
        case kU8:
            ok = rec.AddByte(uint8_t(v)) && ok;
            break;
        case kU16:
            ok = rec.AddWord(uint16_t(v)) && ok;
            break;
        case kGear: {
            // The sign of the gear output is the direction reversal.
            int32_t g = int32_t(std::min<uint32_t>(v, 32767));
            if (block[kHardRichtungsumkehr]) g = -g;
            ok = rec.AddWord(uint16_t(int16_t(g))) && ok;
            break;
        }
        }
    }
    return ok;
}

bool DecodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, THardBlock& block) {
    const SWireForm* form = FindForm(code);
    if (!form || rec.GetCount() < HardBlockSize(code, options)) return false;
    for (size_t i = 0; i < form->m_nFields; ++i) {
        const SWireField& f = form->m_pFields[i];
        if (!Present(f, options)) continue;
        uint8_t b = 0;
        uint16_t w = 0;
        switch (f.m_eType) {
        case kU8:
            rec.TakeByte(b);
            block[size_t(f.m_nIndex)] = b;
            break;
        case kU16:
            rec.TakeWord(w);
            block[size_t(f.m_nIndex)] = w;
            break;
        case kGear: {
            rec.TakeWord(w);
            int32_t g = int16_t(w);
            block[size_t(f.m_nIndex)] = uint32_t(g < 0 ? -g : g);
            block[kHardRichtungsumkehr] = g < 0 ? 1 : 0;
            break;
        }
        }
    }
    for (size_t i = 0; i < form->m_nImplied; ++i) {
        const SImplied& s = form->m_pImplied[i];
        if (s.m_nUnlessOption == 0 || (options & s.m_nUnlessOption) == 0)
            block[size_t(s.m_nIndex)] = s.m_nValue;
    }
    return true;
}

bool EncodeFeldbus(CIntelHex& rec, bool etherCat, const SFeldbus& bus) {
    bool ok = rec.AddByte(uint8_t(bus.m_nBetriebsart));
    ok = rec.AddByte(uint8_t(bus.m_nFuehrungSperren)) && ok;
    if (etherCat) {
        ok = rec.AddWord(uint16_t(bus.m_nAdresse)) && ok;
    } else {
        ok = rec.AddByte(uint8_t(bus.m_nAdresse)) && ok;
        ok = rec.AddByte(uint8_t(bus.m_nBaud)) && ok;
    }
    return rec.AddByte(uint8_t(bus.m_nFlags)) && ok;
}

bool DecodeFeldbus(CIntelHex& rec, bool etherCat, SFeldbus& bus) {
    if (rec.GetCount() != 5) return false;
    uint8_t b = 0;
    uint16_t w = 0;
    rec.TakeByte(b);
    bus.m_nBetriebsart = b;
    rec.TakeByte(b);
    bus.m_nFuehrungSperren = b;
    if (etherCat) {
        rec.TakeWord(w);
        bus.m_nAdresse = w;
    } else {
        rec.TakeByte(b);
        bus.m_nAdresse = b;
        rec.TakeByte(b);
        bus.m_nBaud = b;
    }
    rec.TakeByte(b);
    bus.m_nFlags = b;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The page

const CPageHard::SCodeEntry CPageHard::kCodes[] = {
    {kCodeIdentity, &CPageHard::OnIdentity},
    {kCodeHard2, &CPageHard::OnHardBlock},
    {kCodeHard8, &CPageHard::OnHardBlock},
    {kCodeHard23, &CPageHard::OnHardBlock},
    {kCodeFeldbus, &CPageHard::OnFeldbusRecord},
    {kCodeMinimum, &CPageHard::OnLimits},
    {kCodeMaximum, &CPageHard::OnLimits},
    {kCodeAckA, &CPageHard::OnAck},
    {kCodeAckB, &CPageHard::OnAck},
};

CPageHard::CPageHard() : m_aHard(DefaultHardBlock()), m_aHardAktuell(DefaultHardBlock()) {}

uint32_t CPageHard::Options() const {
    return m_pDlg ? m_pDlg->GetOptions() : 0;
}

CSvxConnection* CPageHard::Link() const {
    return m_pDlg ? m_pDlg->Connection() : nullptr;
}

int CPageHard::GetFeldbusKind() const {
    return m_pDlg ? m_pDlg->GetFieldbusKind() : 0;
}

void CPageHard::SetFeldbusKind(int kind) {
    if (m_pDlg && kind >= kFeldbusKeiner && kind <= kFeldbusEtherCAT) m_pDlg->SetFieldbusKind(kind);
}

uint16_t CPageHard::HardCode() const {
    if (Options() & (kOptExt | kOptSupply)) return kCodeHard23;
    return (m_pDlg && m_pDlg->HasFeature(kFeatureBremse)) ? kCodeHard8 : kCodeHard2;
}

uint16_t CPageHard::LimitCode() const {
    return (Options() & (kOptExt | kOptSupply)) ? kCodeHard23 : kCodeHard8;
}

void CPageHard::SetUmrechnung(CUmrechnung* conversion) {
    m_pUmrechnung = conversion;
    FeedConversion();
}

void CPageHard::FeedConversion() {
    if (!m_pUmrechnung) return;
    m_pUmrechnung->SetStromfaktor(GetStromfaktor());
    m_pUmrechnung->SetGetriebe(GetGetriebeEingang(), GetGetriebeAbtrieb());
}

int32_t CPageHard::TorqueFromValue(int64_t value) const {
    return TorqueToMilliNm(value, GetStromfaktor());
}

int32_t CPageHard::ValueFromTorque(double torque) const {
    return TorqueFromMilliNm(float(torque), GetStromfaktor());
}

double CPageHard::TorqueNumber(int64_t value) const {
    return ::TorqueNumber(value, GetStromfaktor());
}

uint32_t CPageHard::GetResolverLimit() const {
    return (m_nLimits & 2) ? m_aMax[kHardResolveroffset] : 4095;
}

void CPageHard::GetRange(int index, int64_t& lo, int64_t& hi) const {
    // Without the drive's limits, what the wire form can carry.
    lo = 0;
    hi = 0xFFFF;
    if (index == kHardGetriebeEingang || index == kHardGetriebeAbtrieb) {
        lo = 1;
        hi = index == kHardGetriebeAbtrieb ? 32767 : 0xFFFF;
    } else if (index == kHardBremseVorhanden || index == kHardRichtungsumkehr) {
        hi = 1;
    }
    if (m_nLimits & 2) hi = m_aMax[size_t(index)];
    if ((m_nLimits & 1) && index != kHardMaxMoment && index != kHardGetriebeEingang &&
        index != kHardGetriebeAbtrieb)
        lo = m_aMin[size_t(index)];
}

// ---------------------------------------------------------------------------------------------
// Drive records

uint32_t CPageHard::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    for (const auto& e : kCodes)
        if (e.m_nCode == code) return (this->*e.m_pfn)(rec, code);
    return 0;
}

uint32_t CPageHard::OnIdentity(CIntelHex& rec, uint16_t code) {
    const int length = rec.GetCount();
    if (length == 0) return code; // the request carries no data
    if (length != 24 && length != 28) return 0;
    std::string kennung = TakeText(rec, 13);
    std::string suffix = TakeText(rec, 6);
    std::string software = TakeText(rec, 5);
    uint32_t minutes = 0;
    if (length == 28) rec.TakeLong(minutes);

    const bool known = m_bKennung || (Options() & kOptSelfReported);
    if (length == 28) m_bKennung = true;
    SIdentity id = EvaluateIdentity(kennung + "-" + suffix, software, length, minutes, known);
    // The texts are compared as the drive sends them; shown as the program's text.
    m_strKennung = svx::Cp1252ToUtf8(id.m_strKennung);
    m_strSoftware = svx::Cp1252ToUtf8(id.m_strSoftware);
    m_strStunden = id.m_strStunden;
    if (id.m_bSetBits && m_pDlg) m_pDlg->SetFeaturesAndHardware(id.m_nBits);
    Show();
    return code;
}

uint32_t CPageHard::OnHardBlock(CIntelHex& rec, uint16_t code) {
    const uint32_t options = Options();
    if (rec.GetCount() == 0) return EncodeHardBlock(rec, code, options, m_aHard) ? code : 0;
    if (rec.GetCount() != HardBlockSize(code, options)) return 0;
    DecodeHardBlock(rec, code, options, m_aHard);
    Accepted(kTakeHard);
    return code;
}

uint32_t CPageHard::OnLimits(CIntelHex& rec, uint16_t code) {
    if (rec.GetCount() == 0) return rec.AddWord(LimitCode()) ? code : 0;
    const uint32_t options = Options();
    uint16_t blockCode = 0;
    if (rec.GetCount() < 2) return 0;
    const int size = HardBlockSize(uint16_t((rec.Data()[0] << 8) | rec.Data()[1]), options);
    if (size < 0 || rec.GetCount() != 2 + size) return 0;
    rec.TakeWord(blockCode);
    THardBlock& target = code == kCodeMinimum ? m_aMin : m_aMax;
    DecodeHardBlock(rec, blockCode, options, target);
    m_nLimits |= code == kCodeMinimum ? 1 : 2;
    return code;
}

uint32_t CPageHard::OnFeldbusRecord(CIntelHex& rec, uint16_t code) {
    if (rec.GetCount() == 0) return EncodeFeldbus(rec, IsEtherCat(), m_feldbus) ? code : 0;
    if (!DecodeFeldbus(rec, IsEtherCat(), m_feldbus)) return 0;
    Accepted(kTakeFeldbus);
    return code;
}

uint32_t CPageHard::OnAck(CIntelHex& rec, uint16_t code) {
    if (rec.GetCount() != 0) return 0;
    Accepted(kTakeHard | kTakeFeldbus);
    return code;
}

// A record the drive sent is the drive's state: take it over without asking and show it.
// Only what the record carried: pending edits of the other block stay pending.
void CPageHard::Accepted(int what) {
    if (what & kTakeHard) m_aHardAktuell = m_aHard;
    if (what & kTakeFeldbus) m_feldbusAktuell = m_feldbus;
    FeedConversion();
    Show();
}

void CPageHard::Show() {
    if (m_pView) m_pView->ShowFields();
}

uint32_t CPageHard::BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) {
    (void)n;
    if (kind != ERequest::Page) return 0;
    const uint16_t code = HardCode();
    if (flag == 0) return code; // a read: the request carries no data
    return EncodeHardBlock(rec, code, Options(), m_aHard) ? code : 0;
}

// ---------------------------------------------------------------------------------------------
// Notifications, take-over, buttons

bool CPageHard::Notify(uint32_t value) {
    CPageSvx::Notify(value);
    // Offline: the next login may reach another drive, whose identity must set its own bits.
    if (value == 0) ForgetIdentity();
    if (m_nLevel == 0 || (value & 0x300) == 0) return true;
    CSvxConnection* link = Link();
    if (!link) return false;
    if (value & 0x200) {
        // The block first: the other pages convert with its current factor and gear.
        if (!link->ReadBlock(this, HardCode())) return false;
        // Older drives know no limit blocks; the controls then check against the wire range.
        m_nLimits = 0;
        link->WriteReadBlock(this, kCodeMinimum);
        link->WriteReadBlock(this, kCodeMaximum);
    } else if (value & 0x100) {
        if (m_pDlg->HasFeature(kFeatureFeldbus) && !link->ReadBlock(this, kCodeFeldbus))
            return false;
        Show();
    }
    return true;
}

void CPageHard::OnShowPage() {
    Show();
}

bool CPageHard::UpdateDrive(int flag, int index) {
    (void)index;
    if (flag == 0) {
        Show();
        return true;
    }
    return TakeOver(true);
}

void CPageHard::OnSaveCommand(int flag, int index) {
    if (flag) AfterLoad(1, index);
}

void CPageHard::Restore() {
    m_aHard = m_aHardAktuell;
    m_feldbus = m_feldbusAktuell;
    FeedConversion();
    Show();
}

bool CPageHard::TakeOver(bool ask) {
    if (m_pView && !m_pView->TakeFields()) return false;
    FeedConversion();
    if (!ask) {
        m_aHardAktuell = m_aHard;
        m_feldbusAktuell = m_feldbus;
        return true;
    }
    if (m_aHard == m_aHardAktuell && m_feldbus == m_feldbusAktuell) return true;
    if (m_pDlg && m_pDlg->AutosaveActive()) return AfterLoad(1, -1); // as "&Save" does
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    const int answer = ui ? ui->SavePrompt({}) : CUiHost::kSaveCancel;
    if (answer == CUiHost::kSaveYes) return AfterLoad(1, -1);
    if (answer == CUiHost::kSaveNo) {
        Restore();
        return true;
    }
    return false;
}

bool CPageHard::AfterLoad(int fromCommit, int index) {
    (void)index;
    const THardBlock oldHard = m_aHardAktuell;
    const SFeldbus oldBus = m_feldbusAktuell;
    // A file without the drive's fieldbus section has nothing of the bus to take or send.
    const bool busTaken = fromCommit != 0 || m_bBusInFile;
    m_aHardAktuell = m_aHard;
    if (busTaken) m_feldbusAktuell = m_feldbus;
    FeedConversion();
    const bool hardChanged = fromCommit == 0 || oldHard != m_aHardAktuell;
    const bool busChanged = busTaken && (fromCommit == 0 || oldBus != m_feldbusAktuell);
    if (!hardChanged && !busChanged) return true;
    if (m_pDlg) m_pDlg->SetModified();

    const int level = m_pDlg ? m_pDlg->GetAccessLevel() : 0;
    const bool writeHard = level == 5 && hardChanged;
    const bool writeBus = level > 3 && m_pDlg->HasFeature(kFeatureFeldbus) && busChanged;
    if (writeHard && oldHard[kHardResolveroffset] != m_aHardAktuell[kHardResolveroffset]) {
        CUiHost* ui = m_pDlg->Ui();
        if (!ui || !CWarning::Ask(*ui)) {
            // "Nein": nothing goes to the drive, and the page shows the drive's values again.
            m_aHard = m_aHardAktuell = oldHard;
            m_feldbus = m_feldbusAktuell = oldBus;
            FeedConversion();
            Show();
            return true;
        }
    }
    if (!writeHard && !writeBus) return true;
    CSvxConnection* link = Link();
    if (!link) return false;
    // A block the drive did not take stays pending, so the next take-over asks again instead
    // of taking the unsent values for the drive's.
    bool ok = true;
    if (writeBus && !link->WriteBlock(this, kCodeFeldbus)) {
        m_feldbusAktuell = oldBus;
        ok = false;
    }
    if (writeHard && !link->ServiceRequest(1)) {
        m_aHardAktuell = oldHard;
        ok = false;
    }
    Show();
    return ok;
}

bool CPageHard::OnResolverJustieren() {
    if (!TakeOver(true)) return false;
    CSvxConnection* link = Link();
    if (!link || !m_pDlg) return false;
    CWaitCursor wait(m_pDlg->Ui());
    if (!link->StoreInDrive()) {
        // The error box: the last error shown, else "Fehler aufgetreten."
        std::string text = m_pDlg->LastErrorText();
        if (text.empty()) text = svx::LoadString(210);
        if (CUiHost* ui = m_pDlg->Ui()) ui->MessageBox(text, EMsgIcon::Stop);
    }
    bool read = false;
    for (int attempt = 0; attempt < CSvxConnection::kAttempts && !read; ++attempt)
        read = link->ServiceRequest(0);
    Show();
    return read;
}

void CPageHard::OnFeldbusAnzeige() {
    if (!m_pDlg) return;
    // A kind whose monitor does not exist falls through to the next one.
    if (m_pDlg->HasHardware(0x1) && m_pDlg->ShowMonitor(CSvxHost::kMonitorProfibus)) return;
    if (m_pDlg->HasHardware(0x2)) m_pDlg->ShowMonitor(CSvxHost::kMonitorCan);
}
