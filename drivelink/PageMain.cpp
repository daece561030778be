/*
 * Carries the main page's connection control. It reads the option list and identity when a
 * notification asks for them, and passes the login, logout and password records back with their
 * code. It scans a bus for drives when no bus address is set, switches the access level by logging
 * in or out, changes the password and lists the interfaces to choose from. m_nChecked holds the
 * level radio to show and is reset from the host's level whenever an attempt fails.
 */
#include "drivelink/PageMain.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "platform/Library.h"
#include "platform/SerialDevice.h"

namespace {

constexpr const char* kAdapterLibrary = "libprofi32sv955.so";
using namespace svx;

constexpr uint8_t kAllOptions = 0x1F;
constexpr unsigned kIdTransferError = 229;
constexpr unsigned kIdNoCommunication = 230;

} // namespace

const SControlEnable CPageMain::kEnable[3] = {
    {kIdChangePassword, kAlwaysVisible, 0x3C},
    {kIdPort, kAlwaysVisible, 0x01},
    // The drive answers which groups it resets from level 1, but resets them from level 3.
    {kIdDefaults, kAlwaysVisible, 0x38},
};

const char* const CPageMain::kLevelCaptions[kLevels] = {
    "&Offline",        "Online Level &1", "Online Level &2",
    "Online Level &3", "Online Level &4", "&Service",
};

std::string CPageMain::ToUpper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int CPageMain::HostLevel() const {
    return m_pDlg ? m_pDlg->GetAccessLevel() : 0;
}
CUiHost* CPageMain::Ui() const {
    return m_pDlg ? m_pDlg->Ui() : nullptr;
}

void CPageMain::ShowView() {
    if (m_pView) m_pView->ShowFields();
}

// --- notifications and records ---------------------------------------------------------

bool CPageMain::Notify(uint32_t value) {
    // A write of the option list that succeeds but whose read-back fails ends the notification
    // with false; a failed write alone goes on to read the identity.
    if ((value & kReadFirst) && m_pSetup) {
        CSvxConnection& link = m_pSetup->Link();
        if (link.WriteBlock(this, cmd::kOptionList) && !link.ReadBlock(this, cmd::kOptionList))
            return false;
        if (!link.ReadBlock(link.GetPage(ESvxPage::Service), cmd::kIdentity)) return false;
    }
    // A value below 256 becomes the level radio to check.
    if (m_pView && value < 256) {
        m_nChecked = int(value);
        ShowView();
    }
    return CPageSvx::Notify(value);
}

int CPageMain::OnInitPage(int index) {
    m_nChecked = HostLevel();
    if (m_pSetup) m_pSetup->Link().SetPortName(m_strPort);
    return CPageSvx::OnInitPage(index);
}

uint32_t CPageMain::ExchangeRecord(CIntelHex& rec) {
    uint16_t code = rec.GetCode();
    if ((code >= cmd::kLogin1 && code <= cmd::kLogin4) || code == cmd::kLogout ||
        code == cmd::kChangePassword)
        return code;
    if (code != cmd::kOptionList || !m_pDlg) return 0;
    // An empty record clears the options and gets kAllOptions added as its data.
    if (rec.GetCount() == 0) {
        m_pDlg->SetOptions(0);
        rec.AddByte(kAllOptions);
        return code;
    }
    if (rec.GetCount() < 2) return 0;
    uint16_t word = 0;
    // The record starts with a hardware word followed by one byte per set option bit. For example
    // bytes 00 05 02 03 give word 5 and options 0x0C; bit numbers from 32 up are ignored.
    rec.TakeWord(word);
    uint32_t options = 0;
    int listed = rec.GetCount();
    for (uint8_t bit = 0; rec.TakeByte(bit);)
        if (bit < 32) options |= 1u << bit;
    uint32_t hardware = m_pDlg->GetHardware();
    // With kHardwareWord among the options the word replaces the hardware mask; otherwise the word
    // can only clear bits that lie in kFromOptionWord.
    if (options & opt::kHardwareWord)
        hardware = word;
    else
        hardware &= ~(hw::kFromOptionWord & ~uint32_t(word));
    // listed counts the option bytes after the word; any of them marks the status-block feature.
    if (listed > 0) m_pDlg->SetFeatures(m_pDlg->GetFeatures() | feature::kStatusBlock);
    m_pDlg->SetOptions(options);
    m_pDlg->SetHardware(hardware);
    return code;
}

