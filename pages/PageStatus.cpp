/*
 * Decodes the drive's status reply and presents it on two pages. TakeBlock reads the first 24
 * bytes through the kWire layout into a value array. PageLamps and StatusGroupWord turn the
 * status, fault and warning words into lamp states in kStatusLamps order, and ValueText formats
 * values through the page's unit conversion, or in factory units without one. CPageStatus lets the
 * dialog poll, takes replies in ExchangeRecord, and opens or closes the quick-stop popup from the
 * reply's quick-stop bits. CPageShowStatus requests status itself, keeps replies in m_anReceived
 * and moves them to the shown values and lamps only in Refresh.
 */
#include "pages/PageStatus.h"

#include "drivelink/DriveContext.h"
#include "drivelink/Intelhex.h"
#include "drivelink/PageMain.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"
#include "pages/Schnellstopp.h"
#include "pages/Umrechnung.h"

#include <algorithm>

namespace {

using svx::EWire;
using namespace svx::status;

// The 24 bytes every status reply starts with.
constexpr svx::SWireField kWire[] = {
    {EWire::U8, kBremsspannung}, {EWire::U16, kZwischenkreis},  {EWire::I16, kTempElektronik},
    {EWire::I16, kTempMotor},    {EWire::I16, kMoment},         {EWire::I16, kGeschwindigkeit},
    {EWire::I32, kPositionIst},  {EWire::I16, kRegeldifferenz}, {EWire::I8, kFahrdatensatz},
    {EWire::U16, kStoerWort},    {EWire::U16, kWarnWort},       {EWire::U16, kStatusWort},
};
// The field sizes add up to the 24 bytes: 1 + 2 + 4×2 + 4 + 2 + 1 + 3×2.
constexpr svx::SWireBlock kStatusBlock{kWire};

// Longer passwords are cut to this many characters before upper-casing.
constexpr int kMaxPassword = 8;

// Without a System page the values are shown in the factory units.
const CUmrechnung& FactoryConversion() {
    // Built once on first use and shared by every page that has no conversion.
    static const CUmrechnung conversion;
    return conversion;
}

const CUmrechnung& ConversionOf(const CPageSvx& page) {
    const CUmrechnung* conversion = page.Umrechnung();
    return conversion ? *conversion : FactoryConversion();
}

// All bits except LevelBit(0), so the quick-stop control is enabled at any level other than 0.
constexpr uint32_t kLoggedIn = ~LevelBit(0);
constexpr SControlEnable kEnable[] = {
    {CPageStatus::kSchnellstopp, kAlwaysVisible, kLoggedIn},
};

} // namespace

