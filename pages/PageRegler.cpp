/*
 * Implements the controller-set page: it packs and unpacks the drive's controller block in three
 * record layouts, keeps an edited/active pair of sets, and holds every value within limit tables
 * the drive sends, or within built-in limits until they arrive. Drive records enter through
 * ExchangeRecord, which hands each code to OnSet, OnLimits or OnSignals. An empty record is a
 * request the page fills, but only while Write has put that code in m_nFill; a full record is a
 * reply that is decoded and stored. Notify reads the limit tables first, then the set and the
 * signal list. SendCommitted writes the active set above level 3; offline it sets the dialog's
 * option bits from the set's flags.
 */
#include "pages/PageRegler.h"

#include "drivelink/DriveContext.h"
#include "drivelink/Intelhex.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"
#include "pages/Umrechnung.h"

#include <algorithm>
#include <cctype>

using namespace svx;

// The index order is the option value 0..4; TakeStoppOption takes its valid index range from this
// array's size.
const std::array<const char*, 5> kReaktionNamen = {"Stromlos", "BremsRampe", "SchnellstopRampe",
                                                   "MaxMoment", "MaxRampe"};
const std::array<const char*, 8> kSignalNamen = {"iq",     "id",     "uq",        "ud",
                                                 "iumess", "iwmess", "MotorSpg.", "ZkSpg."};

