/*
 * Runs the DSP trace page over one command code, which is shown below as cmd::kDspTrace. Trigger
 * sends each channel address that the drive has not reported back yet, then the arm word, then a
 * request for row 0. Read then asks for each row in turn, and every reply comes back through
 * ExchangeRecord, which tells replies apart by length: none for an echo, 8 bytes for controller
 * values, 12 for a row. Request keeps the kind and value of one request in m_ePending and
 * m_nPendingValue only while its DspTraceRequest call runs, and BuildRequest fills the outgoing
 * record from those two fields. Controller values live in an edited/active pair, and SendCommitted
 * writes the active set only above level 3.
 */
#include "trace/PageDSPTrace.h"

#include "drivelink/InputCheck.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"
#include "pages/PageRegler.h"

#include <algorithm>
#include <cstdio>

using namespace svx;

namespace {

// Bit 0 is the offline level, as in kEditLevels, so Trigger and Lesen stay disabled offline.
constexpr uint32_t kOnline = 0x3E; // levels 1..5

// One enable row per control: its id, always visible, and a level mask for enabling.
#define SVX_ROW(control, enabled)                                                                  \
    { int(EDspControl::control), kAlwaysVisible, enabled }
constexpr SControlEnable kEnable[] = {
    SVX_ROW(KP, CPageDSPTrace::kEditLevels),
    SVX_ROW(TN, CPageDSPTrace::kEditLevels),
    SVX_ROW(Ud, CPageDSPTrace::kEditLevels),
    SVX_ROW(Ue, CPageDSPTrace::kEditLevels),
    SVX_ROW(Trigger, kOnline),
    SVX_ROW(Lesen, kOnline),
};
#undef SVX_ROW

// The controller values: KP, TN, Ue, Ud.
constexpr SWireField kRegler[] = {
    {EWire::U16, kDspKP}, {EWire::U16, kDspTN}, {EWire::U16, kDspUe}, {EWire::U16, kDspUd}};
// Four 16-bit fields make 8 bytes, the length that ExchangeRecord accepts as a controller reply
// (kReglerSize).
constexpr SWireBlock kReglerBlock{kRegler};
// A row: status, row number, four values.
enum ERowSlot : int16_t { kStatus, kRowNumber, kValue0 };
// Six 16-bit fields make the 12-byte row reply (kRowSize).
constexpr SWireField kRow[] = {{EWire::U16, kStatus},     {EWire::U16, kRowNumber},
                               {EWire::U16, kValue0},     {EWire::U16, kValue0 + 1},
                               {EWire::U16, kValue0 + 2}, {EWire::U16, kValue0 + 3}};
constexpr SWireBlock kRowBlock{kRow};

constexpr uint32_t kColours[kDspChannels] = {colour::kYellow, colour::kGreen, colour::kRed,
                                             colour::kCyan};

// Widens the 16-bit controller values into the 32-bit words that EncodeBlock takes.
std::array<uint32_t, kDspValues> Words(const SDspRegler& r) {
    std::array<uint32_t, kDspValues> w{};
    for (int i = 0; i < kDspValues; ++i)
        w[size_t(i)] = r.anValue[size_t(i)];
    return w;
}

} // namespace

// With the signed box ticked, a raw 0xFFFF reads as −1; without it, the same raw value reads as
// 65535.
int32_t SDspChannel::Value(int i) const {
    const uint16_t raw = anRaw[size_t(i)];
    return bSigned ? int32_t(int16_t(raw)) : int32_t(raw);
}

CPageDSPTrace::CPageDSPTrace() {
    AddPair(m_regler);
}

std::span<const SControlEnable> CPageDSPTrace::EnableTable() {
    return kEnable;
}

// With no dialog the options are 0, so the page has no title and Notify never reads.
uint32_t CPageDSPTrace::Options() const {
    return m_pDlg ? m_pDlg->GetOptions() : 0;
}