using G = EStatusGroup;
// Each lamp is one bit of one group word, and the array order is the lamp index used by PageLamps
// and Refresh. Warning bits 5, 6, 8 to 12 and 14 have no lamp.
const std::array<SStatusLamp, kStatusLampCount> kStatusLamps = {{
    {G::Status, 0, "Warnung", "Warnung"},
    {G::Status, 1, "Störung", "Störung"},
    {G::Status, 2, "Bearb. Datensatz", "Bearb. Datensatz"},
    {G::Status, 3, "Sollwert erreicht", "Sollwert erreicht"},
    {G::Status, 4, "Endschalter rechts", "Endschalter rechts"},
    {G::Status, 5, "Endschalter links", "Endschalter links"},
    {G::Status, 6, "Referenzfahrt aktiv", "Referenzfahrt"},
    {G::Status, 7, "Schnellstopp", "Schnellstopp"},
    {G::Status, 8, "Antrieb steht", "Antrieb steht"},
    {G::Status, 9, "Feldbus aktiv", "Feldbus aktiv"},
    {G::Status, 10, "Regelfehler", "Regelfehler"},
    {G::Status, 11, "Motor stromlos", "Motor stromlos"},
    {G::Status, 12, "Zwischenhalt", "Zwischenhalt"},
    {G::Status, 13, "Einzelschrittbetrieb", "Einzelschrittbetrieb"},
    {G::Status, 14, "Einzelschritt Pause", "Einzelschritt Pause"},
    {G::Status, 15, "Referenz gesetzt", "Referenz gesetzt"},
    {G::Stoerung, 0, "Zwischenkreisspg. unterschritten", "Zwischenkreisspg. unterschritten"},
    {G::Stoerung, 1, "Bremsspg außerhalb Toleranz", "Bremsspg außerhalb Toleranz"},
    {G::Stoerung, 2, "Motortemp. überschritten", "Motortemp. überschritten"},
    {G::Stoerung, 3, "Elektroniktemp. überschritten", "Elektroniktemp. überschritten"},
    {G::Stoerung, 4, "Zwischenkreisspg. überschritten", "Zwischenkreisspg. überschritten"},
    {G::Stoerung, 5, "Schnellstopp", "Schnellstopp"},
    {G::Stoerung, 6, "Antrieb nicht referenziert", "Antrieb nicht referenziert"},
    {G::Stoerung, 7, "Motorstrom überschritten", "Motorstrom überschritten"},
    {G::Stoerung, 8, "Fahrauftrag nicht ausführbar", "Fahrauftrag nicht ausführbar"},
    {G::Stoerung, 9, "Definition Softwareendschalter", "Definition Softwareendschalter"},
    {G::Stoerung, 10, "Antrieb blockiert", "Antrieb blockiert"},
    {G::Stoerung, 11, "Interner Fehler", "Interner Fehler"},
    {G::Stoerung, 12, "Positionsgeber", "Positionsgeber"},
    {G::Stoerung, 13, "externer Positionsgeber", "externer Positionsgeber"},
    {G::Warnung, 0, "Zwischenkreisspg. unterschritten", "Zwischenkreisspg. unterschritten"},
    {G::Warnung, 1, "Bremsspg außerhalb Toleranz", "Bremsspg außerhalb Toleranz"},
    {G::Warnung, 2, "Motortemp. überschritten", "Motortemp. überschritten"},
    {G::Warnung, 3, "Elektroniktemp. überschritten", "Elektroniktemp. überschritten"},
    {G::Warnung, 4, "Schleppfehler", "Schleppfehler"},
    {G::Warnung, 7, "Derating", "Derating"},
    {G::Warnung, 13, "externer Positionsgeber", "externer Positionsgeber"},
    {G::Warnung, 15, "Referenz externer Positionsgeber", "Referenz externer Positionsgeber"},
}};

const char* StatusGroupCaption(EStatusGroup group) {
    switch (group) {
    case G::Status:
        return "Status";
    case G::Stoerung:
        return "Störung";
    case G::Warnung:
        return "Warnung";
    }
    // Reached only for a value outside the three groups.
    return "";
}

uint16_t StatusGroupWord(const TStatusValues& values, EStatusGroup group) {
    switch (group) {
    case G::Status:
        return uint16_t(values[kStatusWort]);
    case G::Stoerung:
        return uint16_t(values[kStoerWort]);
    case G::Warnung:
        return uint16_t(values[kWarnWort]);
    }
    // A group outside the three enumerators reads as a word with no bits set.
    return 0;
}

namespace svx::status {

bool TakeBlock(const CIntelHex& rec, TStatusValues& values) {
    // A reply shorter than the block is refused before any bytes are copied.
    if (rec.GetCount() < kBlockSize) return false;
    // The codec takes a block of exactly its size: the longer forms give their first 24 bytes.
    CIntelHex front;
    front.AddBytes(rec.Data(), kBlockSize);
    TStatusValues taken{};
    // Decoding into a temporary leaves values untouched when the decoder fails.
    if (!DecodeBlock(front, kStatusBlock, 0, std::span(taken))) return false;
    values = taken;
    return true;
}

std::string ValueText(const TStatusValues& v, int value, const CUmrechnung& u) {
    // Torque, speed, actual position and control deviation go through the conversion. Other
    // indexes in range print as plain integers, and indexes outside the range give an empty
    // string.
    switch (value) {
    case kMoment:
        return u.TorqueText(v[kMoment]);
    case kGeschwindigkeit:
        return u.SpeedText(v[kGeschwindigkeit]);
    case kPositionIst:
    case kRegeldifferenz:
        return u.PositionText(v[size_t(value)]);
    default:
        return value >= 0 && value < kStatusValueCount ? std::to_string(v[size_t(value)])
                                                       : std::string();
    }
}

SStatusLabels Labels(const CUmrechnung& u) {
    return {std::string(u.SpeedName()) + ":", std::string(u.TorqueName()) + ":", u.PositionUnit(),
            u.SpeedUnit(), u.TorqueUnit()};
}

TLampStates PageLamps(const TStatusValues& values) {
    TLampStates lamps;
    for (size_t i = 0; i < kStatusLamps.size(); ++i) {
        const bool set =
            (StatusGroupWord(values, kStatusLamps[i].group) >> kStatusLamps[i].bit) & 1;
        // Each lamp's pair holds the bit and its inverse.
        lamps[i] = {set, !set};
    }
    return lamps;
}

} // namespace svx::status