namespace {

// ---- The blocks of codes 3, 0x0D and 0x1E ----------------------------------------------------

constexpr uint32_t kExt = opt::kReglerExtended;

// Everything after the gains, the same in all three layouts; the ramps, the quick-stop option
// and the fault reaction only in the 38-byte form.
#define SVX_REGLER_TAIL                                                                            \
    {EWire::U16, kReglerTn}, {EWire::U16, kReglerTv}, {EWire::U32, kReglerTa},                     \
        {EWire::U16, kReglerMaxDrehzahl}, {EWire::U16, kReglerMaxMoment},                          \
        {EWire::U16, kReglerPosFenster}, {EWire::U16, kReglerSchleppFenster},                      \
        {EWire::U16, kReglerEndzeit}, {EWire::U32, kReglerRampePositiv, 0, kExt},                  \
        {EWire::U32, kReglerRampeNegativ, 0, kExt}, {EWire::U32, kReglerRampeStopp, 0, kExt},      \
        {EWire::U16, kReglerStoppOption, 0, kExt}, {EWire::U16, kReglerStoerung, 0, kExt},

// Byte count: 2 + 2 for the gains plus 2+2+4+2+2+2+2+2 = 18 for the tail gives 22; the five kExt
// fields add 4+4+4+2+2 = 16, giving 38.
constexpr SWireField kWireE[] = {{EWire::U16, kReglerKL}, {EWire::U16, kReglerKP}, SVX_REGLER_TAIL};
// One 32-bit speed gain takes the place of the two 16-bit gains, so this layout is also 22 or 38
// bytes (4 + 18, plus 16).
constexpr SWireField kWireD[] = {{EWire::U32, kReglerKP}, SVX_REGLER_TAIL};
#undef SVX_REGLER_TAIL

// A short block has no extended data: the drive runs with "SchnellstopRampe" for both.
constexpr SWireImplied kImpliedE[] = {
    {kReglerRampePositiv, 0, kExt}, {kReglerRampeNegativ, 0, kExt}, {kReglerRampeStopp, 0, kExt},
    {kReglerStoppOption, 2, kExt},  {kReglerStoerung, 2, kExt},
};
// This layout has no position gain, so KL is implied 0 along with the extended values.
constexpr SWireImplied kImpliedD[] = {
    {kReglerKL, 0},
    {kReglerRampePositiv, 0, kExt},
    {kReglerRampeNegativ, 0, kExt},
    {kReglerRampeStopp, 0, kExt},
    {kReglerStoppOption, 2, kExt},
    {kReglerStoerung, 2, kExt},
};

constexpr SWireBlock kBlockE{kWireE, kImpliedE};
constexpr SWireBlock kBlockD{kWireD, kImpliedD}; // also code 3, with the gain in whole steps

// Any code other than kReglerE gets the D layout, codes 3 and 0x0D included.
const SWireBlock& BlockOf(uint16_t code) {
    return code == cmd::kReglerE ? kBlockE : kBlockD;
}

// The codec works on the raw value array, so wire fields address values by their EReglerField
// place; kReglerFlags is in neither layout and is never touched.
TWireData<int32_t> Data(SReglerSet& s) {
    return {s.m_anValue};
}

// The built-in limits, used until the drive's tables arrive. Only the position gain differs
// between the kinds; a drive without a position controller ramps within 16 bits.
SReglerSet BuiltInLimits(bool lage, bool maximum, bool lageDrive) {
    // m_anValue is zero-initialised, so every field not set below, the flags included, is 0; a
    // built-in table therefore never carries kReglerEmpfangen.
    SReglerSet s;
    if (!maximum) {
        s[kReglerKP] = 32; // 0.25
        s[kReglerTa] = 300;
        // A minimum of 1 stops the clamp from letting a set with a position controller drop its
        // gain to 0, which means no position controller.
        s[kReglerKL] = lage ? 1 : 0;
        return s;
    }
    // 32767 / 16384 shows through KlText as "2.000".
    s[kReglerKL] = lage ? 32767 : 0;
    s[kReglerKP] = 12800; // 100.00
    s[kReglerTn] = 65535;
    s[kReglerTv] = 65535;
    s[kReglerTa] = 10000;
    s[kReglerMaxDrehzahl] = 6000;
    s[kReglerMaxMoment] = 3000;
    s[kReglerPosFenster] = 30000;
    s[kReglerSchleppFenster] = 30000;
    s[kReglerEndzeit] = 65535;
    // The ramps are 32-bit on the wire; only a drive with a position controller gets limits above
    // 65535.
    const int32_t ramp = lageDrive ? 250000 : 65535;
    for (int f : {kReglerRampePositiv, kReglerRampeNegativ, kReglerRampeStopp})
        s[f] = ramp;
    return s;
}

// Row 1 of m_aLimits holds the 0x1E tables; codes 3 and 0x0D share row 0.
int KindIndex(uint16_t kind) {
    return kind == cmd::kReglerE ? 1 : 0;
}

// OnLimits uses this to refuse a reply whose kind word names no set record.
bool IsSetCode(uint16_t code) {
    return code == cmd::kRegler3 || code == cmd::kReglerD || code == cmd::kReglerE;
}

// While a page fills its own request: the code it fills for, cleared afterwards.
class CFillScope {
public:
    // Write keeps the code here for the length of the call, so OnSet and OnLimits fill an empty
    // record only for a request this page sent; the destructor clears the slot on every return
    // path.
    CFillScope(uint16_t& slot, uint16_t code) : m_slot(slot) { m_slot = code; }
    ~CFillScope() { m_slot = 0; }
    CFillScope(const CFillScope&) = delete;
    CFillScope& operator=(const CFillScope&) = delete;

private:
    uint16_t& m_slot;
};

} // namespace

// ---- Free functions ---------------------------------------------------------------------------

uint16_t ReglerRecordCode(uint32_t options, uint32_t features) {
    // The position-controller option comes before the feature bit: with both set the record is
    // 0x1E.
    if (options & opt::kLageRegler) return cmd::kReglerE;
    if (features & feature::kReglerD) return cmd::kReglerD;
    return cmd::kRegler3;
}

int ReglerBlockSize(uint32_t options) {
    return (options & kExt) ? kReglerBlockSizeErweitert : kReglerBlockSize;
}

bool EncodeReglerBlock(CIntelHex& rec, uint16_t code, uint32_t options, const SReglerSet& s) {
    SReglerSet wire = s;
    // Integer division truncates: 12800 goes out as 100 and 200 as 1. Only the copy is scaled, so
    // the caller's set is unchanged.
    if (code == cmd::kRegler3) wire[kReglerKP] /= kKpScale;
    return EncodeBlock(rec, BlockOf(code), options & kExt, Data(wire));
}

