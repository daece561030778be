/*
 * Keeps the drive's 100 motion records in a table and one of them in an edit pair. OnInitPage
 * fills the pair from the table with the limits applied, and OnCommitted or SendCommitted copy it
 * back. ReadRecords, WriteRecords, the start and stop commands and ActualPosition go through the
 * link, which builds requests with BuildRequest and hands replies to ExchangeRecord; the same two
 * methods carry the limit records. Controls and TakeControls convert the buffer to and from
 * display texts through the conversion object, and a refused input leaves the buffer untouched. A
 * config load writes each parsed record to the drive above level 2 and stops sending after the
 * first failure.
 */
#include "pages/PageFahrdaten.h"

#include "config/Config.h"
#include "drivelink/DriveContext.h"
#include "drivelink/InputCheck.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "pages/PageSystem.h"
#include "pages/Umrechnung.h"

#include <algorithm>
#include <cstdlib>

using namespace svx;

namespace {

constexpr unsigned kStrZeit = 207;
constexpr unsigned kStrPosition = 208;
constexpr unsigned kStrFehler = 210;
constexpr uint16_t kLimitBlock = 0x0100; // the block the limit records are asked for
constexpr uint32_t kStepOn = 0x2000;     // drive state word: single step on
constexpr int32_t kSollwertMax = 2147483647;
// Ranges TakeControls enforces: the follow record within -99..99 and the wait within 0..1000000.
constexpr int32_t kFolgesatzMax = 99;
constexpr int32_t kWartezeitMax = 1000000;
constexpr uint32_t kLevelsMotion = 0x3C; // levels 2..5
constexpr uint32_t kLevelsEdit = 0x39;   // levels 0, 3, 4, 5

// The one config section this page saves and loads; SaveConfig and LoadConfig hand it to
// SaveTables and LoadTables.
const SConfigSection* const kTables[] = {&FahrdatenSection()};

// The four fields a selected record is clamped to the limit records in.
constexpr int kBounded[] = {kFdBeschleunigung, kFdVerzoegerung, kFdDrehzahl, kFdMoment};

using C = EFahrdatenControl;
// A row holds the control id as int, its visibility mask (kAlwaysVisible or one of the feature
// bits EnableMask adds) and the level bits the control is enabled at.
#define SVX_ROW(control, visible, levels)                                                          \
    { int(C::control), visible, levels }
// Start, Stop and Einzelschritt use kLevelsMotion, so they work at level 2, where the record
// fields do not; every field row uses kLevelsEdit, which leaves out levels 1 and 2. Nummer and
// Istposition have no row here; the view enables Istposition through CanTakeIstposition.
constexpr SControlEnable kEnable[] = {
    SVX_ROW(Start, kAlwaysVisible, kLevelsMotion),
    SVX_ROW(Stop, kAlwaysVisible, kLevelsMotion),
    SVX_ROW(Einzelschritt, kAlwaysVisible, kLevelsMotion),
    SVX_ROW(Bremse, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Schleppfehler, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Geschwindigkeit, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Moment, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Absolut, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Relativ, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Positiv, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Negativ, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(DrehzahlSlider, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(MomentSlider, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Drehzahl, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(MomentWert, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Beschleunigung, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(BRampe, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Verzoegerung, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(VRampe, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Wartezeit, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Folgesatz, kAlwaysVisible, kLevelsEdit),
    SVX_ROW(Position, kAlwaysVisible, kLevelsEdit),
    // Only what the drive and the axis have is shown at all.
    SVX_ROW(Modulo, CPageFahrdaten::kMaskModulo, kLevelsEdit),
    SVX_ROW(Tippen, CPageFahrdaten::kMaskTippen, kLevelsEdit),
    SVX_ROW(DrehzahlQuelle, CPageFahrdaten::kMaskSources, kLevelsEdit),
    SVX_ROW(MomentQuelle, CPageFahrdaten::kMaskSources, kLevelsEdit),
};
#undef SVX_ROW

// A value converted back from the person's units stays within 0..max.
int32_t Bounded(int32_t value, int32_t max) {
    // std::max(max, 0) keeps the upper bound at or above the lower one, as std::clamp requires.
    // Value 70000 with max 65535 gives 65535, and any value with max -5 gives 0.
    return std::clamp(value, 0, std::max(max, 0));
}

} // namespace

CPageFahrdaten::CPageFahrdaten() {
    AddPair(m_record);
    // The limits hold defaults until ReadLimits replaces them with the drive's.
    ResetLimits();
}

// ---- Limits, context ----------------------------------------------------------------------

void CPageFahrdaten::ResetLimits() {
    // Minimums are all zero, and every maximum not set below is zero as well; OnInitPage clamps
    // only the fields in kBounded.
    m_min = {};
    m_max = {};
    m_max[kFdDrehzahl] = 6000;
    m_max[kFdMoment] = 3000;
    // A drive without the position controller takes ramps of 16 bits only.
    const bool narrow = Link() && !(m_pDlg && m_pDlg->HasOption(opt::kLageRegler));
    m_max[kFdBeschleunigung] = m_max[kFdVerzoegerung] = narrow ? 65535 : 250000;
}

// Without a conversion object from Umrechnung(), a function-local default is returned, so callers
// may dereference the result directly.
CUmrechnung* CPageFahrdaten::Conversion() const {
    static CUmrechnung standard;
    CUmrechnung* u = Umrechnung();
    return u ? u : &standard;
}

bool CPageFahrdaten::IsModuloAxis() const {
    // The system page's setting decides; the conversion is asked only when there is no context or
    // no system page.
    auto* system = m_pContext ? m_pContext->PageAs<CPageSystem>(ESvxPage::System) : nullptr;
    return system ? system->IsModulo() : Conversion()->IsModulo();
}

bool CPageFahrdaten::CanMove() const {
    // Start and stop need a dialog with the download hardware or the records option; BuildRequest
    // refuses both otherwise.
    return m_pDlg && (m_pDlg->HasHardware(hw::kSvDownload) || m_pDlg->HasOption(opt::kRecords));
}

void CPageFahrdaten::FollowMenu() {
    // Keeps the dialog's start record on the record shown; this runs after each record change and
    // on showing.
    if (m_pDlg) m_pDlg->SetStartRecord(m_nCurrent);
}

// ---- Framework ----------------------------------------------------------------------------

bool CPageFahrdaten::Notify(uint32_t value) {
    // The limits are reset or read before the records, so the OnInitPage call at the end of
    // ReadRecords clamps against current limits. The limits are read only with the limit-table
    // option; otherwise the defaults stay.
    if (m_nHeldLevel != 0 && value == 0) ResetLimits();
    if ((value & kReadFirst) && m_pDlg && m_pDlg->HasOption(opt::kLimitTables) && !ReadLimits())
        return false;
    if ((value & kReadSecond) && !ReadRecords(-1)) return false;
    // Kept so the next call can tell a change to 0 from a level already at 0. After a failed read,
    // the return comes first and the held level stays as it was.
    m_nHeldLevel = NotifiedLevel(value);
    return true;
}

bool CPageFahrdaten::ReadLimits() {
    CSvxConnection* link = Link();
    // The minimum comes first, then the maximum. ExchangeRecord adds the block word to each empty
    // request and decodes the reply into m_min or m_max. A missing link or a failed block ends the
    // loop at once.
    for (uint16_t code : {cmd::kLimitMin, cmd::kLimitMax})
        if (!link || !link->WriteReadBlock(this, code)) return false;
    return true;
}

bool CPageFahrdaten::UpdateDrive(int flag, int index) {
    // With a flag, an index outside -1..kRecords-1 only takes the view's fields into the buffer
    // (true without a view). An index of -1 or a record number takes the buffer over through
    // TakeOver(true).
    if (!flag) return CEditPageSvx::UpdateDrive(flag, index);
    if (index < -1 || index >= kRecords) return !m_pView || m_pView->TakeFields();
    return TakeOver(true);
}

int CPageFahrdaten::OnInitPage(int index) {
    // An index of -1 re-initialises the current record; kRecords or more changes nothing. The
    // upper clamp bound is raised to the minimum if the limits cross: with min 100 and max 50,
    // every value becomes 100.
    const int n = index < 0 ? m_nCurrent : index;
    if (n >= kRecords) return 0;
    m_nCurrent = n;
    m_record = TEditedPair<SFahrdatensatz>(m_aTable[size_t(n)]);
    SFahrdatensatz& r = m_record.Edited();
    for (int f : kBounded)
        r[f] = std::clamp(r[f], m_min[f], std::max(m_min[f], m_max[f]));
    // A position record with target 0 loses its direction, as in Normalize. A modulo-position
    // record on an axis that is not modulo becomes absolute position, since EnableMask gives the
    // modulo radio no visibility there.
    if (IsPositionMode(r[kFdReglerart]) && r[kFdSollwert] == 0) r[kFdRichtung] = 0;
    if (r[kFdReglerart] == kArtModuloPosition && !IsModuloAxis())
        r[kFdReglerart] = kArtAbsolutePosition;
    FollowMenu();
    return 0;
}

void CPageFahrdaten::OnShowPage() {
    // The check box follows the drive, as far as it can be asked now. A tab chosen while the
    // status poll waits for its reply takes what that poll will have said.
    CSvxConnection* link = Link();
    // Without a level or a link, or when a poll fails, the box is cleared instead of keeping an
    // old state.
    const bool known = GetLevel() > 0 && link && (link->IsBusy() || link->PollStatus());
    m_bSingleStep = known && (m_pDlg->GetDriveState() & kStepOn) != 0;
    FollowMenu();
    Show();
}

void CPageFahrdaten::Normalize() {
    SFahrdatensatz& r = m_record.Edited();
    if (IsPositionMode(r[kFdReglerart]) && r[kFdSollwert] == 0) r[kFdRichtung] = 0;
}

void CPageFahrdaten::OnCommitted() {
    // m_nCurrent must still name the record the pair was loaded from.
    m_aTable[size_t(m_nCurrent)] = m_record.Active();
}

bool CPageFahrdaten::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    // At level 2 and below nothing is sent and the commit counts as done. After a failed write the
    // pair keeps its change pending, and the table entry takes the pair's active side.
    if (GetLevel() <= 2 || WriteRecords(m_nCurrent)) return true;
    m_record.KeepPending();
    m_aTable[size_t(m_nCurrent)] = m_record.Active();
    return false;
}

// ---- Drive records ------------------------------------------------------------------------

uint32_t CPageFahrdaten::ExchangeRecord(CIntelHex& rec) {
    // Each requested or received block passes through here; returning its code accepts the block,
    // 0 refuses it.
    const uint16_t code = rec.GetCode();
    const int count = rec.GetCount();
    if (cmd::IsRecord(code)) {
        // A record shorter than the wire size is refused. A longer one is taken, and its length is
        // kept so EncodeFahrdatensatz writes records of that length back. The code minus
        // kRecordFirst indexes the table.
        if (count < kFahrdatenWireSize) return 0;
        m_nRecordLength = count;
        return DecodeFahrdatensatz(rec, m_aTable[size_t(code - cmd::kRecordFirst)]) ? code : 0;
    }
    if (code == cmd::kLimitMin || code == cmd::kLimitMax) {
        // An empty limit block is the outgoing request, and it gets the block word. A reply must
        // hold the same block word followed by a whole record; anything else is refused.
        if (count == 0) return rec.AddWord(kLimitBlock) ? code : 0;
        uint16_t block = 0;
        if (count < 2 + kFahrdatenWireSize || !rec.TakeWord(block) || block != kLimitBlock)
            return 0;
        return DecodeFahrdatensatz(rec, code == cmd::kLimitMin ? m_min : m_max) ? code : 0;
    }
    // Start and stop replies are accepted as they are.
    if (code == cmd::kMotion1002 || code == cmd::kMotion1004) return code;
    // Status replies are taken only while ActualPosition has set m_bReadStatus. The position is
    // the big-endian 32-bit value in data bytes 11..14, read as signed, so the bytes FF FF FF F6
    // give -10.
    if (m_bReadStatus &&
        ((code == cmd::kStatus && count >= 24) || (code == cmd::kStatusPlain && count == 24))) {
        const uint8_t* d = rec.Data() + 11;
        m_nStatusPosition =
            int32_t((uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3]);
        return code;
    }
    return 0;
}

uint32_t CPageFahrdaten::BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) {
    switch (kind) {
    case ERequest::Page: {
        // Only WriteRecords sets m_nTransfer, so a page request outside it is refused. A nonzero
        // flag encodes the record into the request; flag 0 sends the record code alone.
        if (m_nTransfer < 0 || m_nTransfer >= kRecords) return 0;
        const uint32_t options = m_pDlg ? m_pDlg->GetOptions() : 0;
        if (flag &&
            !EncodeFahrdatensatz(rec, m_aTable[size_t(m_nTransfer)], m_nRecordLength, options))
            return 0;
        return uint32_t(cmd::kRecordFirst + m_nTransfer);
    }
    case ERequest::Start:
        // Start needs level 2 or above, a drive that can move and a record number within 0..99,
        // which fits the single byte it travels in.
        if (GetLevel() < 2 || !CanMove() || n < 0 || n >= kRecords) return 0;
        rec.AddByte(uint8_t(n));
        return cmd::kMotion1002;
    case ERequest::Stop:
        return CanMove() ? cmd::kMotion1004 : 0;
    }
    return 0;
}

bool CPageFahrdaten::ReadRecords(int n) {
    CSvxConnection* link = Link();
    const int first = n < 0 ? 0 : n, last = n < 0 ? kRecords - 1 : n;
    // With n < 0, records 0..99 are read in order, stopping at the first failure. An n of kRecords
    // or more reads nothing and returns false.
    bool ok = link != nullptr && n < kRecords;
    for (int i = first; ok && i <= last; ++i)
        ok = link->ReadBlock(this, uint16_t(cmd::kRecordFirst + i));
    // The record on screen shows what the drive holds now.
    if (m_pView) {
        // Rebuilding the buffer from the table replaces any uncommitted edits of the current
        // record, also after a failed read.
        OnInitPage(-1);
        Show();
    }
    return ok;
}

bool CPageFahrdaten::WriteRecords(int n) {
    CSvxConnection* link = Link();
    const int first = n < 0 ? 0 : n, last = n < 0 ? kRecords - 1 : n;
    bool ok = link != nullptr && n < kRecords;
    // A drive that did not take one record is not kept waiting for the others.
    for (int i = first; ok && i <= last; ++i) {
        // m_nTransfer tells BuildRequest which record to encode, and each record gets up to
        // kAttempts requests. It goes back to -1 afterwards, so later page requests are refused.
        m_nTransfer = i;
        ok = false;
        for (int a = 0; a < kAttempts && !ok; ++a)
            ok = link->FahrdatenRequest(1);
    }
    m_nTransfer = -1;
    return ok;
}

// ---- Record choice ------------------------------------------------------------------------

bool CPageFahrdaten::SelectRecord(int n) {
    n = std::clamp(n, 0, kRecords - 1);
    // Choosing the record already shown only redraws. Any other record first commits the current
    // one, and if that commit is refused the current record stays. Numbers are clamped first, so
    // 120 selects 99.
    bool moved = n == m_nCurrent || UpdateDrive(1, m_nCurrent);
    if (moved && n != m_nCurrent) OnInitPage(n);
    Show();
    return moved;
}

bool CPageFahrdaten::OnNummerText(std::string_view text) {
    // An empty field is the person about to type a number.
    if (text.find_first_not_of(' ') == std::string_view::npos) return false;
    int64_t n = 0;
    // Text that is no integer redraws the current number. "150" selects 99 and "-3" selects 0.
    if (!ParseInteger(text, n)) {
        Show();
        return false;
    }
    return SelectRecord(int(std::clamp<int64_t>(n, 0, kRecords - 1)));
}

bool CPageFahrdaten::Step(int delta) {
    // At the first or last record nothing happens and false is returned.
    if (delta > 0 && m_nCurrent < kRecords - 1) return SelectRecord(m_nCurrent + 1);
    if (delta < 0 && m_nCurrent > 0) return SelectRecord(m_nCurrent - 1);
    return false;
}

// ---- Commands -----------------------------------------------------------------------------

bool CPageFahrdaten::OnStart() {
    // The edited record is committed first, so the drive starts what the screen shows; a refused
    // commit starts nothing. Success polls the status at once, and the error box gets the outcome
    // either way.
    if (!UpdateDrive(1, -1)) return false;
    CSvxConnection* link = Link();
    const bool ok = link && link->StartMotion(m_nCurrent);
    if (!m_pDlg) return ok;
    if (ok) m_pDlg->PollNow();
    m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

bool CPageFahrdaten::OnStop() {
    CSvxConnection* link = Link();
    // Unlike OnStart, nothing is committed before stopping.
    const bool ok = link && link->StopMotion();
    if (!m_pDlg) return ok;
    if (ok) m_pDlg->PollNow();
    m_pDlg->ShowErrorBox(!ok, kStrFehler);
    return ok;
}

bool CPageFahrdaten::OnEinzelschritt(bool on) {
    // The choice is stored before the checks, so the box keeps it even when the level or the link
    // refuses the command; the next OnShowPage sets it from the drive again. The status is polled
    // after any attempt.
    m_bSingleStep = on;
    CSvxConnection* link = Link();
    if (GetLevel() < 2 || !link) return false;
    const bool ok = link->SingleStep(on);
    if (m_pDlg) m_pDlg->PollNow();
    return ok;
}

bool CPageFahrdaten::ActualPosition(int32_t& position) {
    CSvxConnection* link = Link();
    if (!link) return false;
    auto* status =
        m_pContext ? dynamic_cast<CDriveStatus*>(m_pContext->Page(ESvxPage::Status)) : nullptr;
    // With a status page, a fresh poll updates that page and its actual position is used.
    if (status) return link->PollStatus() && status->GetActualPosition(position);
    // No status page to ask: the status block is read for the position alone.
    const bool block = m_pDlg && m_pDlg->HasFeature(feature::kStatusBlock);
    // m_bReadStatus is set only around this command, so ExchangeRecord accepts a status reply here
    // and refuses it at other times. With the status-block feature the kStatus reply of at least
    // 24 bytes is asked; otherwise the plain reply of exactly 24 bytes.
    m_bReadStatus = true;
    const bool ok = link->SendCommand(this, block ? cmd::kStatus : cmd::kStatusPlain);
    m_bReadStatus = false;
    if (ok) position = m_nStatusPosition;
    return ok;
}

bool CPageFahrdaten::OnIstposition() {
    // Typed fields are taken first, so the Show below does not lose them; a refused field leaves
    // the record alone.
    if (m_pView && !m_pView->TakeFields()) return false;
    int32_t position = 0;
    if (!ActualPosition(position)) return false;
    SFahrdatensatz& r = Buffer();
    // The target takes the magnitude and the direction the sign, so -2500 gives target 2500 and
    // direction 1. The int64 avoids overflow on -2147483648, whose magnitude is then clamped to
    // kSollwertMax.
    const int64_t magnitude = std::abs(int64_t(position));
    r[kFdSollwert] = int32_t(std::min<int64_t>(magnitude, kSollwertMax));
    r[kFdRichtung] = position < 0 ? 1 : 0;
    Show();
    return true;
}

int CPageFahrdaten::CanCopy(int flag) {
    // Flag 0 only asks whether copying is possible. A copy takes the fields first, so the clip
    // holds what is typed; a refused field copies nothing.
    if (!flag) return 1;
    if (m_pView && !m_pView->TakeFields()) return 0;
    m_clip = Buffer();
    m_bClipValid = true;
    return 1;
}

int CPageFahrdaten::CanPaste(int flag) {
    const int level = GetLevel();
    // Paste is refused at levels 1 and 2, which are not in kLevelsEdit, and before anything was
    // copied. Flag 0 only asks.
    if (level == 1 || level == 2 || !m_bClipValid) return 0;
    if (flag) {
        Buffer() = m_clip;
        Show();
    }
    return 1;
}

// ---- Controls -----------------------------------------------------------------------------

std::vector<int> CPageFahrdaten::AnalogInputs() const {
    std::vector<int> inputs;
    auto* terms =
        m_pContext ? dynamic_cast<CAnalogInputs*>(m_pContext->Page(ESvxPage::IoTerms)) : nullptr;
    // Without a context or an IO terms page the list is empty, and the view's source combos hold
    // only "100%".
    for (int n = 1; terms && n <= 3; ++n)
        if (terms->AnalogInputPresent(n)) inputs.push_back(n);
    return inputs;
}

SFahrdatenControls CPageFahrdaten::Controls() const {
    const SFahrdatensatz& r = Buffer();
    const CUmrechnung& u = *Conversion();
    const std::vector<int> inputs = AnalogInputs();
    // Maps a stored source to a combo position: 0 stays 0 ("100%"), an input present becomes its
    // place plus 1, and an absent one -1. With inputs {1,3}, input 3 gives 2 and input 2 gives -1.
    const auto source = [&inputs](int32_t value) {
        if (value == 0) return 0;
        auto it = std::find(inputs.begin(), inputs.end(), value);
        return it == inputs.end() ? -1 : int(it - inputs.begin()) + 1;
    };
    SFahrdatenControls c;
    c.strNummer = std::to_string(m_nCurrent);
    c.bEinzelschritt = m_bSingleStep;
    const uint32_t sollwert = uint32_t(r[kFdSollwert]);
    c.strPosition =
        IsPositionMode(r[kFdReglerart]) ? u.PositionText(sollwert) : std::to_string(sollwert);
    c.strFolgesatz = std::to_string(r[kFdFolgesatz]);
    c.strWartezeit = std::to_string(uint32_t(r[kFdWartezeit]));
    // Clamped so the view can use the value directly as a radio id.
    c.nReglerart = std::clamp(r[kFdReglerart], 0, kArtCount - 1);
    c.nRichtung = r[kFdRichtung] ? 1 : 0;
    c.bBremse = r[kFdBremse] != 0;
    c.nDrehzahlQuelle = source(r[kFdDrehzahlQuelle]);
    c.nMomentQuelle = source(r[kFdMomentQuelle]);
    c.strBeschleunigung = u.SpeedText(r[kFdBeschleunigung]);
    c.strVerzoegerung = u.SpeedText(r[kFdVerzoegerung]);
    // "Sin" (1) has no entry of its own: it shows as "linear".
    c.nBRampe = std::clamp(r[kFdBRampe] / 2, 0, 1);
    c.nVRampe = std::clamp(r[kFdVRampe] / 2, 0, 1);
    c.strDrehzahl = u.SpeedText(r[kFdDrehzahl]);
    c.strMoment = u.TorqueText(r[kFdMoment]);
    return c;
}

bool CPageFahrdaten::TakeControls(const SFahrdatenControls& c, SFahrdatenRefusal& refusal) {
    // All checks run on a copy that reaches the buffer only at the end, so a refusal changes
    // nothing. refuse names the control, and TakeInteger and TakeNumber fill in the refusal text.
    SFahrdatensatz r = Buffer();
    const CUmrechnung& u = *Conversion();
    const auto refuse = [&refusal](EFahrdatenControl control) {
        refusal.eControl = control;
        return false;
    };
    const auto integer = [&refusal](const std::string& text, int64_t lo, int64_t hi, int32_t& out) {
        int64_t v = 0;
        if (!TakeInteger(text, lo, hi, v, refusal.strText)) return false;
        out = int32_t(v);
        return true;
    };

    // The position is read in the form it was shown in: the mode before this read.
    if (c.strPosition) {
        // r still holds the previous mode here, because the new one is stored further down. In
        // position mode the upper bound is kSollwertMax converted to the person's units.
        if (IsPositionMode(r[kFdReglerart])) {
            float v = 0;
            const float max = float(u.PositionValue(kSollwertMax));
            if (!TakeNumber(*c.strPosition, 0, max, v, refusal.strText)) return refuse(C::Position);
            r[kFdSollwert] = Bounded(u.PositionFromUser(v), kSollwertMax);
        } else if (!integer(*c.strPosition, 0, kSollwertMax, r[kFdSollwert])) {
            return refuse(C::Position);
        }
    }
    if (!integer(c.strFolgesatz, -kFolgesatzMax, kFolgesatzMax, r[kFdFolgesatz]))
        return refuse(C::Folgesatz);
    if (!integer(c.strWartezeit, 0, kWartezeitMax, r[kFdWartezeit])) return refuse(C::Wartezeit);
    r[kFdReglerart] = std::clamp(c.nReglerart, 0, kArtCount - 1);
    r[kFdRichtung] = c.nRichtung ? 1 : 0;
    r[kFdBremse] = c.bBremse ? 1 : 0;

    const std::vector<int> inputs = AnalogInputs();
    // The reverse of the mapping in Controls: position 2 with inputs {1,3} gives input 3, while 0
    // and -1 (nothing selected) give 0, "100%".
    const auto source = [&inputs](int position) {
        if (position <= 0 || position > int(inputs.size())) return 0;
        return inputs[size_t(position - 1)];
    };
    r[kFdDrehzahlQuelle] = source(c.nDrehzahlQuelle);
    r[kFdMomentQuelle] = source(c.nMomentQuelle);

    const struct {
        const std::optional<std::string>& text;
        int field;
        C control;
    } ramps[] = {{c.strBeschleunigung, kFdBeschleunigung, C::Beschleunigung},
                 {c.strVerzoegerung, kFdVerzoegerung, C::Verzoegerung}};
    // A ramp nobody typed keeps its stored value. A typed one is checked against its maximum in
    // the person's units and converted back within 0..maximum.
    for (const auto& ramp : ramps) {
        if (!ramp.text) continue;
        float v = 0;
        if (!TakeNumber(*ramp.text, 0, u.SpeedValue(m_max[ramp.field]), v, refusal.strText))
            return refuse(ramp.control);
        r[ramp.field] = Bounded(u.SpeedFromUser(v), m_max[ramp.field]);
    }
    // Only 0 and 2 are stored, so a record holding 1 comes back as 0.
    r[kFdBRampe] = 2 * std::clamp(c.nBRampe, 0, 1);
    r[kFdVRampe] = 2 * std::clamp(c.nVRampe, 0, 1);

    // Speed and torque go back only when their text changed: the shown text is rounded.
    float v = 0;
    // The range is checked even when the text is unchanged. An unchanged text then keeps the exact
    // stored value instead of the value its rounded text would convert to.
    if (!TakeNumber(c.strDrehzahl, 0, u.SpeedValue(m_max[kFdDrehzahl]), v, refusal.strText))
        return refuse(C::Drehzahl);
    if (c.strDrehzahl != u.SpeedText(r[kFdDrehzahl]))
        r[kFdDrehzahl] = Bounded(u.SpeedFromUser(v), m_max[kFdDrehzahl]);
    if (!TakeNumber(c.strMoment, 0, u.TorqueValue(m_max[kFdMoment]), v, refusal.strText))
        return refuse(C::MomentWert);
    if (c.strMoment != u.TorqueText(r[kFdMoment]))
        r[kFdMoment] = Bounded(u.TorqueFromUser(v), m_max[kFdMoment]);

    Buffer() = r;
    // Cleared on success, so the caller sees no stale control or text.
    refusal = {};
    return true;
}

std::string CPageFahrdaten::PositionLabel() const {
    // In the time modes the label carries no unit from the conversion.
    if (!IsPositionMode(Buffer()[kFdReglerart])) return LoadString(kStrZeit);
    return LoadString(kStrPosition) + Conversion()->PositionUnit();
}

int32_t CPageFahrdaten::TypedValue(int field, const std::string& text) const {
    const CUmrechnung& u = *Conversion();
    // The torque field uses the torque conversion and any other field the speed conversion; text
    // above the maximum moves the slider to the maximum.
    const int32_t v = field == kFdMoment ? u.TorqueFromText(text) : u.SpeedFromText(text);
    return Bounded(v, m_max[field]);
}

bool CPageFahrdaten::ClampRampText(int field, std::string& text) const {
    float v = 0;
    if (!ParseNumber(text, v)) return false;
    const CUmrechnung& u = *Conversion();
    // std::min(lo, hi) keeps the lower bound valid when the limits cross. Unparseable or in-range
    // text returns false; with a maximum of 250 shown units, "300" becomes "250".
    const float lo = u.SpeedValue(m_min[field]), hi = u.SpeedValue(m_max[field]);
    const float clamped = std::clamp(v, std::min(lo, hi), hi);
    if (clamped == v) return false;
    text = FormatGeneral(clamped);
    return true;
}

uint32_t CPageFahrdaten::EnableMask() const {
    const int level = GetLevel();
    uint32_t mask = LevelBit(level);
    // Levels 1 and 2 get their level bit alone, so rows hidden by a feature mask stay hidden
    // there. The other levels add the bits for sources, modulo and Tippen.
    if (!(kLevelsEdit & mask)) return mask;
    const bool ioBus = m_pDlg && (m_pDlg->GetIoBus() != 0 || m_pDlg->HasOption(opt::kAnalogInput));
    if (ioBus) mask |= kMaskSources;
    if (IsModuloAxis()) mask |= kMaskModulo;
    if (m_pDlg && m_pDlg->HasOption(opt::kTippen)) mask |= kMaskTippen;
    return mask;
}

std::span<const SControlEnable> CPageFahrdaten::EnableTable() {
    return kEnable;
}

bool CPageFahrdaten::CanTakeIstposition() const {
    // Taking the actual position needs level 3 or above and absolute-position mode.
    return GetLevel() >= 3 && Buffer()[kFdReglerart] == kArtAbsolutePosition;
}

// ---- File section "Fahrdaten" -------------------------------------------------------------

bool CPageFahrdaten::SaveConfig(CConfig& config) {
    return config.SaveTables(*this, kTables);
}

bool CPageFahrdaten::LoadConfig(CConfig& config) {
    // Cleared before the load and set by PutConfigValues on the first record the drive refuses;
    // the buffer is then rebuilt from the loaded table.
    m_bLoadFailed = false;
    const bool ok = config.LoadTables(*this, kTables, GetLevel());
    OnInitPage(-1);
    Show();
    // Records the drive did not take count as a failed load, as with every other page.
    return ok && !m_bLoadFailed;
}

bool CPageFahrdaten::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                     int index, bool forWriting) {
    (void)getId, (void)table;
    // Records 0..99 are addressed by index, and the index is the key prefix.
    if (index < 0 || index >= kRecords) return false;
    values.SetPrefix(std::to_string(index));
    if (forWriting) FahrdatenToConfig(m_aTable[size_t(index)], values);
    return true;
}

bool CPageFahrdaten::PutConfigValues(int putId, const CConfigValues& values,
                                     const SConfigSection& table, int index) {
    (void)putId, (void)table;
    if (index < 0 || index >= kRecords) return false;
    SFahrdatensatz r;
    // A record that fails to parse leaves its table entry as it was.
    if (!FahrdatenFromConfig(values, r)) return false;
    m_aTable[size_t(index)] = r;
    if (m_pDlg) m_pDlg->SetModified();
    // After the first record the drive did not take, the others are not sent: a drive that
    // is gone would keep the load waiting for each of them.
    if (GetLevel() > 2 && !m_bLoadFailed && !WriteRecords(index)) m_bLoadFailed = true;
    return true;
}