std::string CStatusDisplay::ValueText(int value) const {
    return svx::status::ValueText(m_anValues, value, Conversion());
}

SStatusLabels CStatusDisplay::Labels() const {
    return svx::status::Labels(Conversion());
}

// ---- the page ---------------------------------------------------------------------------

std::span<const SControlEnable> CPageStatus::EnableTable() {
    return kEnable;
}

CPageStatus::CPageStatus() : CPolledPageSvx(0) {}

// Closes the popup through the dialog before the unique_ptr frees it.
CPageStatus::~CPageStatus() {
    CloseQuickStop();
}

const CUmrechnung& CPageStatus::Conversion() const {
    return ConversionOf(*this);
}

int CPageStatus::OnPoll() {
    // A tab page calls the link itself; an exchange running below (the window answering
    // meanwhile) leaves this round out.
    CSvxConnection* link = Link();
    // The round is skipped at level 0, without a link, or while another exchange is running.
    if (GetLevel() == 0 || !link || link->IsBusy()) return 0;
    m_pDlg->PollStatus();
    return 0;
}

uint32_t CPageStatus::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    const int count = rec.GetCount();
    // Step replies pass through untouched.
    if (code == svx::cmd::kStep) return code;
    // The plain status command must answer with exactly the block size, while the full one may be
    // longer.
    const bool block = (code == svx::cmd::kStatusPlain && count == kBlockSize) ||
                       (code == svx::cmd::kStatus && count >= kBlockSize);
    // A record that is not a status block, or fails to decode, leaves values, lamps and the popup
    // as they were.
    if (!block || !TakeBlock(rec, m_anValues)) return kNoBlock;
    m_lamps = PageLamps(m_anValues);

    // The quick-stop bits travel in byte 33 of the longer reply.
    const bool hasByte = count > kQuickStopByte;
    // Without byte kQuickStopByte the bits count as 0, which closes the popup.
    const uint8_t bits = hasByte ? uint8_t(rec.Data()[kQuickStopByte] & kQuickStopBits) : 0;
    if (bits == 0) {
        CloseQuickStop();
    } else {
        // The popup opens only once and stays open while bits remain set.
        if (!m_pSchnellstopp) OpenQuickStop();
        // The drive stopped under the PC's control: the operator gets the level that ends it.
        if (bits != m_nQuickStop && (bits & kQuickStopPc) && m_pDlg && m_pDlg->GetAccessLevel() < 4)
            m_pDlg->SetAccessLevel(4);
    }
    // Only replies that carry the byte update m_nQuickStop. The level is therefore raised when the
    // bits change with the PC bit set, not on every reply while they stay the same, so a level the
    // operator lowers afterwards is not raised again by identical replies.
    if (hasByte) m_nQuickStop = bits;

    if (m_pDlg) m_pDlg->SetDriveState(uint16_t(m_anValues[kStatusWort]));
    if (m_pView) m_pView->ShowFields();
    return code;
}

void CPageStatus::OnShowPage() {
    if (m_pView) m_pView->ShowFields();
}

int CPageStatus::CanOptions(int flag) {
    // Flag 0 is accepted without asking.
    if (flag == 0) return 1;
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    if (!ui) return 0;
    // A suspended period is replaced by the default as the value first offered, and the period
    // changes only when the user confirms a different one.
    const uint32_t current = GetPeriod() != kSuspended ? GetPeriod() : GetDefaultPeriod();
    uint32_t period = current;
    if (ui->AskUpdateTime(period) && period != current) SetPeriod(period);
    return 1;
}

void CPageStatus::DiscardPopup() {
    CloseQuickStop();
}