bool DecodeReglerBlock(CIntelHex& rec, uint16_t code, SReglerSet& s) {
    const int n = rec.GetCount();
    // The length alone decides whether the extended fields are decoded; a 22-byte block gets the
    // implied values from the block tables.
    if (n != kReglerBlockSize && n != kReglerBlockSizeErweitert) return false;
    // Decoding into a copy leaves `s` unchanged when DecodeBlock fails.
    SReglerSet read = s;
    if (!DecodeBlock(rec, BlockOf(code), n == kReglerBlockSize ? 0 : kExt, Data(read)))
        return false;
    if (code == cmd::kRegler3)
        read[kReglerKP] = int32_t(uint32_t(read[kReglerKP]) * uint32_t(kKpScale));
    s = read;
    return true;
}

std::string KpText(int64_t value) {
    // 12800 gives "100.00" and 32 gives "0.25".
    return FormatFixed(double(value) / kKpScale, 2);
}

std::string KlText(int64_t value) {
    return FormatFixed(double(value) / kKlScale, 3);
}

SStoppOption ShowStoppOption(int32_t option) {
    if (option > 9) option = 3;
    // Examples: option 2 gives {2, true}; option 7 gives {3, false}.
    const bool stromlos = option < 5;
    return {stromlos ? option : option - 4, stromlos};
}

int32_t TakeStoppOption(int index, bool stromlos, int32_t before) {
    if (index < 0 || index >= int(kReaktionNamen.size())) return before;
    // Index 3 with the box clear gives 7, and with it checked gives 3; index 0 always gives 0. An
    // empty combo (-1) keeps `before`.
    return index == 0 || stromlos ? index : index + 4;
}

void StoppOptionToFile(int32_t option, uint32_t& index, uint32_t& halten) {
    // Example: 6 gives index 2 with halten 1; 3 gives index 3 with halten 0.
    const bool hold = option >= 5 && option <= 8;
    index = uint32_t(hold ? option - 4 : option);
    halten = hold ? 1 : 0;
}

int32_t StoppOptionFromFile(uint32_t index, uint32_t halten) {
    // Examples: (2, 1) gives 6; (0, 1) gives 0.
    return int32_t(halten != 0 && index != 0 ? index + 4 : index);
}

