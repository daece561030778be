/*
 * Runs the download page's requests to a bus module. Each button takes the window's fields first,
 * then calls Request, which keeps the request code in m_nRequest only while the link's
 * DownloadRequest runs; BuildRequest fills the outgoing record from that code, and ExchangeRecord
 * takes the replies. A download reads the file into the image, then sends stop, prepare, the
 * blocks in address order and finally load or test; m_nBlockFrom, m_nBlockTo and m_nEnd must be
 * set before the request that uses them. Remote re-points the link's bus address at the module and
 * refreshes the setup through it.
 */
#include "download/PageBusDL.h"

#include "download/DownloadTexts.h"
#include "drivelink/DriveContext.h"
#include "drivelink/InputCheck.h"
#include "drivelink/Intelhex.h"
#include "drivelink/SetupHost.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "platform/SysError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace {

using namespace svx;
using C = EBusDLControl;

// Every control is always visible and enabled at the access levels in kLevels; the address and
// Remote controls are locked separately by the view.
constexpr SControlEnable kEnable[] = {
    {int(C::Adresse), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Status), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Start), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Stop), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Load), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Test), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Programm), kAlwaysVisible, CPageBusDL::kLevels},
    {int(C::Remote), kAlwaysVisible, CPageBusDL::kLevels},
};

// Texts for the module state byte of the identity reply.
struct SStateText {
    uint8_t nState;
    const char* pszText;
};
// A state byte not listed here is shown as kOtherState.
constexpr SStateText kStates[] = {
    {CPageBusDL::kStateRun, "Run"},
    {CPageBusDL::kStateNo, "No"},
    {CPageBusDL::kStateDlFehler, "DL-Fehler"},
    {CPageBusDL::kStateStop, "Stop"},
};
// The same text serves two cases: an unknown module state, and a download that failed.
constexpr const char* kOtherState = "Fehler";
constexpr const char* kLoaded = "Loaded";
constexpr const char* kFailed = "Fehler";

// Type numbers 48000.. name the module "SVn", 49000.. a test module "SVnT".
struct STypeRange {
    int nFirst;
    int nLast;
    const char* pszFormat;
};
// The number within the range goes first, then the address: type 48012 at address 5 gives
// "SV12@5", and 49003 gives "SV3T@5".
constexpr STypeRange kTypes[] = {
    {48000, 48999, "SV%d@%d"},
    {49000, 49999, "SV%dT@%d"},
};

// The identity reply holds the info byte, the state byte and a 16-bit type word.
constexpr int kIdentityBytes = 4;

