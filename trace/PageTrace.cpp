/*
 * Holds the trace page's logic without any toolkit. Drive records are routed by their code through
 * kCodes to the header and sample decoders, which fill m_reading. Arm and Read talk to the
 * connection; a read fills m_reading first, and only Adopt copies it into m_trace, the recording
 * that every other method draws, reads out, marks, saves and exports. State changes end in Show
 * and Redraw, which reach the window through m_pView only while it exists. Redraw also needs that
 * view to be a CTraceWindow. Read depends on an earlier successful Arm, because m_bReadEnabled
 * gates it and a read that gets its header clears the flag.
 */
#include "trace/PageTrace.h"

#include "drivelink/DriveContext.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "pages/PageHard.h"
#include "pages/PageRegler.h"
#include "pages/Umrechnung.h"
#include "platform/AtomicFile.h"
#include "trace/TraceFile.h"

using namespace svx;

namespace {

constexpr uint32_t kOnline = 0x3E; // levels 1..5
constexpr uint32_t kNever = 0;
// Each sample has its own code, so OnSample's index, code - kTraceSample, runs from 0 up to
// kTraceSamples - 1.
constexpr uint16_t kSampleLast = cmd::kTraceSample + kTraceSamples - 1;

// Builds one SControlEnable row: the control id as int, then the bits that make it visible and the
// bits that make it usable, which the view hands to ApplyEnablingMask together with ShowMask and
// EnableMask.
#define SVX_ROW(control, visible, enabled)                                                         \
    { int(ETraceControl::control), visible, enabled }
// Lesen has no row, because the view enables it from ReadEnabled after applying this table.
// ReadCh4 shows only when the recording's header flags carry kTraceHasCh4, and the kValid rows
// wait until a recording is shown.
constexpr SControlEnable kEnable[] = {
    SVX_ROW(Trigger, CPageTrace::kAlways, kOnline),
    SVX_ROW(Speichern, CPageTrace::kAlways, CPageTrace::kValid),
    SVX_ROW(NeuZeichnen, CPageTrace::kAlways, CPageTrace::kValid),
    SVX_ROW(Zoom, CPageTrace::kAlways, CPageTrace::kValid),
    SVX_ROW(Exportieren, CPageTrace::kAlways, CPageTrace::kValid),
    SVX_ROW(ReadCh4, kTraceHasCh4, kAlwaysVisible),
    // Display only.
    SVX_ROW(KL, kTraceKlValid, kNever),
};
#undef SVX_ROW

// Drawing order and colours of the curves.
constexpr struct {
    int channel;
    uint32_t colour;
} kCurves[] = {
    {kTraceCurrent, colour::kGreen}, {kTraceSpeed, colour::kYellow},  {kTraceRegdiff, colour::kRed},
    {kTraceCh4, colour::kCyan},      {kTracePosition, colour::kBlue},
};

// A unit of revolutions has no text of its own: "/min" reads "1/min".
std::string UnitText(const std::string& unit) {
    return !unit.empty() && unit.front() == '/' ? "1" + unit : unit;
}

} // namespace

// ExchangeRecord takes the first entry whose inclusive range holds the record's code. Each header
// code is a range of one, and all sample codes share a single range.
const CPageTrace::SCodeEntry CPageTrace::kCodes[] = {
    {cmd::kTraceHeader11, cmd::kTraceHeader11, &CPageTrace::OnHeader},
    {cmd::kTraceHeader29, cmd::kTraceHeader29, &CPageTrace::OnHeader},
    {cmd::kTraceHeader31, cmd::kTraceHeader31, &CPageTrace::OnHeader},
    {cmd::kTraceHeader34, cmd::kTraceHeader34, &CPageTrace::OnHeader},
    {cmd::kTraceSample, kSampleLast, &CPageTrace::OnSample},
};

CPageTrace::CPageTrace() = default;

std::span<const SControlEnable> CPageTrace::EnableTable() {
    return kEnable;
}

// The current level's bit plus kValid while m_trace.m_bValid is set, so the kValid rows unlock as
// soon as a valid buffer is adopted.
uint32_t CPageTrace::EnableMask() const {
    return LevelBit(GetLevel()) | (m_trace.m_bValid ? kValid : 0);
}

// Null when there is no view or the view is not a CTraceWindow. Callers fetch it again each time
// because the view can go away during a read.
CTraceWindow* CPageTrace::Window() const {
    return dynamic_cast<CTraceWindow*>(m_pView);
}

