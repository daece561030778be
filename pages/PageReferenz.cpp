/*
 * Keeps the drive's homing data as an edited/active pair in m_set and clamps it to limits taken
 * from the motion data page and the Service page. It exchanges the data with the drive as a
 * nine-byte block of three 16-bit and three 8-bit fields. OnInitPage restores, clamps and shows.
 * TakeControls checks user text through CUmrechnung into the edited set, and SendCommitted writes
 * it. While a write or a button command runs, m_nFilling holds its code, so ExchangeRecord fills
 * the empty request instead of decoding a reply. The buttons send the homing commands, and the set
 * is saved and loaded as the file section "Referenz".
 */
#include "pages/PageReferenz.h"

#include "config/Config.h"
#include "drivelink/DriveContext.h"
#include "drivelink/InputCheck.h"
#include "drivelink/Intelhex.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/WireBlock.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageHard.h"
#include "pages/PageSystem.h"
#include "pages/Umrechnung.h"

#include <algorithm>
#include <cfloat>

using namespace svx;

// Index equals the stored value of the choice, and the names are what the file section writes.
const std::array<const char*, 7> kReferenzArtNamen = {"Keine",
                                                      "Marke",
                                                      "Flanke",
                                                      "EndschalterLinks",
                                                      "EndschalterRechts",
                                                      "EndanschlagLinks",
                                                      "EndanschlagRechts"};
const std::array<const char*, 4> kReferenzStartNamen = {"Powerup", "ErsterStart", "Manuell",
                                                        "Input"};
const std::array<const char*, 4> kReferenzStartPositionNamen = {
    "keine", "SoftwareendschalterRechts", "SoftwareendschalterLinks", "Referenzoffset"};

namespace {

// Message id passed to ShowErrorBox when a button's command fails.
constexpr unsigned kStrFehler = 210;
// Largest int32_t. TakeControls converts it to user units to bound a typed reference position.
constexpr int32_t kPositionMax = 2147483647;
// Upper bound for the typed absolute resolver position, and the limit used when no Service page is
// reachable.
constexpr int32_t kResolverMax = 4095;

// The wire order differs from the field order: speed, torque and resolver position first as 16-bit
// values, then start, type and start position as bytes. That is 2+2+2+1+1+1 = 9 bytes.
constexpr SWireField kWire[] = {
    {EWire::I16, kRefMaximalDrehzahl},
    {EWire::I16, kRefMaximalMoment},
    {EWire::I16, kRefAbsoluteResolverlage},
    {EWire::U8, kRefStart},
    {EWire::U8, kRefArt},
    {EWire::U8, kRefStartPosition},
};
constexpr SWireBlock kBlock{kWire};
static_assert(sizeof(kWire) / sizeof(kWire[0]) == 6);

// Listed in EReferenzField order, because GetConfigValues and PutConfigValues address field i as
// value key i + 1. The defaults match SReferenzdaten's initial values.
const SConfigField kFields[kRefFieldCount] = {
    {"Art", EConfigCodec::Choice, "Keine", 0, kReferenzArtNamen},
    {"Start", EConfigCodec::Choice, "Powerup", 0, kReferenzStartNamen},
    {"StartPosition", EConfigCodec::Choice, "keine", 0, kReferenzStartPositionNamen},
    {"MaximalMoment", EConfigCodec::Unsigned, "200"},
    {"MaximalDrehzahl", EConfigCodec::Signed, "500"},
    {"AbsoluteResolverlage", EConfigCodec::Signed, "-1"},
};
const SConfigSection kSection = {"Referenz", kFields, 0, 0, 4, 0, 0};
const SConfigSection* const kTables[] = {&kSection};

using C = EReferenzControl;
constexpr uint32_t kLevelsStart = 0x3C; // 2..5
constexpr uint32_t kLevelsSet = 0x30;   // 4, 5
constexpr uint32_t kLevelsEdit = 0x31;  // 0, 4, 5
// The offset lets one enum value cover a radio group: Row(C::Art, 3) is the radio for type value
// 3, registered by the view as int(C::Art) + 3.
constexpr SControlEnable Row(C control, int offset, uint32_t levels) {
    return {int(control) + offset, kAlwaysVisible, levels};
}
// One row per button, edit, slider and radio, 25 in all. Each row is always visible and differs
// only in the levels that enable it.
constexpr SControlEnable kEnable[] = {
    Row(C::Start, 0, kLevelsStart),        Row(C::Referenzposition, 0, kLevelsSet),
    Row(C::Marke, 0, kLevelsSet),          Row(C::Position, 0, kLevelsSet),
    Row(C::Berechnen, 0, kLevelsSet),      Row(C::DrehzahlSlider, 0, kLevelsEdit),
    Row(C::MomentSlider, 0, kLevelsEdit),  Row(C::Drehzahl, 0, kLevelsEdit),
    Row(C::Moment, 0, kLevelsEdit),        Row(C::Resolverlage, 0, kLevelsEdit),
    Row(C::Art, 0, kLevelsEdit),           Row(C::Art, 1, kLevelsEdit),
    Row(C::Art, 2, kLevelsEdit),           Row(C::Art, 3, kLevelsEdit),
    Row(C::Art, 4, kLevelsEdit),           Row(C::Art, 5, kLevelsEdit),
    Row(C::Art, 6, kLevelsEdit),           Row(C::StartArt, 0, kLevelsEdit),
    Row(C::StartArt, 1, kLevelsEdit),      Row(C::StartArt, 2, kLevelsEdit),
    Row(C::StartArt, 3, kLevelsEdit),      Row(C::StartPosition, 0, kLevelsEdit),
    Row(C::StartPosition, 1, kLevelsEdit), Row(C::StartPosition, 2, kLevelsEdit),
    Row(C::StartPosition, 3, kLevelsEdit),
};

} // namespace