// Examples: " 1a2Bx" gives 0x1A2B, since reading stops at the first non-hex character; "12345"
// gives 0x1234. Text without a leading digit returns false and leaves `code` unchanged.
bool ParseSignalCode(std::string_view text, uint32_t& code) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    uint32_t v = 0;
    size_t digits = 0;
    for (; digits < 4 && pos + digits < text.size(); ++digits) {
        const char c = char(std::toupper(static_cast<unsigned char>(text[pos + digits])));
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        v = v * 16 + uint32_t(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (digits == 0) return false;
    code = v;
    return true;
}

// ---- The page ---------------------------------------------------------------------------------

const CPageRegler::SCodeEntry CPageRegler::kCodes[] = {
    {cmd::kRegler3, &CPageRegler::OnSet},     {cmd::kReglerD, &CPageRegler::OnSet},
    {cmd::kReglerE, &CPageRegler::OnSet},     {cmd::kLimitMin, &CPageRegler::OnLimits},
    {cmd::kLimitMax, &CPageRegler::OnLimits}, {cmd::kController, &CPageRegler::OnSignals},
};

CPageRegler::CPageRegler() {
    AddPair(m_set);
}

uint32_t CPageRegler::Options() const {
    // Without a dialog there are no options, so every HasOption check fails.
    return m_pDlg ? m_pDlg->GetOptions() : 0;
}

uint16_t CPageRegler::RecordCode() const {
    return ReglerRecordCode(Options(), m_pDlg ? m_pDlg->GetFeatures() : 0);
}

uint16_t CPageRegler::LimitKind(const SReglerSet& s) {
    // The table is chosen by the set's own position flag, not by the record code: a code-3 set
    // without kReglerLage is checked against the 0x0D tables.
    return s.Has(kReglerLage) ? cmd::kReglerE : cmd::kReglerD;
}

SReglerSet CPageRegler::Limit(uint16_t kind, bool maximum) const {
    const SReglerSet& table = m_aLimits[size_t(KindIndex(kind))][maximum ? 1 : 0];
    // A slot counts only once OnLimits has marked it received; after ResetLimits every slot is
    // zero, so the built-in limits apply.
    if (table.Has(kReglerEmpfangen)) return table;
    return BuiltInLimits(kind == cmd::kReglerE, maximum, HasOption(opt::kLageRegler));
}

void CPageRegler::ResetLimits() {
    for (auto& kind : m_aLimits)
        kind.fill(SReglerSet{});
}

void CPageRegler::Clamp(SReglerSet& s) const {
    const uint16_t kind = LimitKind(s);
    const SReglerSet lo = Limit(kind, false), hi = Limit(kind, true);
    // Fields 0..9 (KL through Endzeit) are compared as signed values; the quick-stop option and
    // the fault reaction are not clamped here.
    for (int f = kReglerKL; f <= kReglerEndzeit; ++f) {
        if (s[f] < lo[f])
            s[f] = lo[f];
        else if (s[f] > hi[f])
            s[f] = hi[f];
    }
    for (int f : {kReglerRampePositiv, kReglerRampeNegativ, kReglerRampeStopp}) {
        // A set without the extended flag carries no ramps, so they are forced to 0, matching the
        // implied 0 of a 22-byte block.
        if (!s.Has(kReglerErweitert)) {
            s[f] = 0;
            continue;
        }
        // Ramps are unsigned in the drive.
        const uint32_t v = uint32_t(s[f]);
        if (v < uint32_t(lo[f]))
            s[f] = lo[f];
        else if (v > uint32_t(hi[f]))
            s[f] = hi[f];
    }
}

// ---- Refresh ----------------------------------------------------------------------------------

bool CPageRegler::Notify(uint32_t value) {
    const int level = NotifiedLevel(value);
    if (!IsRefresh(value)) {
        // Logged out: the next drive brings its own limits.
        if (level == 0 && m_nLevel != 0) ResetLimits();
        m_nLevel = level;
        return true;
    }
    if (level == 0) return true;
    CSvxConnection* link = Link();
    if (!link) return false;
    // The kReadFirst pass fetches the limit tables before the kReadSecond pass reads the set and
    // the signal list and shows them; any failing read stops and returns false.
    if ((value & kReadFirst) && HasOption(opt::kLimitTables) && !ReadLimits()) return false;
    if (value & kReadSecond) {
        if (!link->ReadBlock(this, RecordCode())) return false;
        if (HasOption(opt::kSignalSelection) && !link->ReadBlock(this, cmd::kController))
            return false;
        Show();
    }
    return true;
}

bool CPageRegler::ReadLimits() {
    // The kind asked for is the record's own; a drive with the tables of both kinds is asked
    // once more, then for the kind without position controller.
    ResetLimits();
    const int rounds = HasOption(opt::kReglerTables) ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        const SReglerSet& lo = m_aLimits[1][0];
        const SReglerSet& hi = m_aLimits[1][1];
        const bool haveE = lo.Has(kReglerEmpfangen) && hi.Has(kReglerEmpfangen);
        // Round 0 always asks for RecordCode(), because ResetLimits has just cleared the tables.
        // In round 1 the request switches to 0x0D only if both 0x1E tables arrived; otherwise it
        // repeats RecordCode().
        m_nLimitKind = HasOption(opt::kReglerTables) && haveE ? cmd::kReglerD : RecordCode();
        // Minimum before maximum; the first failure ends the loop and keeps the tables read so
        // far.
        if (!Write(cmd::kLimitMin, true) || !Write(cmd::kLimitMax, true)) return false;
    }
    return true;
}

bool CPageRegler::Write(uint16_t code, bool read) {
    CSvxConnection* link = Link();
    if (!link) return false;
    CFillScope fill(m_nFill, code);
    return read ? link->WriteReadBlock(this, code) : link->WriteBlock(this, code);
}

