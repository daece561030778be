/*
 * The X4 local IO page, built on CPageIOLogic, keeps an edited and an active SLocalIo in m_io. It
 * moves that data between the controls, the drive and the configuration file. ExchangeRecord
 * encodes and decodes block kCode as the enable byte, three output bytes, a marker and the term
 * entries. State replies update the input and output bits. SendCommitted applies the edits, writes
 * the block when online and keeps the main window's 3IOs flag and options in step. SaveConfig and
 * LoadConfig use two sections sharing the "3IOs" key, with values routed through GetConfigValues
 * and PutConfigValues.
 */
#include "io/PageIO3Local.h"

#include "config/Config.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "io/IoFunctions.h"

using namespace svx;

namespace {

// Indexed by input 0..2. X4.1, X4.2 and X4.4 print as numbers 1, 2 and 4 in the text form.
constexpr uint8_t kPrintNumbers[CPageIO3Local::kInputs] = {1, 2, 4};
constexpr const char* kInputNames[CPageIO3Local::kInputs] = {"X4.1", "X4.2", "X4.4"};

// Outputs X4.1, X4.2, X4.4: polarity, then the function on the same key ("O1=AktivHigh,...").
const SConfigField kOutputFields[] = {
    {"O1", EConfigCodec::Choice, "AktivHigh", 0, io::PolarityNames()},
    {nullptr, EConfigCodec::Choice, "Unbenutzt", 0, io::OutputFunctionNames()},
    {"O2", EConfigCodec::Choice, "AktivHigh", 0, io::PolarityNames()},
    {nullptr, EConfigCodec::Choice, "Unbenutzt", 0, io::OutputFunctionNames()},
    {"O4", EConfigCodec::Choice, "AktivHigh", 0, io::PolarityNames()},
    {nullptr, EConfigCodec::Choice, "Unbenutzt", 0, io::OutputFunctionNames()},
};

// The get and put ids that route a section's records: kIdTerms to the term table, kIdOutputs to
// the output bytes.
enum ESectionId { kIdTerms = 1, kIdOutputs = 4 };

const SConfigSection kOutputSection = {"3IOs", kOutputFields, kIdOutputs, kIdOutputs,
                                       4,      0x1000000,     0};
const SConfigSection kTermSection = {"3IOs", kTermFields, kIdTerms, kIdTerms, 4, 0, 0};
const SConfigSection* const kSections[] = {&kOutputSection, &kTermSection};

using C = ELocalIoControl;
// Each edit control is paired with the always-visible selector and the kEditLevels mask. The state
// rows below use selector kShownOnline with a mask of every level.
#define SVX_EDIT(control)                                                                          \
    { int(C::control), kAlwaysVisible, CPageIO3Local::kEditLevels }
constexpr SControlEnable kEnable[] = {
    SVX_EDIT(Function1),
    SVX_EDIT(Function2),
    SVX_EDIT(Function4),
    SVX_EDIT(High1),
    SVX_EDIT(Low1),
    SVX_EDIT(High2),
    SVX_EDIT(Low2),
    SVX_EDIT(High4),
    SVX_EDIT(Low4),
    {int(C::StateIn), CPageIO3Local::kShownOnline, ~0u},
    {int(C::StateOut), CPageIO3Local::kShownOnline, ~0u},
};
#undef SVX_EDIT

} // namespace

const STermNaming CPageIO3Local::kNaming{kPrintNumbers, kInputs - 1};

CPageIO3Local::CPageIO3Local() {
    AddPair(m_io);
}

std::span<const SControlEnable> CPageIO3Local::EnableTable() {
    return kEnable;
}

// All three must hold: IO hardware, the 3IOs option and a non-zero 3IOs value in the main window.
// Without a dialog the page is not in use.
bool CPageIO3Local::InUse() const {
    return m_pDlg && m_pDlg->HasHardware(hw::kIo) && m_pDlg->HasOption(opt::k3IOs) &&
           m_pDlg->Get3IOs() != 0;
}

// ---- the term editor's operations ---------------------------------------------------------

int CPageIO3Local::Query(int input, int target) {
    return m_io.Edited().terms.Query(input, target);
}

void CPageIO3Local::RemoveTarget(int target) {
    m_io.Edited().terms.RemoveTarget(target);
}

void CPageIO3Local::FormatTarget(int target, bool& first, bool& found, std::string& line) {
    // Adds nothing while the page is not in use. An input without a name prints as "?".
    if (!InUse()) return;
    m_io.Edited().terms.FormatTarget(
        target, first, found, [this](int input) { return InputName(input).value_or("?"); }, line);
}

bool CPageIO3Local::Set(uint8_t kind, int input, int target) {
    return m_io.Edited().terms.Set(kind, input, target);
}