void CPageStatus::OpenQuickStop() {
    m_pSchnellstopp = std::make_unique<CSchnellstopp>();
    // With a drive context the popup is attached to it, and otherwise to the main dialog.
    if (m_pContext)
        m_pSchnellstopp->Attach(*m_pContext);
    else
        m_pSchnellstopp->SetMainDlg(m_pDlg);
    if (m_pDlg) m_pDlg->OpenPopup(*m_pSchnellstopp);
}

void CPageStatus::CloseQuickStop() {
    // Does nothing without a popup, so the destructor, DiscardPopup and status replies can all
    // call it.
    if (!m_pSchnellstopp) return;
    if (m_pDlg) m_pDlg->ClosePopup(*m_pSchnellstopp);
    m_pSchnellstopp.reset();
}

bool CPageStatus::OnAnzeigen() {
    return m_pDlg && m_pDlg->ShowMonitor(CSvxHost::kMonitorStatus);
}

bool CPageStatus::SchnellstoppEnabled() const {
    return GetLevel() != 0 && m_pDlg && m_pDlg->HasOption(svx::opt::kQuickStop);
}

bool CPageStatus::OnSchnellstopp() {
    if (!m_pDlg) return false;
    // An open popup is raised instead of asking for the password again.
    if (m_pSchnellstopp) {
        m_pDlg->RaisePopup(*m_pSchnellstopp);
        return true;
    }
    CUiHost* ui = m_pDlg->Ui();
    std::string password;
    if (!ui || !ui->AskPassword("Passwort eingeben", password)) return false;
    // The entry is cut to kMaxPassword characters and upper-cased before it is sent.
    password = CPageMain::ToUpper(password.substr(0, kMaxPassword));
    CSvxConnection* link = Link();
    const bool ok = link && link->SendServicePassword(password);
    // The local copy is overwritten with zeros once the send has returned, whether it succeeded or
    // not.
    std::fill(password.begin(), password.end(), '\0');
    if (!ok) {
        std::string text = m_pDlg->LastErrorText();
        // An empty error text from the dialog falls back to the kStrFailed string.
        if (text.empty()) text = svx::LoadString(kStrFailed);
        ui->MessageBox(text, EMsgIcon::Stop);
    }
    return ok;
}

// ---- the monitor ------------------------------------------------------------------------

const CUmrechnung& CPageShowStatus::Conversion() const {
    return ConversionOf(*this);
}

// Clears the values, lamps and shown words, so the first Refresh treats every set bit as a change.
int CPageShowStatus::OnInitPage(int index) {
    m_anValues = {};
    m_lamps = {};
    std::fill(std::begin(m_anShown), std::end(m_anShown), uint16_t(0));
    return CPolledPageSvx::OnInitPage(index);
}

int CPageShowStatus::OnPoll() {
    // A failed request is reported through a notice; the poll itself always returns 0.
    if (!RequestCommand(svx::cmd::kStatus)) PostNotice(kNoticeFailed);
    return 0;
}

uint32_t CPageShowStatus::ExchangeRecord(CIntelHex& rec) {
    // Replies are kept in m_anReceived and announced with kNoticeData; they reach m_anValues and
    // the lamps only in Refresh.
    if (rec.GetCode() != svx::cmd::kStatus || !TakeBlock(rec, m_anReceived)) return kNoBlock;
    PostNotice(kNoticeData);
    return svx::cmd::kStatus;
}

void CPageShowStatus::Refresh() {
    for (size_t i = 0; i < kStatusLamps.size(); ++i) {
        const SStatusLamp& lamp = kStatusLamps[i];
        const size_t g = size_t(lamp.group);
        // Only lamps whose bit differs from the word last shown are rewritten. A shown status word
        // of 0x0001 and a received 0x0003 differ in bit 1, so only the Status lamp for bit 1,
        // Störung, is set to {true, true}.
        const uint16_t changed = StatusGroupWord(m_anReceived, lamp.group) ^ m_anShown[g];
        if (!((changed >> lamp.bit) & 1)) continue;
        const bool set = (StatusGroupWord(m_anReceived, lamp.group) >> lamp.bit) & 1;
        m_lamps[i] = {set, set};
    }
    // The shown words are updated after the loop, so every lamp is compared against the same
    // previous state.
    for (EStatusGroup g : {G::Status, G::Stoerung, G::Warnung})
        m_anShown[size_t(g)] = StatusGroupWord(m_anReceived, g);
    m_anValues = m_anReceived;
}