// ---- Drive records ----------------------------------------------------------------------------

uint32_t CPageRegler::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    // A code not in kCodes returns 0, the same value the handlers return when they refuse a
    // record.
    for (const SCodeEntry& e : kCodes)
        if (e.m_nCode == code) return (this->*e.m_pfn)(rec, code);
    return 0;
}

uint32_t CPageRegler::OnSet(CIntelHex& rec, uint16_t code) {
    const uint32_t options = Options();
    if (rec.GetCount() == 0) {
        // Only a request of the page's own write is filled; an empty reply is no set.
        if (m_nFill != code) return 0;
        // The request carries the active set, not the edited one; the result is the code on
        // success and 0 on failure.
        return EncodeReglerBlock(rec, code, options, m_set.Active()) ? code : 0;
    }
    // The length must match the current options: a 22-byte reply is refused while the extended
    // option is set, even though it would decode.
    if (rec.GetCount() != ReglerBlockSize(options)) return 0;
    const bool erweitert = rec.GetCount() == kReglerBlockSizeErweitert;
    SReglerSet s = m_set.Edited();
    if (!DecodeReglerBlock(rec, code, s)) return 0;
    // A drive that can run without its position controller has none while the gain is 0.
    const bool lage =
        code == cmd::kReglerE && (!(options & opt::kReglerTables) || s[kReglerKL] != 0);
    s[kReglerFlags] =
        kReglerEmpfangen | (lage ? kReglerLage : 0) | (erweitert ? kReglerErweitert : 0);
    m_set.Edited() = s;
    m_set.Accept();
    Show();
    return code;
}

uint32_t CPageRegler::OnLimits(CIntelHex& rec, uint16_t code) {
    const int n = rec.GetCount();
    if (n == 0) {
        if (m_nFill != code) return 0;
        // The request carries a single word: the set kind held in m_nLimitKind.
        return rec.AddWord(m_nLimitKind) ? code : 0;
    }
    // A reply is a 2-byte kind word followed by a block: 24 or 40 bytes.
    if (n != 2 + kReglerBlockSize && n != 2 + kReglerBlockSizeErweitert) return 0;
    // The kind is read big-endian from the data (bytes 00 1E give 0x1E); TakeWord then drops that
    // word, so the rest measures 22 or 38 for DecodeReglerBlock.
    const uint16_t kind = uint16_t((rec.Data()[0] << 8) | rec.Data()[1]);
    if (!IsSetCode(kind)) return 0;
    uint16_t taken = 0;
    rec.TakeWord(taken);
    SReglerSet read;
    if (!DecodeReglerBlock(rec, kind, read)) return 0;
    const bool maximum = code == cmd::kLimitMax;
    // A table without ramps keeps the ramp limits it had: limits of 0 would wipe every ramp
    // at the next clamp.
    SReglerSet table = Limit(kind, maximum);
    // A 24-byte reply replaces fields 0..9; a 40-byte reply also replaces the ramps, the option
    // and the reaction (up to field 14).
    const int last = n == 2 + kReglerBlockSize ? kReglerEndzeit : kReglerStoerung;
    for (int f = kReglerKL; f <= last; ++f)
        table[f] = read[f];
    table[kReglerFlags] = kReglerEmpfangen | (kind == cmd::kReglerE ? kReglerLage : 0);
    m_aLimits[size_t(KindIndex(kind))][maximum ? 1 : 0] = table;
    return code;
}

uint32_t CPageRegler::OnSignals(CIntelHex& rec, uint16_t code) {
    const int n = rec.GetCount();
    // A reply without data is accepted and changes nothing.
    if (n == 0) return code;
    // An odd count is refused; with n at least 2, words.front() is the code in use and the
    // remaining words are the entry codes.
    if (n % 2 != 0) return 0;
    std::vector<uint16_t> words;
    uint16_t w = 0;
    while (rec.TakeWord(w))
        words.push_back(w);
    m_nSignalActive = m_nSignalSelected = words.front();
    m_anSignals.assign(words.begin() + 1, words.end());
    return code;
}