// --- bus identification ----------------------------------------------------------------

bool CPageMain::GetScanLine(std::string& line) {
    if (m_bScanning || !m_pSetup) return false;
    if (m_pSetup->Link().GetBusAddress() != CSvxConnection::kNoBusAddress) return false;
    line = CSvxConnection::kScanLine;
    return true;
}

bool CPageMain::EvaluateScan(const std::string& reply) {
    if (m_bScanning) return true;
    if (reply.empty()) {
        // Nothing came back at all: say so, as any other exchange would.
        if (m_pDlg) m_pDlg->ShowMessage(kIdNoCommunication);
        return false;
    }
    if (reply.back() != '@') {
        // A reply cut short by "@" in its middle, or line noise: nothing usable came back.
        if (m_pDlg) m_pDlg->ShowMessage(kIdTransferError);
        return false;
    }
    size_t colon = reply.find(':');
    // A reply without room for eight hex digits starting three characters after the colon changes
    // nothing and still returns true.
    if (colon == std::string::npos || colon + 3 + 8 > reply.size()) return true;
    std::string hex = reply.substr(colon + 3, 8);
    if (!std::all_of(hex.begin(), hex.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return true;
    uint32_t v = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
    unsigned hi = v >> 24, lo = (v >> 16) & 0xFF, n = (v >> 8) & 0xFF, c = v & 0xFF;
    // A reply whose fields fail these checks is ignored; n sets how many bus addresses are probed.
    if (hi != 0x10 || lo != 0x01 || n + c != 0xEF) return true;

    CSvxConnection& link = m_pSetup->Link();
    if (n < 2) {
        link.SetBusAddress(CSvxConnection::kNoBusAddress);
        return true;
    }
    // While the addresses are probed, m_bScanning makes GetScanLine and EvaluateScan step aside.
    m_bScanning = true;
    std::vector<std::string> texts;
    std::vector<int> addresses;
    auto* id = dynamic_cast<CDriveIdentity*>(link.GetPage(ESvxPage::Service));
    // Each address from 1 to n is opened at level 1 with no password. Only those that return an
    // identity are offered, and a missing identity text is replaced by a numbered name.
    for (unsigned a = 1; a <= n; ++a) {
        link.SetBusAddress(int(a));
        if (id) id->ForgetIdentity();
        if (!link.Open(1, "") || !link.ReadIdentity()) continue;
        std::string text = id ? id->GetIdentityText() : std::string();
        if (text.empty()) text = "Antrieb " + std::to_string(a);
        texts.push_back(text);
        addresses.push_back(int(a));
    }
    int chosen = Ui() ? Ui()->ChooseDrive(texts) : -1;
    // A cancelled or out-of-range choice leaves the last probed address, n, set.
    if (chosen >= 0 && chosen < int(addresses.size())) link.SetBusAddress(addresses[chosen]);
    // The drive now reached reads its identity again with the refresh.
    if (id) id->ForgetIdentity();
    m_bScanning = false;
    return true;
}

// --- user actions ----------------------------------------------------------------------

void CPageMain::OnPortChanged(const std::string& name) {
    m_strPort = name;
    if (m_pSetup) m_pSetup->Link().SetPortName(name);
}

void CPageMain::OnLevelClicked(int level) {
    if (!m_pSetup || level < 0 || level >= kLevels) return;
    int current = HostLevel();
    // Going offline logs out and closes only when a level is active; the radios are reset either
    // way.
    if (level == 0) {
        if (current != 0) {
            m_pSetup->Link().Logout();
            m_pSetup->Link().Close();
            m_pSetup->SetAccessLevel(0);
        }
        RestoreRadios();
        return;
    }
    // Level 4 and service log in with the same code: switching between them sends nothing.
    if ((level == 4 && current == 5) || (level == 5 && current == 4)) {
        m_pSetup->SetAccessLevel(level);
        m_nChecked = level;
        ShowView();
        return;
    }
    ChangeLevel(level);
}

void CPageMain::ChangeLevel(int level) {
    int current = HostLevel();
    if (level == current) return;
    m_nChecked = -1;
    ShowView();
    std::string password;
    // A password is asked for on any step up except to level 1, and never on a step down. It is
    // cut to kMaxPassword characters and upper-cased.
    if (level != 1 && level >= current) {
        if (!Ui() || !Ui()->AskPassword("Passwort eingeben", password)) {
            RestoreRadios();
            return;
        }
        password = ToUpper(password.substr(0, kMaxPassword));
    }
    CSvxConnection& link = m_pSetup->Link();
    CWaitCursor wait(Ui());
    // The error box tells what went wrong with this attempt, not with an earlier one.
    if (m_pDlg) m_pDlg->ShowError(0, nullptr);
    // Levels above 4 open the link at level 4. The new level counts only when the link opens and
    // the refresh from the drive succeeds.
    if (link.Open(std::min(level, 4), password) && m_pSetup->RefreshFromDrive(false, level)) {
        m_pSetup->SetAccessLevel(level);
        m_nChecked = level;
        ShowView();
        return;
    }
    ErrorBox(211);
    RestoreRadios();
}

void CPageMain::RestoreRadios() {
    m_nChecked = HostLevel();
    ShowView();
    if (m_pSetup && m_nChecked == 0 &&
        m_pSetup->Link().GetBusAddress() == CSvxConnection::kNoBusAddress)
        m_pSetup->Link().Close();
}

void CPageMain::ErrorBox(unsigned fallbackId) {
    if (!Ui()) return;
    // The dialog's last error text comes first; the string table's fallback is used only when that
    // text is empty.
    std::string text = m_pDlg ? m_pDlg->LastErrorText() : std::string();
    if (text.empty()) text = svx::LoadString(fallbackId);
    Ui()->MessageBox(text, EMsgIcon::Stop);
}

void CPageMain::OnFactoryDefaults() {
    if (m_pDlg) m_pDlg->PostCommand(kCommandFactoryDefaults);
}

void CPageMain::OnChangePassword() {
    if (!m_pSetup || !Ui()) return;
    std::string oldPw, newPw, confirm;
    if (!Ui()->AskChangePassword(oldPw, newPw, confirm)) return;
    // All three entries are cut and upper-cased as at login, so the match is judged on the forms
    // that are sent.
    oldPw = ToUpper(oldPw.substr(0, kMaxPassword));
    newPw = ToUpper(newPw.substr(0, kMaxPassword));
    confirm = ToUpper(confirm.substr(0, kMaxPassword));
    if (newPw != confirm) {
        Ui()->MessageBox(svx::LoadString(227), EMsgIcon::Warning);
        return;
    }
    if (m_pDlg) m_pDlg->ShowError(0, nullptr); // the box must not show an older error
    if (m_pSetup->Link().ChangePassword(oldPw, newPw))
        Ui()->MessageBox(svx::LoadString(212), EMsgIcon::Information);
    else
        ErrorBox(210);
}

std::vector<svx::SSerialPortInfo> CPageMain::FoundInterfaces() {
    std::vector<svx::SSerialPortInfo> list = svx::ListSerialPorts();
    svx::CLibrary adapter;
    // The adapter entry is listed only when its library can be loaded.
    if (adapter.Load(kAdapterLibrary)) list.push_back({CSvxConnection::kProfibusName, {}});
    return list;
}

std::vector<svx::SSerialPortInfo> CPageMain::InterfaceList() const {
    std::vector<svx::SSerialPortInfo> list = FoundInterfaces();
    // The stored name stays choosable even when it is not (or no longer) found.
    bool stored = m_strPort.empty();
    for (const auto& p : list)
        stored = stored || p.strName == m_strPort;
    if (!stored) list.push_back({m_strPort, {}});
    return list;
}

std::string CPageMain::PreselectPort(const std::string& stored,
                                     const std::vector<svx::SSerialPortInfo>& found) {
    // With nothing found the stored name is kept; with nothing stored the first found entry is
    // preselected.
    if (found.empty()) return stored;
    if (stored.empty()) return found.front().strName;
    const std::string path = svx::SerialDevicePath(stored);
    for (const auto& p : found)
        if (p.strName == stored || p.strName == path) return stored;
    // A path typed in earlier (a pseudo-terminal, a link to an adapter) that is still there;
    // a ttyS node is there on every machine, a port only where a UART answers (then found).
    if (stored != CSvxConnection::kProfibusName && path.rfind("/dev/ttyS", 0) != 0 &&
        ::access(path.c_str(), F_OK) == 0)
        return stored;
    return found.front().strName;
}