void CPageTrace::Show() {
    if (m_pView) m_pView->ShowFields();
}

void CPageTrace::Redraw() {
    if (CTraceWindow* w = Window()) w->Redraw();
}

// Without a dialog or its UI the message is silently dropped, and the caller still returns its
// failure.
void CPageTrace::Message(unsigned id) {
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    if (ui) ui->MessageBox(LoadString(id), EMsgIcon::Stop, kMsgOk, {});
}

// Falls back to one shared default-constructed CUmrechnung, so callers always get a reference even
// when the page has no conversion.
const CUmrechnung& CPageTrace::Units() const {
    static const CUmrechnung kPlain;
    const CUmrechnung* u = Umrechnung();
    return u ? *u : kPlain;
}

bool CPageTrace::Notify(uint32_t value) {
    // Logged out: the drive's recording is out of reach until the next arm.
    if (!IsRefresh(value) && NotifiedLevel(value) == 0) m_bReadEnabled = false;
    Show();
    return true;
}

// ---- Drive records ----------------------------------------------------------------------------

uint32_t CPageTrace::ExchangeRecord(CIntelHex& rec) {
    // Returns the handler's result, which echoes the code on success, or 0 when no entry matches
    // or decoding fails.
    const uint16_t code = rec.GetCode();
    for (const SCodeEntry& e : kCodes)
        if (code >= e.m_nFirst && code <= e.m_nLast) return (this->*e.m_pfn)(rec, code);
    return 0;
}

uint32_t CPageTrace::OnHeader(CIntelHex& rec, uint16_t code) {
    // All four header codes decode into the same m_reading.m_header. The code is echoed only when
    // DecodeTraceHeader succeeds.
    return DecodeTraceHeader(rec, m_reading.m_header) ? code : 0;
}

uint32_t CPageTrace::OnSample(CIntelHex& rec, uint16_t code) {
    // Code kTraceSample + 5 stores sample 5 of m_reading. A sample that TakeSample rejects answers
    // 0.
    return m_reading.TakeSample(code - cmd::kTraceSample, rec) ? code : 0;
}

// ---- Arming -----------------------------------------------------------------------------------

bool CPageTrace::UsesTrigger1() const {
    // False without a dialog, so such a page arms with CTrigger.
    return m_pDlg && m_pDlg->HasOption(opt::kTraceHeader);
}

int32_t CPageTrace::ControllerPeriod() const {
    // A missing context or controller page gives a period of 0, which selects the fallback below.
    const auto* regler = m_pContext ? m_pContext->PageAs<CPageRegler>(ESvxPage::Regler) : nullptr;
    const int32_t period = regler ? regler->SamplePeriod() : 0;
    // Until the controller set is read, the last recording says what the drive runs with.
    return period > 0 ? period : m_trace.m_header.nTa;
}

// Called by the view before the trigger dialog opens and again by Arm before sending, so the
// request always carries the current period and clamped times.
void CPageTrace::PrepareTrigger1() {
    m_trigger1.SetSamplePeriod(ControllerPeriod());
    m_trigger1.Clamp();
}

bool CPageTrace::Arm() {
    // Without a link nothing is sent and m_bReadEnabled is left as it was.
    CSvxConnection* link = Link();
    if (!link) return false;
    // The expected echo is kTraceTrigger for CTrigger1 and kTraceStart otherwise; result holds the
    // code the connection reports back.
    uint16_t code = cmd::kTraceStart;
    uint32_t result = 0;
    if (UsesTrigger1()) {
        code = cmd::kTraceTrigger;
        PrepareTrigger1();
        const STrigger1Request r = m_trigger1.Request();
        result = link->TraceTrigger(m_trigger1.m_nState, uint8_t(r.nRecord), r.nFlags, r.nBlocks,
                                    r.nCount);
    } else {
        // The record value is cut to 8 bits for the request.
        result = link->TraceStart(m_trigger.m_nState, uint8_t(m_trigger.RecordSent()));
    }
    // Only the drive's echo arms: an error reply or a broken one leaves nothing to read.
    m_bReadEnabled = link->Replied() && result == code;
    Show();
    return m_bReadEnabled;
}

// ---- Reading ----------------------------------------------------------------------------------