unsigned CPageDSPTrace::GetTitleId() {
    return (Options() & opt::kDsp) ? kTitleId : 0;
}

// The drive's block is read only on a second-read notification, at a level above 0, with the DSP
// option set. If that read fails, the method returns false and the page is not shown.
bool CPageDSPTrace::Notify(uint32_t value) {
    if ((value & kReadSecond) && NotifiedLevel(value) > 0 && (Options() & opt::kDsp)) {
        CSvxConnection* link = Link();
        if (!link || !link->ReadBlock(this, cmd::kDspTrace)) return false;
    }
    Show();
    return true;
}

// ---- Drive records ----------------------------------------------------------------------------

uint32_t CPageDSPTrace::ExchangeRecord(CIntelHex& rec) {
    // A record with another code belongs to another page, so returning 0 leaves it unclaimed.
    if (rec.GetCode() != cmd::kDspTrace) return 0;
    switch (rec.GetCount()) {
    case 0: // the echo of a write, an address or the arm
        return cmd::kDspTrace;
    // The drive's controller values are decoded into the edited set, which is then accepted and
    // shown. A decode failure changes nothing.
    case kReglerSize: {
        std::array<uint32_t, kDspValues> w{};
        if (!DecodeBlock(rec, kReglerBlock, 0, std::span<uint32_t>(w))) return 0;
        for (int i = 0; i < kDspValues; ++i)
            m_regler.Edited().anValue[size_t(i)] = uint16_t(w[size_t(i)]);
        m_regler.Accept();
        Show();
        return cmd::kDspTrace;
    }
    case kRowSize:
        TakeRow(rec);
        return cmd::kDspTrace;
    default:
        return 0; // another length is no reply of ours
    }
}

// Samples below 200 are stored, and each widens the channel's running min and max. Row 200, the
// last row Read asks for, carries each channel's address as the drive has it; that goes into
// nReported, which Trigger compares against.
void CPageDSPTrace::TakeRow(CIntelHex& rec) {
    std::array<uint32_t, 6> w{};
    if (!DecodeBlock(rec, kRowBlock, 0, std::span<uint32_t>(w))) return;
    const uint32_t s = w[kRowNumber];
    for (int c = 0; c < kDspChannels; ++c) {
        SDspChannel& ch = m_aChannel[size_t(c)];
        const uint16_t v = uint16_t(w[size_t(kValue0 + c)]);
        if (s >= kDspSamples) {
            ch.nReported = v;
            continue;
        }
        ch.anRaw[s] = v;
        const int32_t value = ch.Value(int(s));
        ch.nMin = std::min(ch.nMin, value);
        ch.nMax = std::max(ch.nMax, value);
    }
}

// Only page requests are built, and n and flag are ignored. A controller write encodes the active
// set; every other kind sends its one pending word. With nothing pending, 0 is returned and no
// record is built.
uint32_t CPageDSPTrace::BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) {
    (void)n, (void)flag;
    if (kind != ERequest::Page) return 0;
    switch (m_ePending) {
    case EPending::None:
        return 0;
    case EPending::WriteRegler: {
        auto w = Words(m_regler.Active());
        if (!EncodeBlock(rec, kReglerBlock, 0, std::span<uint32_t>(w))) return 0;
        break;
    }
    case EPending::Row:
    case EPending::Address:
    case EPending::Arm:
        rec.AddWord(m_nPendingValue);
        break;
    }
    return cmd::kDspTrace;
}

// m_ePending is set back to None right after the call, whether it succeeded or not, so a later
// BuildRequest finds nothing stale. A failure resets m_nSelector to −1 and shows the failure
// message when a UI is available. The argument to DspTraceRequest is 1 only for a controller
// write.
bool CPageDSPTrace::Request(EPending kind, uint16_t value) {
    CSvxConnection* link = Link();
    if (kind == EPending::Row) m_nSelector = value;
    m_ePending = kind;
    m_nPendingValue = value;
    const bool ok = link && link->DspTraceRequest(kind == EPending::WriteRegler ? 1 : 0);
    m_ePending = EPending::None;
    if (!ok) {
        m_nSelector = -1;
        if (CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr)
            ui->MessageBox(kFailure, EMsgIcon::Stop, kMsgOk, {});
    }
    return ok;
}