// Only the first "%1" and the first "%2" are replaced; a text without a placeholder comes back
// unchanged.
std::string Fill(unsigned id, const std::string& first, const std::string& second = {}) {
    std::string text = LoadString(id);
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
    if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
    return text;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

CPageBusDL::CPageBusDL()
    : m_strLabel(UnknownLabel(0)), m_pImage(std::make_unique<CDownloadImage>()) {}

CPageBusDL::~CPageBusDL() = default;

std::span<const SControlEnable> CPageBusDL::EnableTable() {
    return kEnable;
}

std::string CPageBusDL::ModuleLabel(int type, int address) {
    char text[48];
    for (const STypeRange& r : kTypes)
        if (type >= r.nFirst && type <= r.nLast) {
            // snprintf cuts a label longer than 47 characters instead of overrunning the buffer.
            std::snprintf(text, sizeof text, r.pszFormat, type - r.nFirst, address);
            return text;
        }
    // A type outside both ranges is printed whole: 51234 at address 5 gives "SV51234@5".
    std::snprintf(text, sizeof text, "SV%d@%d", type, address);
    return text;
}

std::string CPageBusDL::UnknownLabel(int address) {
    return "????@" + std::to_string(address);
}

const char* CPageBusDL::StateText(uint8_t state) {
    for (const SStateText& s : kStates)
        if (s.nState == state) return s.pszText;
    return kOtherState;
}

unsigned CPageBusDL::GetTitleId() {
    // 0 when there is no dialog or its hardware lacks the download function; kTitleId otherwise.
    return m_pDlg && m_pDlg->HasHardware(hw::kSvDownload) ? kTitleId : 0;
}

bool CPageBusDL::Notify(uint32_t value) {
    // Nothing is read with a refresh: the module is asked when the user says so.
    if (!IsRefresh(value)) Show();
    // The base class gets every value, refreshes included.
    return CPageSvx::Notify(value);
}

bool CPageBusDL::AddressLocked() const {
    const CSvxConnection* link = Link();
    // A missing link counts as unlocked.
    return link && link->GetBusAddress() != CSvxConnection::kNoBusAddress;
}

CUiHost* CPageBusDL::Ui() const {
    return m_pDlg ? m_pDlg->Ui() : nullptr;
}

void CPageBusDL::SyncRemote() {
    // Only clears the tick: Remote is never shown while the link has no bus address.
    if (m_bRemote && !AddressLocked()) m_bRemote = false;
}

void CPageBusDL::Show() {
    SyncRemote();
    if (m_pView) m_pView->ShowFields();
}

bool CPageBusDL::TakeView() {
    // Without a view there is nothing to take, so the action goes ahead.
    return !m_pView || m_pView->TakeFields();
}

bool CPageBusDL::TakeControls(int address, bool remote, std::string& refusal) {
    // A refused address stores neither the address nor the Remote tick.
    if (address < 0 || address > kMaxAddress) {
        refusal = IntegerRangeText(0, kMaxAddress);
        return false;
    }
    m_nAddress = address;
    m_bRemote = remote;
    return true;
}

// --- module requests -----------------------------------------------------------------------

bool CPageBusDL::Request(uint16_t code) {
    CSvxConnection* link = Link();
    if (!link) return false;
    // BuildRequest builds nothing while this is 0, so the code is cleared again right after the
    // exchange, whether or not it succeeded.
    m_nRequest = code;
    const bool ok = link->DownloadRequest(0);
    m_nRequest = 0;
    return ok;
}

uint32_t CPageBusDL::BuildRequest(CIntelHex& rec, ERequest kind, int, int) {
    // Returns 0 for any kind other than Page; otherwise the address byte goes in bits 16..23 and
    // the code in the low 16 bits, so address 5 gives 0x85 in bits 16..23.
    if (kind != ERequest::Page || m_nRequest == 0) return 0;
    if (m_nRequest == cmd::kDirectBlock) {
        std::span<const uint8_t> block = m_pImage->Bytes(m_nBlockFrom, m_nBlockTo);
        rec.AddBytes(block.data(), int(block.size()));
    } else if (m_nRequest == cmd::kDirectLoad || m_nRequest == cmd::kDirectTest) {
        // One past the last byte; a program that ends at 0xFFFF sends 0, as 16 bits count.
        rec.AddWord(uint16_t(m_nEnd));
    }
    return uint32_t(AddressByte()) << 16 | m_nRequest;
}

uint32_t CPageBusDL::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    // Replies to the other module requests are taken as they are, with no data read from them.
    if (code >= cmd::kDirectPrepare && code <= cmd::kDirectTest) return code;
    if (code != cmd::kDirectRead) return 0;
    // Another module's answer, or one of another length, is not this module's identity.
    if (rec.GetCount() != kIdentityBytes || (rec.GetAddress() & 0x7F) != m_nAddress) return 0;
    uint16_t type = 0;
    // The order of these reads follows the reply's layout: info byte, state byte, type word.
    rec.TakeByte(m_nInfo);
    rec.TakeByte(m_nState);
    rec.TakeWord(type);
    m_nType = type;
    m_bPresent = true;
    m_strLabel = ModuleLabel(type, m_nAddress);
    m_strStatus = StateText(m_nState);
    return code;
}

void CPageBusDL::OnStatus() {
    if (!TakeView()) return;
    m_bPresent = false;
    m_strLabel = UnknownLabel(m_nAddress);
    Show();
    Request(cmd::kDirectRead);
    Show();
}

void CPageBusDL::OnStart() {
    if (TakeView()) Request(cmd::kDirectStart);
}

void CPageBusDL::OnStop() {
    if (TakeView()) Request(cmd::kDirectStop);
}

// --- download ------------------------------------------------------------------------------

void CPageBusDL::OnDownload(bool test) {
    if (!TakeView()) return;
    CUiHost* ui = Ui();
    std::string path;
    if (!ui || !ui->AskOpenFile(kFilter, path)) return;
    std::string message;
    bool ok = false;
    {
        CWaitCursor wait(ui);
        // While this is set, the view disables the buttons, the address and Remote.
        m_bDownloading = true;
        Show();
        ok = Transfer(path, test, message);
        m_bDownloading = false;
    }
    m_strStatus = ok ? kLoaded : kFailed;
    // The progress is done; a failure keeps what the link said about it.
    if (ok && m_nPercentShown >= 0 && m_pDlg) m_pDlg->ShowStatusText(std::string());
    // Reset so that the next download's first ShowProgress always reports its percentage.
    m_nPercentShown = -1;
    Show();
    // ui cannot be null here, since a null ui returned above; an empty message leaves only the
    // status "Fehler".
    if (!message.empty()) ui->MessageBox(message, EMsgIcon::Stop);
}