std::optional<std::string> CPageIO3Local::PageName(int index) {
    // There is only page 0, and only while the local IO is in use.
    if (index != 0 || !InUse()) return std::nullopt;
    return std::string(LoadString(kNameId));
}

std::optional<std::string> CPageIO3Local::InputName(int index) {
    if (index < 0 || index >= kInputs) return std::nullopt;
    return std::string(kInputNames[index]);
}

void CPageIO3Local::SetOutput(int i, int code, bool activeLow) {
    if (i < 0 || i >= SLocalIo::kOutputs) return;
    // A code outside the function codes becomes "Unbenutzt", and bit 7 carries the polarity. Code
    // 5 active low stores 0x85.
    if (code < 0 || code >= io::kOutputFunctionCodes) code = io::kOutputUnbenutzt;
    m_io.Edited().anOutputs[size_t(i)] = uint8_t(code | (activeLow ? SLocalIo::kActiveLow : 0));
}

// ---- drive ------------------------------------------------------------------------------

bool CPageIO3Local::Notify(uint32_t value) {
    // The first read phase resets both copies to all outputs unused and no terms. The block is
    // requested in the second phase only when the drive has the 3IOs option.
    if (value & kReadFirst) {
        SLocalIo& io = m_io.Edited();
        io.anOutputs.fill(SLocalIo::kUnused);
        io.terms.Clear();
        m_io.Accept();
    }
    if ((value & kReadSecond) && m_pDlg && m_pDlg->HasOption(opt::k3IOs)) {
        CSvxConnection* link = Link();
        if (!link || !link->ReadBlock(this, kCode)) return false;
    }
    if (!IsRefresh(value)) Show();
    return CPageIOLogic::Notify(value);
}

int CPageIO3Local::OnInitPage(int index) {
    // Offline the main window's flag says whether the local IO is used; the page shows it
    // unless it has a change of its own.
    if (GetLevel() == 0 && m_pDlg && !AnyPending()) {
        m_io.Edited().nEnable = m_pDlg->Get3IOs() != 0 ? 1 : 0;
        m_io.Accept();
    }
    return CPageIOLogic::OnInitPage(index);
}

uint32_t CPageIO3Local::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    const int n = rec.GetCount();
    // A kCode record without data is to be filled: enable, outputs and marker from the active
    // copy, then the terms. The answer is 0 if encoding fails or the record reports an error.
    if (code == kCode && n == 0) {
        const SLocalIo& io = m_io.Active();
        rec.AddByte(io.nEnable);
        for (uint8_t out : io.anOutputs)
            rec.AddByte(out);
        rec.AddByte(kBlockMarker);
        return io.terms.Encode(rec) && !rec.HasError() ? code : 0;
    }
    if (code == kCode) {
        // A reply needs the five header bytes plus whole term entries; n=5 means no terms. The
        // terms start after the fifth byte, which is not read.
        if (n < 5 || (n - 5) % CTermTable::kEntryBytes != 0) return 0;
        const uint8_t* d = rec.Data();
        SLocalIo& io = m_io.Edited();
        io.nEnable = d[0];
        std::copy_n(d + 1, SLocalIo::kOutputs, io.anOutputs.begin());
        io.terms.Decode(d + 5, n - 5);
        m_io.Accept();
        // What the drive says about its local IO is what the main window keeps: a save of a
        // drive that uses them writes "3IOs".
        if (m_pDlg) m_pDlg->Set3IOs(io.nEnable != 0 ? 1 : 0);
        Show();
        return code;
    }
    // A state reply needs two bytes, inputs then outputs. The listener runs only while a view is
    // set.
    if (code == kStateCode && n >= 2) {
        m_nInputState = rec.Data()[0];
        m_nOutputState = rec.Data()[1];
        if (m_pView && m_fnState) m_fnState();
        return code;
    }
    return 0;
}

bool CPageIO3Local::PollState() {
    CSvxConnection* link = Link();
    // At most one request is outstanding: the flag is cleared here and set again by StateDone.
    // Offline, nothing is sent.
    if (!m_bStateAllowed || GetLevel() == 0 || !link) return false;
    m_bStateAllowed = false;
    link->SendCommand(this, kStateCode);
    return true;
}