CPageReferenz::CPageReferenz() {
    AddPair(m_set);
}

// Falls back to a default-constructed function-static conversion when Umrechnung() returns null,
// so callers may dereference the result.
CUmrechnung* CPageReferenz::Conversion() const {
    static CUmrechnung standard;
    CUmrechnung* u = Umrechnung();
    return u ? u : &standard;
}

// ---- Limits -------------------------------------------------------------------------------

namespace {
// Without a context or a motion data page, a static default CPageFahrdaten supplies the minimum
// and maximum records.
const SFahrdatensatz& Limit(const CDriveContext* context, bool maximum) {
    static const CPageFahrdaten standard;
    auto* records = context ? context->PageAs<CPageFahrdaten>(ESvxPage::Fahrdaten) : nullptr;
    const CPageFahrdaten& page = records ? *records : standard;
    return maximum ? page.Maximum() : page.Minimum();
}
} // namespace

int32_t CPageReferenz::MaxDrehzahl() const {
    // A negative maximum counts as 0, so the speed range -max..max never inverts.
    return std::max(Limit(m_pContext, true)[kFdDrehzahl], 0);
}
int32_t CPageReferenz::MinMoment() const {
    return std::max(Limit(m_pContext, false)[kFdMoment], 0);
}
int32_t CPageReferenz::MaxMoment() const {
    // Never below MinMoment, which keeps the bounds passed to std::clamp in order, as std::clamp
    // requires.
    return std::max(Limit(m_pContext, true)[kFdMoment], MinMoment());
}
int32_t CPageReferenz::ResolverLimit() const {
    auto* service = m_pContext ? m_pContext->PageAs<CPageHard>(ESvxPage::Service) : nullptr;
    // The Service page's limit is capped at 0x7FFF, the largest value the 16-bit wire field holds.
    return service ? int32_t(std::min<uint32_t>(service->GetResolverLimit(), 0x7FFF))
                   : kResolverMax;
}

// Torque and speed are pulled to their bounds. A resolver position outside 0..ResolverLimit is set
// to -1 instead of being clamped: with a limit of 4095, a value of 5000 becomes -1.
void CPageReferenz::Clamp(SReferenzdaten& s) const {
    s[kRefMaximalMoment] = std::clamp(s[kRefMaximalMoment], MinMoment(), MaxMoment());
    s[kRefMaximalDrehzahl] = std::clamp(s[kRefMaximalDrehzahl], -MaxDrehzahl(), MaxDrehzahl());
    if (s[kRefAbsoluteResolverlage] < 0 || s[kRefAbsoluteResolverlage] > ResolverLimit())
        s[kRefAbsoluteResolverlage] = -1;
}

// ---- Framework ----------------------------------------------------------------------------

bool CPageReferenz::Notify(uint32_t value) {
    // With kReadSecond set, the set is read from the drive first. A missing link or a failed read
    // returns false before the base class is notified.
    if (value & kReadSecond) {
        CSvxConnection* link = Link();
        if (!link || !link->ReadBlock(this, kCode)) return false;
    }
    return CEditPageSvx::Notify(value);
}

int CPageReferenz::OnInitPage(int index) {
    (void)index;
    // Clamping after the restore pulls values loaded or read beyond the current limits back in
    // before they are shown.
    m_set.Restore();
    Clamp(m_set.Edited());
    Show();
    return 0;
}