// Up to level 3 nothing is written and the commit counts as done. If the write fails, KeepPending
// is called and false is returned.
bool CPageDSPTrace::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    if (GetLevel() <= 3) return true;
    if (Request(EPending::WriteRegler, 0)) return true;
    m_regler.KeepPending();
    return false;
}

// ---- Fields -----------------------------------------------------------------------------------

bool CPageDSPTrace::TakeRegler(const SDspReglerInput& input, EDspValue& refused,
                               std::string& refusal) {
    // The method works on a copy, so a refused value anywhere leaves the edited set as it was. A
    // value with no input keeps its current number.
    SDspRegler r = m_regler.Edited();
    for (int i = 0; i < kDspValues; ++i) {
        if (!input.astrValue[size_t(i)]) continue;
        int64_t v = 0;
        if (!TakeInteger(*input.astrValue[size_t(i)], 0, 0xFFFF, v, refusal)) {
            refused = EDspValue(i);
            return false;
        }
        r.anValue[size_t(i)] = uint16_t(v);
    }
    m_regler.Edited() = r;
    return true;
}

// The address is printed as four upper-case hex digits, for example 0x2a becomes "002A". The
// buffer holds the four digits and the terminator.
std::string CPageDSPTrace::AddressText(uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address);
    return text;
}

bool CPageDSPTrace::TakeChannel(int c, const SDspChannelInput& input, bool& changed,
                                std::string& refusal, int& refusedId) {
    changed = false;
    // A channel index outside 0..3 is accepted and changes nothing.
    if (c < 0 || c >= kDspChannels) return true;
    SDspChannel ch = m_aChannel[size_t(c)];
    // Up to four hexadecimal digits after blanks, as the controller's signal code is typed.
    uint32_t address = ch.nAddress;
    // An address text that does not parse keeps the old address, whereas a bad min or max is
    // refused below.
    if (ParseSignalCode(input.strAddress, address)) ch.nAddress = uint16_t(address);
    int64_t lo = 0, hi = 0;
    // The range −32768..65535 covers both the signed and the unsigned reading of a sample.
    if (!TakeInteger(input.strMin, -32768, 65535, lo, refusal)) {
        refusedId = kDspChannelIds[c].min;
        return false;
    }
    if (!TakeInteger(input.strMax, -32768, 65535, hi, refusal)) {
        refusedId = kDspChannelIds[c].max;
        return false;
    }
    ch.nShowMin = int32_t(lo);
    ch.nShowMax = int32_t(hi);
    ch.bVisible = input.bVisible;
    ch.bSigned = input.bSigned;
    // `changed` reports only this call, while bChanged stays set once any call has changed the
    // channel.
    const SDspChannel& before = m_aChannel[size_t(c)];
    changed = ch.nAddress != before.nAddress || ch.nShowMin != before.nShowMin ||
              ch.nShowMax != before.nShowMax || ch.bVisible != before.bVisible ||
              ch.bSigned != before.bSigned;
    ch.bChanged = ch.bChanged || changed;
    m_aChannel[size_t(c)] = ch;
    return true;
}

bool CPageDSPTrace::TakeFields() {
    return !m_pView || m_pView->TakeFields();
}

// The fields are shown first, and then the plot is redrawn if the view is a trace window.
void CPageDSPTrace::Redraw() {
    Show();
    if (auto* w = dynamic_cast<CTraceWindow*>(m_pView)) w->Redraw();
}

// ---- Recording --------------------------------------------------------------------------------

