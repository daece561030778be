#include "drivelink/SvxConnection.h"

#include "drivelink/PageSvx.h"
#include "drivelink/ProfibusPort.h"
#include "drivelink/SerialPort.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "platform/Encoding.h"

#include <utility>

namespace {

constexpr uint16_t kCodeIdentity = 0x0001;
constexpr uint16_t kCodeStatus = 0x1000;
constexpr uint16_t kCodeStatusPlain = 0x0000;
constexpr uint16_t kCodeStore = 0x1007;
constexpr uint16_t kCodeStep = 0x1008;
constexpr uint16_t kCodePassword = 0x1009;
constexpr uint16_t kCodeServicePassword = 0xFF04;
constexpr uint16_t kCodeLogout = 0xFE00;
constexpr uint16_t kCodeTraceStart = 10;
constexpr uint16_t kCodeTraceTrigger = 28;
constexpr uint16_t kCodeTraceSample = 0x0200;
constexpr uint16_t kCodeController = 32;

constexpr uint32_t kFeatureStatusBlock = 0x100;
constexpr uint32_t kOptionRecords = 0x8; // drive takes password and single step as records

constexpr unsigned kStrRecord = 181;
constexpr unsigned kStrNoPort = 224;
constexpr unsigned kStrBadRecord = 229;
constexpr unsigned kStrNoReply = 230;

// Login code by access level; level 5 logs in like level 4.
constexpr uint16_t kLoginCodes[] = {0xFE00, 0xFF00, 0xFF01, 0xFF02, 0xFF03, 0xFF03};

constexpr uint16_t kTraceModeMasks[] = {0x0000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0040, 0x0100,
                                        0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first word of a reply line, leading separators skipped.
std::string_view FirstWord(std::string_view line) {
    size_t begin = 0;
    while (begin < line.size() && IsSeparator(line[begin]))
        ++begin;
    size_t end = begin;
    while (end < line.size() && !IsSeparator(line[end]))
        ++end;
    return line.substr(begin, end - begin);
}

void AddText(CIntelHex& rec, const std::string& utf8) {
    std::string wire = svx::Utf8ToCp1252(utf8);
    rec.AddBytes(wire.data(), int(wire.size()));
}

} // namespace

CSvxConnection::CSvxConnection(CSvxHost* host) : m_pDlg(host) {}

CSvxConnection::~CSvxConnection() {
    // The pages may already be gone when the owner is torn down: log out without them.
    if (m_pPort && m_pDlg && m_pDlg->GetAccessLevel() != 0) {
        m_apPages.fill(nullptr);
        Logout();
    }
    m_nBusAddress = kNoBusAddress;
    m_pPort.reset();
}

void CSvxConnection::SetPage(ESvxPage role, CPageSvx* page) {
    if (role < ESvxPage::Count) m_apPages[size_t(role)] = page;
}

CPageSvx* CSvxConnection::GetPage(ESvxPage role) const {
    return role < ESvxPage::Count ? m_apPages[size_t(role)] : nullptr;
}

void CSvxConnection::SetPort(std::unique_ptr<CBusPort> port) {
    m_pPort = std::move(port);
    if (m_pPort) m_pPort->SetIdleHook([this] { KeepAlive(); });
}

std::unique_ptr<CBusPort> CSvxConnection::MakePort(const std::string& name) {
    if (m_fnPortFactory) return m_fnPortFactory(name);
    if (name == kProfibusName)
        return std::make_unique<CProfibusPort>(m_pDlg ? m_pDlg->Ui() : nullptr);
    return std::make_unique<CSerialPort>();
}

void CSvxConnection::KeepAlive() {
    if (!m_bBusy || !m_pDlg) return;
    if (!m_bLongWait) return PaintIfDue();
    // A store in the drive can take a minute: the status field counts the seconds.
    auto waited = std::chrono::steady_clock::now() - m_tLongWaitStart;
    int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    if (seconds >= 1 && seconds != m_nLongWaitShown_s) {
        m_nLongWaitShown_s = seconds;
        m_pDlg->ShowStatusText("Parameter werden im Antrieb gespeichert ... " +
                               std::to_string(seconds) + " s");
    }
    HandToWindow();
}

void CSvxConnection::PaintIfDue() {
    if (m_bBusy && m_pDlg && !m_bNoWindow &&
        std::chrono::steady_clock::now() - m_tWindow >= m_paintInterval)
        HandToWindow();
}

void CSvxConnection::HandToWindow() {
    CUiHost* ui = m_pDlg->Ui();
    if (!ui) return;
    // Whatever runs meanwhile finds the link busy and is refused, but it may already have
    // cleared or formatted the shared record: the exchange in progress gets its own back.
    CIntelHex rec = m_rec;
    std::string line = m_strLine;
    ui->KeepAlive();
    m_rec = rec;
    m_strLine = std::move(line);
    m_tWindow = std::chrono::steady_clock::now();
}

void CSvxConnection::ShowMessage(unsigned id) {
    if (m_pDlg) m_pDlg->ShowMessage(id);
}

void CSvxConnection::ShowSystemError(int number, const std::string& text) {
    if (m_pDlg && number != 0) m_pDlg->ShowError(number, &text);
}

void CSvxConnection::ShowStatusFor(uint16_t code) {
    if (code >= 0x0100 && code <= 0x0163) {
        int n = code - 0x0100;
        if (m_eStatusKind != EStatusKind::Record || m_nStatusRecord != n) {
            if (m_pDlg) m_pDlg->ShowStatusText(svx::FormatString(kStrRecord, n));
            m_eStatusKind = EStatusKind::Record;
            m_nStatusRecord = n;
        }
    } else if (code == kCodeStatusPlain || code == kCodeStatus) {
        if (m_eStatusKind != EStatusKind::Cleared) {
            if (m_pDlg) m_pDlg->ShowStatusText(std::string());
            m_eStatusKind = EStatusKind::Cleared;
        }
    } else {
        m_eStatusKind = EStatusKind::Other;
    }
}

uint32_t CSvxConnection::Transact(CPageSvx* target, bool noDispatch, int count) {
    // Asked for while the window paints during an exchange: refused, and nothing of the
    // running exchange is touched.
    if (m_bBusy) return 0;
    m_bReplied = false;
    ShowStatusFor(m_rec.GetCode());
    m_rec.Format(m_strLine);
    if (!m_pPort) return 0;
    struct SBusy {
        CSvxConnection& c;
        SBusy(CSvxConnection& conn, bool longWait) : c(conn) {
            c.m_bBusy = true;
            c.m_bLongWait = longWait;
        }
        ~SBusy() { c.m_bBusy = c.m_bLongWait = false; }
    } busy(*this, count > kBudget);

    bool ok = m_pPort->Transfer(m_strLine, count);
    if (ok && m_strLine == ":?\r@") {
        m_rec.Format(m_strLine);
        ok = m_pPort->Transfer(m_strLine, count);
    }
    // Exchanges back to back: the window still gets its events now and then.
    PaintIfDue();
    if (!ok) {
        // A vanished device says so; an adapter that got no answer in time (or has no such
        // station) leaves the drive as silent as an unanswered serial request does.
        if (m_pPort->ErrorNumber() != 0)
            ShowSystemError(m_pPort->ErrorNumber(), m_pPort->ErrorText());
        else
            ShowMessage(kStrNoReply);
        return 0;
    }

    std::string_view word = FirstWord(m_strLine);
    if (word.empty()) {
        m_rec.Clear();
        ShowMessage(kStrNoReply);
        return 0;
    }
    if (!m_rec.Parse(word)) {
        ShowMessage(kStrBadRecord);
        return kResultInvalid;
    }
    m_bReplied = true;
    if (m_pDlg) m_pDlg->ShowError(0, nullptr);

    if (m_rec.GetCode() == kResultError) {
        uint16_t number = 0;
        m_rec.TakeWord(number);
        std::string raw;
        if (m_rec.TakeAll(raw)) {
            std::string text = svx::Cp1252ToUtf8(raw);
            if (m_pDlg) m_pDlg->ShowError(number, &text);
        } else if (m_pDlg) {
            m_pDlg->ShowError(number, nullptr);
        }
        return kResultError;
    }
    if (!noDispatch && target) return target->ExchangeRecord(m_rec);
    return m_rec.GetCode();
}

void CSvxConnection::Address(uint16_t code) {
    m_rec.Clear();
    m_rec.SetAddress(GetBusAddressByte());
    m_rec.SetCode(code);
}

bool CSvxConnection::Attempts(CPageSvx* page, uint16_t code, int attempts, bool fill,
                              bool dispatch) {
    for (int i = 0; i < attempts; ++i) {
        Address(code);
        if (fill && (!page || page->ExchangeRecord(m_rec) != code)) return false;
        if (Echoed(Transact(page, !dispatch), code)) return true;
    }
    return false;
}

bool CSvxConnection::SendCommand(CPageSvx* page, uint16_t code) {
    return Attempts(page, code, 1, false, true);
}

bool CSvxConnection::SendFilled(CPageSvx* page, uint16_t code) {
    return Attempts(page, code, 1, true, true);
}

bool CSvxConnection::ReadBlock(CPageSvx* page, uint16_t code) {
    return Attempts(page, code, kAttempts, false, true);
}

bool CSvxConnection::WriteBlock(CPageSvx* page, uint16_t code) {
    return Attempts(page, code, kAttempts, true, false);
}

bool CSvxConnection::WriteReadBlock(CPageSvx* page, uint16_t code) {
    return Attempts(page, code, kAttempts, true, true);
}

bool CSvxConnection::ReadIdentity() {
    return SendCommand(GetPage(ESvxPage::Service), kCodeIdentity);
}

bool CSvxConnection::StoreInDrive() {
    // Cleared first: data left from the previous reply must not go out with it.
    Address(kCodeStore);
    m_tLongWaitStart = std::chrono::steady_clock::now();
    m_nLongWaitShown_s = -1;
    bool ok = Echoed(Transact(nullptr, true, kStoreBudget), kCodeStore);
    // The progress text goes once the drive has answered; a failure keeps its message.
    if (ok && m_nLongWaitShown_s >= 0 && m_pDlg) m_pDlg->ShowStatusText(std::string());
    return ok;
}

bool CSvxConnection::PollStatus() {
    uint16_t code =
        m_pDlg && m_pDlg->HasFeature(kFeatureStatusBlock) ? kCodeStatus : kCodeStatusPlain;
    bool ok = SendCommand(GetPage(ESvxPage::Status), code);
    if (m_pDlg) m_pDlg->SetOnline(ok);
    return ok;
}

bool CSvxConnection::ChangePassword(const std::string& oldPassword,
                                    const std::string& newPassword) {
    if (!m_pDlg || !m_pDlg->HasOption(kOptionRecords)) return false;
    Address(kCodePassword);
    AddText(m_rec, oldPassword);
    m_rec.AddByte(0);
    AddText(m_rec, newPassword);
    m_rec.AddByte(0);
    if (m_rec.HasError()) return false;
    return Echoed(Transact(GetPage(ESvxPage::Setup), false), kCodePassword);
}

bool CSvxConnection::SendServicePassword(const std::string& text) {
    Address(kCodeServicePassword);
    AddText(m_rec, text);
    if (m_rec.HasError()) return false;
    return Echoed(Transact(nullptr, true), kCodeServicePassword);
}

bool CSvxConnection::RawLine(const char* text) {
    m_strLine = text;
    if (!m_pPort || m_bBusy) return false;
    return m_pPort->Transfer(m_strLine, kBudget);
}

bool CSvxConnection::SingleStep(bool on) {
    if (!m_pDlg || !m_pDlg->HasOption(kOptionRecords)) return RawLine(on ? "STEP 1" : "STEP 0");
    Address(kCodeStep);
    m_rec.AddByte(on ? 1 : 0);
    return Echoed(Transact(GetPage(ESvxPage::Status), false), kCodeStep);
}

bool CSvxConnection::StepNext() {
    if (!m_pDlg || !m_pDlg->HasOption(kOptionRecords)) return RawLine("STEP");
    Address(kCodeStep);
    return Echoed(Transact(GetPage(ESvxPage::Status), false), kCodeStep);
}

bool CSvxConnection::BuiltRequest(ESvxPage role, ERequest kind, int n, int flag,
                                  bool emptyIsSuccess) {
    CPageSvx* page = GetPage(role);
    auto* builder = dynamic_cast<CRequestBuilder*>(page);
    if (!builder) return false;
    Address(0);
    uint32_t built = builder->BuildRequest(m_rec, kind, n, flag);
    uint16_t code = uint16_t(built & 0xFFFF);
    if (code == 0) return emptyIsSuccess;
    if (m_rec.HasError()) return false;
    m_rec.SetCode(code);
    bool ownAddress = role == ESvxPage::Download;
    uint8_t address = ownAddress ? uint8_t(built >> 16) : GetBusAddressByte();
    m_rec.SetAddress(address);
    if (!Echoed(Transact(page, flag != 0), code)) return false;
    // A module answers with its own address; a reply from another one is not ours.
    return !ownAddress || m_rec.GetAddress() == address;
}

bool CSvxConnection::ServiceRequest(int flag) {
    if (flag == 0 && !ReadIdentity()) return false;
    return BuiltRequest(ESvxPage::Service, ERequest::Page, 0, flag, true);
}

bool CSvxConnection::IoBusRequest(int flag) {
    return BuiltRequest(ESvxPage::IoBus, ERequest::Page, 0, flag, true);
}

bool CSvxConnection::DspTraceRequest(int flag) {
    return BuiltRequest(ESvxPage::DspTrace, ERequest::Page, 0, flag, true);
}

bool CSvxConnection::FahrdatenRequest(int flag) {
    return BuiltRequest(ESvxPage::Fahrdaten, ERequest::Page, 0, flag, true);
}

bool CSvxConnection::DownloadRequest(int flag) {
    return BuiltRequest(ESvxPage::Download, ERequest::Page, 0, flag, true);
}

bool CSvxConnection::ProfibusDpRequest(int which, int flag) {
    return BuiltRequest(ESvxPage::ProfibusDp, ERequest::Page, which, flag, true);
}

bool CSvxConnection::StartMotion(int n) {
    return BuiltRequest(ESvxPage::Fahrdaten, ERequest::Start, n, 0, false);
}

bool CSvxConnection::StopMotion() {
    return BuiltRequest(ESvxPage::Fahrdaten, ERequest::Stop, -1, 0, false);
}

bool CSvxConnection::TraceSample(int channel) {
    return SendCommand(GetPage(ESvxPage::Trace), uint16_t(kCodeTraceSample + channel));
}

bool CSvxConnection::TraceReadHeader() {
    uint16_t code = 29;
    if (!m_pDlg || !m_pDlg->HasOption(0x80))
        code = 11;
    else if (m_pDlg->HasOption(0x400))
        code = 31;
    else if (m_pDlg->HasOption(0x100))
        code = 34;
    return SendCommand(GetPage(ESvxPage::Trace), code);
}

uint16_t CSvxConnection::TraceModeMask(int modeIndex) {
    return kTraceModeMasks[modeIndex];
}

uint32_t CSvxConnection::TraceStart(int modeIndex, uint8_t r) {
    if (modeIndex < 0 || modeIndex >= int(std::size(kTraceModeMasks))) return 0;
    Address(kCodeTraceStart);
    m_rec.AddWord(TraceModeMask(modeIndex));
    m_rec.AddByte(r);
    return Transact(nullptr, true);
}

uint32_t CSvxConnection::TraceTrigger(int modeIndex, uint8_t a, uint8_t b, uint16_t c, uint16_t d) {
    if (modeIndex < 0 || modeIndex >= int(std::size(kTraceModeMasks))) return 0;
    Address(kCodeTraceTrigger);
    m_rec.AddWord(TraceModeMask(modeIndex));
    m_rec.AddByte(a);
    m_rec.AddByte(b);
    m_rec.AddWord(c);
    m_rec.AddWord(d);
    return Transact(nullptr, true);
}

bool CSvxConnection::ControllerRequest(uint16_t value) {
    Address(kCodeController);
    m_rec.AddWord(value);
    return Echoed(Transact(nullptr, true), kCodeController);
}

bool CSvxConnection::Open(int level, const std::string& password) {
    if (!m_pPort) SetPort(MakePort(m_strPort));
    if (!m_pPort || !m_pPort->Open(m_strPort)) {
        if (m_pPort) ShowSystemError(m_pPort->ErrorNumber(), m_pPort->ErrorText());
        Close();
        m_nError = kStrNoPort;
        return false;
    }
    m_nError = 0;
    if (level < 0) return true;

    CPageSvx* setup = GetPage(ESvxPage::Setup);
    m_strLine.clear();
    if (auto* ident = dynamic_cast<CBusIdentification*>(setup)) {
        if (ident->GetScanLine(m_strLine)) {
            m_pPort->Transfer(m_strLine, kBudget); // the scan's verdict is in the text
            if (!ident->EvaluateScan(m_strLine)) return false;
        }
    }

    if (level >= int(std::size(kLoginCodes))) return false;
    uint16_t code = kLoginCodes[level];
    Address(code);
    if (level >= 2) AddText(m_rec, password);
    if (m_rec.HasError()) return false;
    return Echoed(Transact(setup, false), code);
}

bool CSvxConnection::Logout() {
    Address(kCodeLogout);
    if (m_pDlg && m_pDlg->HasWindow()) m_pDlg->SetOnline(false);
    // Logging out ends a session, often on the program's way out, when the person's window
    // may be gone already: it is handed nothing meanwhile.
    bool noWindow = std::exchange(m_bNoWindow, true);
    uint32_t result = Transact(GetPage(ESvxPage::Setup), false);
    m_bNoWindow = noWindow;
    bool ok = Echoed(result, kCodeLogout);
    m_nBusAddress = kNoBusAddress;
    return ok;
}

void CSvxConnection::Close() {
    m_nBusAddress = kNoBusAddress;
    m_pPort.reset();
    if (auto* popup = dynamic_cast<CPopupOwner*>(GetPage(ESvxPage::Status))) popup->DiscardPopup();
}