// ---- Take-over --------------------------------------------------------------------------------

bool CPageRegler::UpdateDrive(int flag, int index) {
    if (!CEditPageSvx::UpdateDrive(flag, index)) return false;
    // The signal is sent only after the base take-over succeeded, and only when flag is nonzero.
    if (flag) SendSignal();
    return true;
}

void CPageRegler::OnSaveCommand(int flag, int index) {
    CEditPageSvx::OnSaveCommand(flag, index);
    if (flag) SendSignal();
}

void CPageRegler::SendSignal() {
    CSvxConnection* link = Link();
    if (!link || !link->IsOpen() || GetLevel() == 0 || !HasOption(opt::kSignalSelection)) return;
    // An unchanged choice sends nothing and reads nothing.
    if (m_nSignalSelected == m_nSignalActive) return;
    // Set before the request; the read-back through OnSignals then replaces it with what the drive
    // reports.
    m_nSignalActive = m_nSignalSelected;
    link->ControllerRequest(m_nSignalSelected);
    // What the drive now uses, whether it took the choice or not.
    link->ReadBlock(this, cmd::kController);
    Show();
}

bool CPageRegler::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    const SReglerSet& s = m_set.Active();
    const int level = GetLevel();
    if (level == 0 && m_pDlg) {
        // Offline the set says what the drive has.
        uint32_t options = Options() & ~(opt::kReglerExtended | opt::kLageRegler);
        if (s.Has(kReglerErweitert)) options |= opt::kReglerExtended;
        if (s.Has(kReglerLage)) options |= opt::kLageRegler;
        m_pDlg->SetOptions(options);
    }
    // Levels 1 to 3 write nothing and report success.
    if (level <= 3) return true;
    if (Write(RecordCode(), false)) return true;
    m_set.KeepPending();
    return false;
}

// ---- Options ----------------------------------------------------------------------------------

bool CPageRegler::OptionsOffered() const {
    const int level = GetLevel();
    return level == 0 || (level >= 4 && HasOption(opt::kReglerTables));
}

int CPageRegler::CanOptions(int flag) {
    if (!OptionsOffered()) return 0;
    // A call with flag 0 only asks whether the dialog is available.
    if (!flag) return 1;
    // What was typed so far is kept: the dialog shows the controls again afterwards.
    if (m_pView && !m_pView->TakeFields()) return 0;
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    if (!ui) return 0;
    const SReglerSet& s = m_set.Edited();
    bool lage = s.Has(kReglerLage);
    bool rampen = s.Has(kReglerErweitert);
    if (!ui->AskReglerOptions(lage, rampen, RampenChangeable())) return 0;
    // When the ramps may not change, whatever the dialog returned for them is replaced by the
    // set's current flag.
    if (!RampenChangeable()) rampen = s.Has(kReglerErweitert);
    ApplyOptions(lage, rampen);
    return 1;
}

void CPageRegler::ApplyOptions(bool lageRegler, bool rampen) {
    SReglerSet s = m_set.Edited();
    const SReglerSet& active = m_set.Active();
    bool changed = false;
    if (lageRegler != s.Has(kReglerLage)) {
        s[kReglerFlags] ^= kReglerLage;
        // The flag differs from the request here, so XOR sets it to the requested state; KL is
        // restored from the active set.
        s[kReglerKL] = active[kReglerKL];
        changed = true;
    }
    if (rampen != s.Has(kReglerErweitert)) {
        s[kReglerFlags] ^= kReglerErweitert;
        // Fields 10..14 (the ramps, the quick-stop option and the fault reaction) are taken from
        // the active set.
        for (int f = kReglerRampePositiv; f <= kReglerStoerung; ++f)
            s[f] = active[f];
        changed = true;
    }
    if (!changed) return;
    // The clamp comes after the flag changes, so turning the ramps off zeroes them and a
    // position-flag change checks against the other kind's tables.
    Clamp(s);
    m_set.Edited() = s;
    Show();
}