bool CPageDSPTrace::Trigger() {
    // Each pending address is sent as kSetAddress + channel × 0x1000 + address; for example,
    // channel 2 with address 0x0123 sends 0x4000 + 0x2000 + 0x123 = 0x6123. The method stops at
    // the first failed request.
    if (!TakeFields()) return false;
    for (int c = 0; c < kDspChannels; ++c) {
        const SDspChannel& ch = m_aChannel[size_t(c)];
        if (int32_t(ch.nAddress) == ch.nReported) continue;
        if (!Request(EPending::Address, uint16_t(kSetAddress + c * 0x1000 + ch.nAddress)))
            return false;
    }
    return Request(EPending::Arm, kArm) && Request(EPending::Row, 0);
}

bool CPageDSPTrace::Read() {
    if (!TakeFields()) return false;
    CWaitCursor wait(m_pDlg ? m_pDlg->Ui() : nullptr);
    // Row 0 came with the trigger: it counts for the range like every other sample.
    const int first = m_nSelector == 0 ? 1 : 0;
    for (SDspChannel& ch : m_aChannel) {
        ch.nMin = 32767;
        ch.nMax = -32768;
        if (first == 1) {
            ch.nMin = std::min(ch.nMin, ch.Value(0));
            ch.nMax = std::max(ch.nMax, ch.Value(0));
        }
    }
    auto* window = dynamic_cast<CTraceWindow*>(m_pView);
    // The loop runs up to and including row 200, so there are 201 − first requests, and the last
    // one brings the reported addresses. The progress bar counts done rows out of that total, and
    // (0, 0) clears it on failure and at the end.
    for (int row = first; row <= kDspSamples; ++row) {
        if (!Request(EPending::Row, uint16_t(row))) {
            if ((window = dynamic_cast<CTraceWindow*>(m_pView))) window->ShowProgress(0, 0);
            return false;
        }
        if ((window = dynamic_cast<CTraceWindow*>(m_pView)))
            window->ShowProgress(row - first + 1, kDspSamples + 1 - first);
    }
    // The range just measured becomes the displayed range.
    for (SDspChannel& ch : m_aChannel) {
        ch.nShowMin = ch.nMin;
        ch.nShowMax = ch.nMax;
    }
    if ((window = dynamic_cast<CTraceWindow*>(m_pView))) window->ShowProgress(0, 0);
    Redraw();
    return true;
}

// A channel is left out if it is hidden or if its displayed min equals its max, for example a
// signal that stayed constant over the whole read. That is why a scene can hold fewer than four
// curves.
SPlotScene CPageDSPTrace::BuildScene() const {
    SPlotScene scene;
    scene.nSlots = kDspSamples;
    scene.background = colour::kWhite;
    scene.valid = true;
    for (int c = 0; c < kDspChannels; ++c) {
        const SDspChannel& ch = m_aChannel[size_t(c)];
        if (!ch.bVisible || ch.nShowMax == ch.nShowMin) continue;
        SPlotCurve curve;
        curve.colour = kColours[c];
        curve.samples.resize(kDspSamples);
        for (int i = 0; i < kDspSamples; ++i)
            curve.samples[size_t(i)] = ch.Value(i);
        curve.dmin = ch.nShowMin;
        curve.dmax = ch.nShowMax;
        curve.breakOutside = true;
        scene.curves.push_back(std::move(curve));
    }
    return scene;
}

// For k outside 0..199 every text is empty. Otherwise the time is k × 100 µs, so k = 37 gives
// "3700", followed by each channel's value as its signed box reads it.
std::array<std::string, 1 + kDspChannels> CPageDSPTrace::ReadOut(int k) const {
    std::array<std::string, 1 + kDspChannels> texts{};
    if (k < 0 || k >= kDspSamples) return texts;
    texts[0] = std::to_string(k * kDspSamplePeriod_us);
    for (int c = 0; c < kDspChannels; ++c)
        texts[size_t(c + 1)] = std::to_string(m_aChannel[size_t(c)].Value(k));
    return texts;
}