bool CPageIO3Local::SendCommitted(int fromCommit, int index) {
    (void)index;
    // Applied data is compacted: set and reset terms take the numbers the next save writes.
    m_io.Edited().terms.Compact();
    m_io.Accept();
    const SLocalIo& io = m_io.Active();
    // The block is written only at level 4 or above. A failed write keeps the edits pending and
    // returns false before the main window is touched.
    if (GetLevel() >= 4) {
        CSvxConnection* link = Link();
        if (!link || !link->WriteBlock(this, kCode)) {
            m_io.KeepPending();
            return false;
        }
    }
    if (!m_pDlg) return true;
    // Offline, disabling the local IO also drops the 3IOs option. The flag is copied to the main
    // window on a call with fromCommit 0, or when the enable differs from m_io.Before().
    if (GetLevel() == 0 && io.nEnable == 0) m_pDlg->SetOptions(m_pDlg->GetOptions() & ~opt::k3IOs);
    if (fromCommit == 0 || io.nEnable != m_io.Before().nEnable)
        m_pDlg->Set3IOs(io.nEnable != 0 ? 1 : 0);
    return true;
}

int CPageIO3Local::CanOptions(int flag) {
    // Flag 0 answers 1 without asking. Otherwise the options dialog gets the current enable and
    // the drive's options, and only a confirmed answer changes the enable.
    if (flag == 0) return 1;
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    if (!ui) return 0;
    SIoOptions options;
    options.nActive = SIoOptions::k3IOs;
    options.b3IOs = m_io.Edited().nEnable != 0;
    options.bSv1030 = m_pDlg->HasOption(opt::kSv1030);
    options.bAnalog = m_pDlg->HasOption(opt::kAnalogInput);
    options.nIoBus = m_pDlg->GetIoBus();
    if (!ui->AskIoOptions(options)) return 0;
    SetEnable(options.b3IOs);
    Show();
    return 1;
}

// ---- configuration file -----------------------------------------------------------------

bool CPageIO3Local::SaveConfig(CConfig& config) {
    // Existing "3IOs" sections are deleted first, so a page not in use leaves none in the file.
    if (!config.DeleteSections(kSections)) return false;
    if (!InUse()) return true;
    return config.WriteRecords(*this, kOutputSection) && config.WriteRecords(*this, kTermSection);
}

bool CPageIO3Local::LoadConfig(CConfig& config) {
    if (!config.KeyPresent(kOutputSection) || !m_pDlg) return true;
    CSvxConnection* link = Link();
    const uint32_t version = link ? link->GetDriveVersion() : 0;
    const int level = GetLevel();
    // Offline with no drive ever named, nothing speaks against the file.
    if (version < kMinVersion && !(level == 0 && version == 0)) return true;
    // Online, the file loads only at the section's level or higher and with the IO hardware and
    // option present. Offline, loading sets IO hardware, clears IO bus hardware and adds the
    // option.
    if (level != 0) {
        if (level < kOutputSection.nLevel || !m_pDlg->HasHardware(hw::kIo) ||
            !m_pDlg->HasOption(opt::k3IOs))
            return true;
    } else {
        m_pDlg->SetHardware((m_pDlg->GetHardware() | hw::kIo) & ~hw::kIoBus);
        m_pDlg->SetOptions(m_pDlg->GetOptions() | opt::k3IOs);
    }
    // The enable is set before reading. If either section fails, Restore undoes the edits and
    // false is returned.
    m_io.Edited().nEnable = 1;
    if (!config.ReadRecords(*this, kOutputSection) || !config.ReadRecords(*this, kTermSection)) {
        Restore();
        return false;
    }
    return AfterLoad(0);
}

bool CPageIO3Local::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                    int index, bool forWriting) {
    (void)table;
    if (getId == kIdTerms)
        return GetTermValues(m_io.Active().terms, kNaming, index, values, forWriting);
    if (getId != kIdOutputs || index != 0) return false;
    // Writes a pair per output: value 2i+1 is the polarity (1 = active low) and value 2i+2 is the
    // code without bit 7. Byte 0x85 writes 1 and 5.
    if (forWriting)
        for (int i = 0; i < SLocalIo::kOutputs; ++i) {
            const uint8_t out = m_io.Active().anOutputs[size_t(i)];
            values.Set(2 * i + 1, (out & SLocalIo::kActiveLow) ? 1 : 0);
            values.Set(2 * i + 2, out & ~SLocalIo::kActiveLow);
        }
    return true;
}

bool CPageIO3Local::PutConfigValues(int putId, const CConfigValues& values,
                                    const SConfigSection& table, int index) {
    (void)table;
    if (putId == kIdTerms) return PutTermValues(m_io.Edited().terms, kNaming, index, values);
    if (putId != kIdOutputs || index != 0) return false;
    // Reads the same pairs back through SetOutput, so an unknown code becomes "Unbenutzt".
    for (int i = 0; i < SLocalIo::kOutputs; ++i)
        SetOutput(i, int(values.Get(2 * i + 2)), values.Get(2 * i + 1) != 0);
    return true;
}