bool CPageBusDL::Transfer(const std::string& path, bool test, std::string& message) {
    // With no total, the view hides the progress bar until the block count is known.
    m_nBlocksSent = m_nBlocksTotal = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        message = Fill(kIdHexOpen, Quoted(path), SysErrorText(errno));
        return false;
    }
    // ReadHexFile fills only the addresses the file names, so without this a previous file's bytes
    // would stay in the gaps.
    m_pImage->Clear();
    if (!m_pImage->ReadHexFile(file)) {
        message = Fill(kIdHexInvalid, Quoted(path), m_pImage->ErrorText());
        return false;
    }
    // Nothing to load: the module would be left without its program for nothing.
    if (!m_pImage->HasData()) {
        message = Fill(kIdHexEmpty, Quoted(path));
        return false;
    }
    // A refused stop or prepare returns with an empty message; the link's own report stands.
    if (!Request(cmd::kDirectStop) || !Request(cmd::kDirectPrepare)) return false;

    uint32_t lowest = m_pImage->Lowest();
    const uint32_t highest = m_pImage->Highest();
    // A start of 0x8E00 moves back to 0x8C00, so 0x8C00..0x8DFF is sent as 0x02 filler.
    if (lowest >= kFillFrom && lowest <= kFillTo) lowest = kFillFrom;
    // Rounded up: 250 bytes give 3 blocks, and the last one carries only 50 bytes because
    // m_nBlockTo stops at highest.
    m_nBlocksTotal = int((highest - lowest + kBlockSize - 1) / kBlockSize);
    ShowProgress();
    // The module takes the blocks in order; their addresses are not sent.
    for (uint32_t a = lowest; a < highest; a += kBlockSize) {
        m_nBlockFrom = a;
        m_nBlockTo = std::min<uint32_t>(a + kBlockSize, highest);
        if (!Request(cmd::kDirectBlock)) return false;
        ++m_nBlocksSent;
        ShowProgress();
    }
    // Set only once every block has been sent; BuildRequest puts it into the load or test request.
    m_nEnd = highest;
    return Request(test ? cmd::kDirectTest : cmd::kDirectLoad);
}

void CPageBusDL::ShowProgress() {
    // Integer percent: 1 of 3 blocks gives 33. The dialog is told only when the percent changes,
    // but the fields are redrawn after every block.
    const int percent = m_nBlocksTotal > 0 ? m_nBlocksSent * 100 / m_nBlocksTotal : 0;
    if (percent != m_nPercentShown && m_pDlg) {
        m_nPercentShown = percent;
        m_pDlg->ShowProgress(kIdProgress, percent);
    }
    if (m_pView) m_pView->ShowFields();
}

// --- remote --------------------------------------------------------------------------------

void CPageBusDL::OnRemote() {
    // Kept so that a refused input puts the box back to its state before the click.
    const bool wasRemote = m_bRemote;
    if (!TakeView()) {
        m_bRemote = wasRemote;
        Show();
        return;
    }
    CSetupHost* setup = m_pContext ? m_pContext->SetupHost() : nullptr;
    CSvxConnection* link = Link();
    // The link is changed only when the box is ticked; unticking leaves the link as it is, and the
    // tick is worked out again below.
    if (m_bRemote && setup && link) {
        CWaitCursor wait(Ui());
        // A logged-in session is closed before the address changes, and the level drops to 0.
        if (GetLevel() > 0) {
            link->Logout();
            setup->SetAccessLevel(0);
        }
        link->SetBusAddress(AddressByte());
        if (!link->Open(1, "")) {
            // Not reached through the module: back to the bus as it was, at level 1. Only a
            // link that is open again is shown as online.
            link->SetBusAddress(CSvxConnection::kNoBusAddress);
            if (link->Open(1, ""))
                setup->SetAccessLevel(1);
            else
                link->Close();
        } else if (!setup->RefreshFromDrive(false, 1)) {
            link->Close();
        } else {
            setup->SetAccessLevel(1);
        }
    }
    // Ticked while the link talks through a module (its address byte has the module bit).
    m_bRemote = link && link->GetBusAddress() != CSvxConnection::kNoBusAddress &&
                (link->GetBusAddress() & kModuleBit) != 0;
    // The setup page is shown again whatever the outcome, and the tick reflects what the link
    // ended up doing.
    if (setup) setup->ShowPage(*this);
    Show();
}