void CPageReferenz::OnShowPage() {
    Show();
}

bool CPageReferenz::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    // At levels up to 3, nothing is written and the commit still counts as a success.
    if (GetLevel() <= 3) return true;
    CSvxConnection* link = Link();
    // While WriteBlock runs, ExchangeRecord sees an empty kCode record as a request to fill.
    // Resetting to 0 afterwards makes later kCode records decode again.
    m_nFilling = kCode;
    const bool ok = link && link->WriteBlock(this, kCode);
    m_nFilling = 0;
    if (!ok) m_set.KeepPending();
    return ok;
}

uint32_t CPageReferenz::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    // A record is filled only when it is empty and this page is writing that code; any other
    // record is a reply from the drive.
    const bool fill = rec.GetCount() == 0 && m_nFilling == code;
    switch (code) {
    case kCode:
        if (fill)
            return EncodeBlock(rec, kBlock, 0, std::span(m_set.Edited().m_anValue)) ? code : 0;
        // A set of another length is not this drive's homing set.
        if (!DecodeBlock(rec, kBlock, 0, std::span(m_set.Edited().m_anValue))) return 0;
        // Only a block that decodes completely is accepted and shown.
        m_set.Accept();
        Show();
        return code;
    case cmd::kHoming1003:
    case cmd::kHoming1006:
        // A reply to a homing command carries nothing to decode; returning the code marks it
        // handled.
        if (!fill) return code;
        // The reference position travels only to drives that take it.
        if (!m_pDlg || !m_pDlg->HasOption(opt::kRecords)) return 0;
        // The reference position travels as one 32-bit value.
        return rec.AddLong(uint32_t(m_nReferenzposition)) ? code : 0;
    case cmd::kHoming1005:
        return code;
    default:
        return 0;
    }
}

// ---- Buttons ------------------------------------------------------------------------------

bool CPageReferenz::Command(uint16_t code, bool filled) {
    CSvxConnection* link = Link();
    if (!link) return false;
    if (!filled) return link->ReadBlock(this, code);
    m_nFilling = code;
    const bool ok = link->WriteBlock(this, code);
    m_nFilling = 0;
    return ok;
}