bool CPageTrace::Read() {
    CSvxConnection* link = Link();
    // Needs an armed drive; a refused call changes nothing.
    if (!m_bReadEnabled || !link) return false;
    CWaitCursor wait(m_pDlg ? m_pDlg->Ui() : nullptr);
    // Starts from an empty buffer, so no sample from an earlier read can leak into this one, while
    // m_trace stays untouched until the end.
    m_reading = TraceBuffer();
    // A header that does not come ends the read without a word.
    if (!link->TraceReadHeader()) return false;
    // Cleared before the loop so that Show disables Lesen while the samples arrive.
    m_bReadEnabled = false;
    Show();
    CTraceWindow* window = Window();
    for (int i = 0; i < kTraceSamples; ++i) {
        // The second request runs only when the first fails. When both fail, the read permission
        // is restored so the user can read again without rearming.
        if (!link->TraceSample(i) && !link->TraceSample(i)) {
            m_bReadEnabled = true;
            // A progress of 0 of 0 ends every read, whether it failed or completed.
            if ((window = Window())) window->ShowProgress(0, 0);
            Show();
            return false;
        }
        // The window may have gone meanwhile (the person switched tabs while it painted).
        if ((window = Window())) window->ShowProgress(i + 1, kTraceSamples);
    }
    // The finished buffer is built in order: speed, then ranges, then the valid flag, and only
    // then does Adopt copy it into m_trace.
    m_reading.DeriveSpeed();
    m_reading.ComputeRanges();
    m_reading.m_bValid = true;
    Adopt(m_reading);
    if ((window = Window())) window->ShowProgress(0, 0);
    return true;
}

// Copies the buffer, so m_reading or a loaded buffer stays separate from the shown one. It then
// refreshes both the fields and the plot.
void CPageTrace::Adopt(const TraceBuffer& trace) {
    m_trace = trace;
    // Markers of the recording replaced would show values it no longer has.
    m_anMarker = {-1, -1};
    m_aRows = {};
    m_values.Clear();
    Show();
    Redraw();
}

// ---- Showing ----------------------------------------------------------------------------------

void CPageTrace::SetShown(int column, bool on) {
    // A column outside the scale columns is ignored without a redraw.
    if (column < 0 || column >= kTraceColumns) return;
    m_abShown[size_t(column)] = on;
    Redraw();
}

void CPageTrace::SetXScale(bool on) {
    m_bXScale = on;
    Redraw();
}

void CPageTrace::Zoom() {
    if (!m_trace.m_bValid) return;
    // Without a Service page both maxima are 0 and are passed to ToggleZoom as they are.
    const auto* hard = m_pContext ? m_pContext->PageAs<CPageHard>(ESvxPage::Service) : nullptr;
    const int32_t maxCurrent = hard ? int32_t(hard->GetMaxMoment()) : 0;
    const int32_t maxSpeed = hard ? int32_t(hard->GetMaxDrehzahl()) : 0;
    m_trace.ToggleZoom(maxCurrent, maxSpeed);
    Redraw();
}

// Each call resets the unit and line flag of every column, but a column's min, max and colour
// survive from earlier scenes. That is how a hidden channel's labels keep their texts.
SPlotScene CPageTrace::BuildScene() {
    const CUmrechnung& u = Units();
    SPlotScene scene;
    scene.nSlots = kTraceSamples;
    scene.background = colour::kBlack;
    scene.valid = m_trace.m_bValid;
    const std::string units[kTraceColumns] = {u.TorqueUnit(), u.PositionUnit(),
                                              UnitText(u.SpeedUnit())};
    for (int c = 0; c < kTraceColumns; ++c) {
        m_aColumns[size_t(c)].unit = units[c];
        m_aColumns[size_t(c)].line = false;
    }
    if (scene.valid) {
        if (m_bXScale) scene.zeroMarks = m_trace.ZeroMarks();
        for (const auto& k : kCurves) {
            const TraceChannel& ch = m_trace.Channel(k.channel);
            // A channel with a scale column follows its check box. kTraceCh4, which has no column,
            // follows the header's kTraceHasCh4 flag, and any other channel without a column is
            // always drawn.
            const bool shown = ch.nColumn >= 0 ? m_abShown[size_t(ch.nColumn)]
                               : k.channel == kTraceCh4
                                   ? (m_trace.m_header.nFlags & kTraceHasCh4) != 0
                                   : true;
            // A flat display range, nShowMin == nShowMax, is skipped, since there is nothing to
            // scale the curve by.
            if (!shown || ch.nShowMin == ch.nShowMax) continue;
            if (ch.nColumn >= 0) {
                SPlotColumn& col = m_aColumns[size_t(ch.nColumn)];
                col.max = m_trace.Text(u, k.channel, ch.nShowMax);
                col.min = m_trace.Text(u, k.channel, ch.nShowMin);
                col.colour = k.colour;
                col.line = true;
            }
            SPlotCurve curve;
            curve.colour = k.colour;
            curve.samples.assign(ch.anSample.begin(), ch.anSample.end());
            curve.first = ch.nFirst;
            curve.dmin = ch.nShowMin;
            curve.dmax = ch.nShowMax;
            scene.curves.push_back(std::move(curve));
        }
    }
    scene.columns.assign(m_aColumns.begin(), m_aColumns.end());
    return scene;
}

