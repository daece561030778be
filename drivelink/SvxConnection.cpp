#include "drivelink/SvxConnection.h"

#include "drivelink/PageSvx.h"
#include "drivelink/ProfibusPort.h"
#include "drivelink/Protocol.h"
#include "drivelink/SerialPort.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "platform/Encoding.h"

#include <utility>

namespace {

using namespace svx;

constexpr unsigned kStrRecord = 181;
constexpr unsigned kStrNoPort = 224;
constexpr unsigned kStrBadRecord = 229;
constexpr unsigned kStrNoReply = 230;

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
    // The pages may already be gone when the owner is torn down: log out without them. A
    // drive logged in while the window has no level is logged out without the window too,
    // which may be the owner being torn down.
    const bool atLevel = m_pDlg && m_pDlg->GetAccessLevel() != 0;
    if (m_pPort && (atLevel || m_bLoggedIn)) {
        m_apPages.fill(nullptr);
        if (!atLevel) m_pDlg = nullptr;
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

// While the port waits for a reply the window keeps answering; every exchange it might start
// meanwhile is refused (see Busy), so nothing runs re-entrantly on the shared record.
void CSvxConnection::KeepAlive() {
    if (!m_bBusy || !m_pDlg || m_bNoWindow) return;
    if (!m_bLongWait) return PaintIfDue();
    // A store in the drive can take a minute: the status field counts the seconds.
    auto waited = m_pClock->Now() - m_tLongWaitStart;
    int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    if (seconds >= 1 && seconds != m_nLongWaitShown_s) {
        m_nLongWaitShown_s = seconds;
        m_pDlg->ShowStatusText("Parameter werden im Antrieb gespeichert ... " +
                               std::to_string(seconds) + " s");
    }
    HandToWindow();
}

void CSvxConnection::PaintIfDue() {
    if (m_bBusy && m_pDlg && !m_bNoWindow && m_pClock->Now() - m_tWindow >= m_paintInterval)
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
    m_tWindow = m_pClock->Now();
}

CSvxConnection::CBusyScope::CBusyScope(CSvxConnection& conn, bool longWait) : m_conn(conn) {
    m_conn.m_bBusy = true;
    m_conn.m_bLongWait = longWait;
}

CSvxConnection::CBusyScope::~CBusyScope() {
    m_conn.m_bBusy = m_conn.m_bLongWait = false;
}

void CSvxConnection::ShowMessage(unsigned id) {
    if (m_pDlg) m_pDlg->ShowMessage(id);
}

void CSvxConnection::ShowSystemError(int number, const std::string& text) {
    if (m_pDlg && number != 0) m_pDlg->ShowError(number, &text);
}

void CSvxConnection::ShowStatusFor(uint16_t code) {
    if (cmd::IsRecord(code)) {
        int n = code - cmd::kRecordFirst;
        if (m_eStatusKind != EStatusKind::Record || m_nStatusRecord != n) {
            if (m_pDlg) m_pDlg->ShowStatusText(svx::FormatString(kStrRecord, n));
            m_eStatusKind = EStatusKind::Record;
            m_nStatusRecord = n;
        }
    } else if (code == cmd::kStatusPlain || code == cmd::kStatus) {
        if (m_eStatusKind != EStatusKind::Cleared) {
            if (m_pDlg) m_pDlg->ShowStatusText(std::string());
            m_eStatusKind = EStatusKind::Cleared;
        }
    } else {
        m_eStatusKind = EStatusKind::Other;
    }
}

uint32_t CSvxConnection::Transact(CPageSvx* target, bool noDispatch, int count) {
    // The window answering during a wait may try to start another exchange: it fails at
    // once, before it touches the record and the line the running one is using.
    if (m_bBusy) return 0;
    m_bReplied = false;
    if (m_fnStopping && m_rec.GetCode() != cmd::kLogout && m_fnStopping()) return 0;
    ShowStatusFor(m_rec.GetCode());
    m_rec.Format(m_strLine);
    if (!m_pPort) return 0;
    CBusyScope busy(*this, count > kBudget);

    bool ok = PortTransfer(count);
    if (ok && m_strLine == ":?\r@") {
        m_rec.Format(m_strLine);
        ok = PortTransfer(count);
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
    if (m_bBusy) return false;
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
    return SendCommand(GetPage(ESvxPage::Service), cmd::kIdentity);
}

bool CSvxConnection::StoreInDrive() {
    if (m_bBusy) return false;
    // Cleared first: data left from the previous reply must not go out with it.
    Address(cmd::kStore);
    m_tLongWaitStart = m_pClock->Now();
    m_nLongWaitShown_s = -1;
    bool ok = Echoed(Transact(nullptr, true, kStoreBudget), cmd::kStore);
    // The progress text goes once the drive has answered; a failure keeps its message.
    if (ok && m_nLongWaitShown_s >= 0 && m_pDlg) m_pDlg->ShowStatusText(std::string());
    return ok;
}

bool CSvxConnection::PollStatus() {
    uint16_t code =
        m_pDlg && m_pDlg->HasFeature(feature::kStatusBlock) ? cmd::kStatus : cmd::kStatusPlain;
    bool ok = SendCommand(GetPage(ESvxPage::Status), code);
    if (m_pDlg) m_pDlg->SetOnline(ok);
    return ok;
}

bool CSvxConnection::ChangePassword(const std::string& oldPassword,
                                    const std::string& newPassword) {
    if (m_bBusy || !m_pDlg || !m_pDlg->HasOption(opt::kRecords)) return false;
    Address(cmd::kChangePassword);
    AddText(m_rec, oldPassword);
    m_rec.AddByte(0);
    AddText(m_rec, newPassword);
    m_rec.AddByte(0);
    if (m_rec.HasError()) return false;
    return Echoed(Transact(GetPage(ESvxPage::Setup), false), cmd::kChangePassword);
}

bool CSvxConnection::SendServicePassword(const std::string& text) {
    if (m_bBusy) return false;
    Address(cmd::kServicePassword);
    AddText(m_rec, text);
    if (m_rec.HasError()) return false;
    return Echoed(Transact(nullptr, true), cmd::kServicePassword);
}

bool CSvxConnection::RawLine(const char* text) {
    if (!m_pPort || m_bBusy) return false;
    m_strLine = text;
    CBusyScope busy(*this, false);
    return PortTransfer(kBudget);
}

bool CSvxConnection::PortTransfer(int count) {
    m_wireLog.Add(EWireDir::Sent, m_strLine);
    const bool ok = m_pPort->Transfer(m_strLine, count);
    if (ok && !m_strLine.empty())
        m_wireLog.Add(EWireDir::Received, m_strLine);
    else
        m_wireLog.Add(EWireDir::NoReply, ok ? std::string() : m_pPort->ErrorText());
    return ok;
}

bool CSvxConnection::SingleStep(bool on) {
    if (m_bBusy) return false;
    if (!m_pDlg || !m_pDlg->HasOption(opt::kRecords)) return RawLine(on ? "STEP 1" : "STEP 0");
    Address(cmd::kStep);
    m_rec.AddByte(on ? 1 : 0);
    return Echoed(Transact(GetPage(ESvxPage::Status), false), cmd::kStep);
}

bool CSvxConnection::StepNext() {
    if (m_bBusy) return false;
    if (!m_pDlg || !m_pDlg->HasOption(opt::kRecords)) return RawLine("STEP");
    Address(cmd::kStep);
    return Echoed(Transact(GetPage(ESvxPage::Status), false), cmd::kStep);
}

bool CSvxConnection::BuiltRequest(ESvxPage role, ERequest kind, int n, int flag,
                                  bool emptyIsSuccess) {
    if (m_bBusy) return false;
    CPageSvx* page = GetPage(role);
    auto* builder = dynamic_cast<CRequestBuilder*>(page);
    // A role whose page is not built yet has nothing to send.
    if (!builder) return emptyIsSuccess;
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
    return SendCommand(GetPage(ESvxPage::Trace), uint16_t(cmd::kTraceSample + channel));
}

bool CSvxConnection::TraceReadHeader() {
    uint16_t header = cmd::kTraceHeader29;
    if (!m_pDlg || !m_pDlg->HasOption(opt::kTraceHeader))
        header = cmd::kTraceHeader11;
    else if (m_pDlg->HasOption(opt::kSignalSelection))
        header = cmd::kTraceHeader31;
    else if (m_pDlg->HasOption(opt::kLageRegler))
        header = cmd::kTraceHeader34;
    return SendCommand(GetPage(ESvxPage::Trace), header);
}

uint16_t CSvxConnection::TraceModeMask(int modeIndex) {
    return kTraceModeMasks[modeIndex];
}

uint32_t CSvxConnection::TraceStart(int modeIndex, uint8_t r) {
    if (m_bBusy) return 0;
    if (modeIndex < 0 || modeIndex >= int(std::size(kTraceModeMasks))) return 0;
    Address(cmd::kTraceStart);
    m_rec.AddWord(TraceModeMask(modeIndex));
    m_rec.AddByte(r);
    return Transact(nullptr, true);
}

uint32_t CSvxConnection::TraceTrigger(int modeIndex, uint8_t a, uint8_t b, uint16_t c, uint16_t d) {
    if (m_bBusy) return 0;
    if (modeIndex < 0 || modeIndex >= int(std::size(kTraceModeMasks))) return 0;
    Address(cmd::kTraceTrigger);
    m_rec.AddWord(TraceModeMask(modeIndex));
    m_rec.AddByte(a);
    m_rec.AddByte(b);
    m_rec.AddWord(c);
    m_rec.AddWord(d);
    return Transact(nullptr, true);
}

bool CSvxConnection::ControllerRequest(uint16_t value) {
    if (m_bBusy) return false;
    Address(cmd::kController);
    m_rec.AddWord(value);
    return Echoed(Transact(nullptr, true), cmd::kController);
}

bool CSvxConnection::Open(int level, const std::string& password) {
    if (m_bBusy || (m_fnStopping && m_fnStopping())) return false;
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
            {
                CBusyScope busy(*this, false);
                PortTransfer(kBudget); // the scan's verdict is in the text
            }
            if (!ident->EvaluateScan(m_strLine)) return false;
        }
    }

    if (level >= int(std::size(cmd::kLoginByLevel))) return false;
    uint16_t code = cmd::kLoginByLevel[level];
    Address(code);
    if (level >= 2) AddText(m_rec, password);
    if (m_rec.HasError()) return false;
    if (!Echoed(Transact(setup, false), code)) return false;
    m_bLoggedIn = level > 0;
    return true;
}

bool CSvxConnection::Logout() {
    if (m_bBusy) return false;
    Address(cmd::kLogout);
    if (m_pDlg && m_pDlg->HasWindow()) m_pDlg->SetOnline(false);
    // Logging out ends a session, often on the program's way out, when the person's window
    // may be gone already: it is handed nothing meanwhile.
    bool noWindow = std::exchange(m_bNoWindow, true);
    uint32_t result = Transact(GetPage(ESvxPage::Setup), false);
    m_bNoWindow = noWindow;
    bool ok = Echoed(result, cmd::kLogout);
    m_nBusAddress = kNoBusAddress;
    m_bLoggedIn = false; // sent: whether or not it was heard, nothing else can be done
    return ok;
}

void CSvxConnection::Close() {
    if (m_bBusy) return; // the port is in use below us; it goes with the next close
    if (m_bLoggedIn && m_pPort) Logout();
    m_bLoggedIn = false;
    m_nBusAddress = kNoBusAddress;
    m_pPort.reset();
    if (auto* popup = dynamic_cast<CPopupOwner*>(GetPage(ESvxPage::Status))) popup->DiscardPopup();
}