bool CPageReferenz::OnStart() {
    // Takes the controls' input over first; if that fails, no command is sent and no error box is
    // shown.
    if (!UpdateDrive(1, -1)) return false;
    const bool ok = Command(cmd::kHoming1003, false);
    if (m_pDlg) m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

bool CPageReferenz::OnMarke() {
    if (!UpdateDrive(1, -1)) return false;
    const bool ok = Command(cmd::kHoming1005, false);
    if (m_pDlg) m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

// Same code as Start, but written, so the request carries the reference position.
bool CPageReferenz::OnPosition() {
    if (!UpdateDrive(1, -1)) return false;
    const bool ok = Command(cmd::kHoming1003, true);
    if (m_pDlg) m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

bool CPageReferenz::OnBerechnen() {
    if (!UpdateDrive(1, -1)) return false;
    // The drive moves its reference offset: the axis settings and this set are read anew.
    CPageSvx* system = m_pContext ? m_pContext->Page(ESvxPage::System) : nullptr;
    CSvxConnection* link = Link();
    // Each step runs only if the one before succeeded, and a missing System page counts as a
    // failure. When there is no link, Command already returns false, so link is never
    // dereferenced.
    bool ok = Command(cmd::kHoming1006, true);
    ok = ok && system && link->ReadBlock(system, cmd::kSystem);
    ok = ok && link->ReadBlock(this, kCode);
    if (m_pDlg) m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

// ---- Controls -----------------------------------------------------------------------------

SReferenzControls CPageReferenz::Controls() const {
    const SReferenzdaten& s = m_set.Edited();
    const CUmrechnung& u = *Conversion();
    SReferenzControls c;
    c.nArt = s[kRefArt];
    c.nStart = s[kRefStart];
    c.nStartPosition = s[kRefStartPosition];
    c.strDrehzahl = u.SpeedText(s[kRefMaximalDrehzahl]);
    c.strMoment = u.TorqueText(s[kRefMaximalMoment]);
    // The raw number is shown, including -1.
    c.strResolverlage = std::to_string(s[kRefAbsoluteResolverlage]);
    c.strReferenzposition = u.PositionText(m_nReferenzposition);
    return c;
}

bool CPageReferenz::TakeControls(const SReferenzControls& c, SReferenzRefusal& refusal) {
    // Works on a copy: every refusal returns before the copy is stored, so the set and the
    // reference position stay as they were.
    SReferenzdaten s = m_set.Edited();
    const CUmrechnung& u = *Conversion();
    const auto refuse = [&refusal](EReferenzControl control) {
        refusal.eControl = control;
        return false;
    };
    // Beyond the maximum the speed is held at the maximum, in the direction typed.
    float v = 0;
    if (!TakeNumber(c.strDrehzahl, -FLT_MAX, FLT_MAX, v, refusal.strText))
        return refuse(C::Drehzahl);
    // A text left as shown keeps the stored value, so an unchanged field never picks up rounding
    // from the text conversion.
    if (c.strDrehzahl != u.SpeedText(s[kRefMaximalDrehzahl]))
        s[kRefMaximalDrehzahl] = std::clamp(u.SpeedFromUser(v), -MaxDrehzahl(), MaxDrehzahl());
    // Torque beyond the maximum, or below 0, is refused instead of being held at the limit as
    // speed is.
    if (!TakeNumber(c.strMoment, 0, u.TorqueValue(MaxMoment()), v, refusal.strText))
        return refuse(C::Moment);
    if (c.strMoment != u.TorqueText(s[kRefMaximalMoment]))
        s[kRefMaximalMoment] = std::clamp(u.TorqueFromUser(v), 0, MaxMoment());
    int64_t n = 0;
    // Checked against the fixed -1..4095 range, not against ResolverLimit; Clamp applies that
    // limit when the page is next initialised.
    if (!TakeInteger(c.strResolverlage, -1, kResolverMax, n, refusal.strText))
        return refuse(C::Resolverlage);
    s[kRefAbsoluteResolverlage] = int32_t(n);
    int32_t position = m_nReferenzposition;
    // Only a typed position is converted; otherwise the current one stays.
    if (c.strReferenzposition) {
        const float max = float(u.PositionValue(kPositionMax));
        if (!TakeNumber(*c.strReferenzposition, -max, max, v, refusal.strText))
            return refuse(C::Referenzposition);
        position = u.PositionFromUser(v);
    }
    // Radio values are held within the name counts: a type of 9 becomes 6.
    s[kRefArt] = std::clamp(c.nArt, 0, int(kReferenzArtNamen.size()) - 1);
    s[kRefStart] = std::clamp(c.nStart, 0, int(kReferenzStartNamen.size()) - 1);
    s[kRefStartPosition] =
        std::clamp(c.nStartPosition, 0, int(kReferenzStartPositionNamen.size()) - 1);
    m_set.Edited() = s;
    m_nReferenzposition = position;
    // Cleared so that a success leaves no refusal text behind.
    refusal = {};
    return true;
}

std::span<const SControlEnable> CPageReferenz::EnableTable() {
    return kEnable;
}

// ---- File section "Referenz" --------------------------------------------------------------

bool CPageReferenz::SaveConfig(CConfig& config) {
    return config.SaveTables(*this, kTables);
}

bool CPageReferenz::LoadConfig(CConfig& config) {
    // Asked before loading, with the current level; AfterLoad runs only for a successful load of a
    // loadable section.
    const bool loadable = config.Loadable(kSection, GetLevel());
    bool ok = config.LoadTables(*this, kTables, GetLevel());
    if (!ok)
        m_set.Restore();
    else if (loadable)
        ok = AfterLoad(0);
    // Runs in every case, so the set is clamped and shown again after a load or after the restore.
    OnInitPage(-1);
    return ok;
}

bool CPageReferenz::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                    int index, bool forWriting) {
    (void)getId, (void)table;
    // The section has a single entry, index 0.
    if (index != 0) return false;
    if (forWriting)
        for (int i = 0; i < kRefFieldCount; ++i)
            values.SetSigned(i + 1, m_set.Active()[i]);
    return true;
}

bool CPageReferenz::PutConfigValues(int putId, const CConfigValues& values,
                                    const SConfigSection& table, int index) {
    (void)putId, (void)table, (void)index;
    SReferenzdaten s;
    for (int i = 0; i < kRefFieldCount; ++i)
        s[i] = values.GetSigned(i + 1);
    // The three numbers travel in 16 bits each; a value beyond would arrive as another.
    for (int f : {kRefMaximalMoment, kRefMaximalDrehzahl, kRefAbsoluteResolverlage})
        if (s[f] < -32768 || s[f] > 32767) return false;
    // Reached only when all three 16-bit fields are in range; otherwise the edited set is left
    // unchanged.
    m_set.Edited() = s;
    return true;
}