// Without a recording, or for k out of range, all texts stay empty. Speed is also left empty at
// sample 0, and channel 4 shows its raw sample without conversion.
STraceReadout CPageTrace::ReadOut(int k) const {
    STraceReadout r;
    if (!m_trace.m_bValid || k < 0 || k >= kTraceSamples) return r;
    const CUmrechnung& u = Units();
    r.strTime = std::to_string(m_trace.TimeOf(k));
    r.strPosition = m_trace.Text(u, kTracePosition, m_trace.Sample(kTracePosition, k));
    if (k > 0) r.strSpeed = m_trace.Text(u, kTraceSpeed, m_trace.Sample(kTraceSpeed, k));
    r.strTorque = m_trace.Text(u, kTraceCurrent, m_trace.Sample(kTraceCurrent, k));
    r.strRegdiff = m_trace.Text(u, kTraceRegdiff, m_trace.Sample(kTraceRegdiff, k));
    r.strCh4 = std::to_string(m_trace.Sample(kTraceCh4, k));
    return r;
}

// KP and KL use their own formatting; TN, TV and TA are printed as plain integers. Any other
// control gets an empty text.
std::string CPageTrace::HeaderText(ETraceControl field) const {
    const STraceHeader& h = m_trace.m_header;
    switch (field) {
    case ETraceControl::KP:
        return KpText(h.nKp);
    case ETraceControl::TN:
        return std::to_string(h.nTn);
    case ETraceControl::TV:
        return std::to_string(h.nTv);
    case ETraceControl::TA:
        return std::to_string(h.nTa);
    case ETraceControl::KL:
        return KlText(h.nKl);
    default:
        return {};
    }
}

// ---- Markers ----------------------------------------------------------------------------------

void CPageTrace::SetMarker(int which, int k) {
    // Ignores any which other than 1 or 2 and any k outside the recording. The mask names the rows
    // to fill: setting t2 after t1 gives kRowT2 plus kRowBetween, with the between row computed
    // from rows 0 and 1.
    if (which < 1 || which > 2 || !m_trace.m_bValid || k < 0 || k >= kTraceSamples) return;
    m_anMarker[size_t(which - 1)] = k;
    m_aRows[size_t(which - 1)] = m_trace.MarkerRow(k);
    uint32_t mask = which == 1 ? CTracevalues::kRowT1 : CTracevalues::kRowT2;
    if (m_anMarker[0] >= 0 && m_anMarker[1] >= 0) {
        m_aRows[2] = m_trace.Between(m_aRows[0], m_aRows[1]);
        mask |= CTracevalues::kRowBetween;
    }
    m_values.Fill(mask, m_aRows, m_trace, Units());
}

// ---- Files ------------------------------------------------------------------------------------

bool CPageTrace::SaveFile(const std::string& path) {
    // Without a recording this returns false and shows no message; only a failed write shows
    // kErrorId.
    if (!m_trace.m_bValid) return false;
    if (SaveTraceFile(path, m_trace)) return true;
    Message(kErrorId);
    return false;
}

bool CPageTrace::LoadFile(const std::string& path) {
    // Loads into a local buffer so that m_trace is replaced only on Ok. Any other ETraceLoad
    // result shows the error.
    TraceBuffer loaded;
    if (LoadTraceFile(path, loaded) != ETraceLoad::Ok) {
        Message(kErrorId);
        return false;
    }
    Adopt(loaded);
    return true;
}

bool CPageTrace::ExportCsv(const std::string& path) {
    if (!m_trace.m_bValid) return false;
    // The whole CSV text is formatted in the current units first, then written in one atomic call.
    if (WriteFileAtomically(path, FormatTraceCsv(m_trace, Units()))) return true;
    Message(kErrorId);
    return false;
}
