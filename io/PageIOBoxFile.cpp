// The IO box page's sections of the configuration file: "Tessaronyx" and "Servalonix" as
// written today, "IoBox" and "IO" as older files carry them.
#include "config/Config.h"
#include "drivelink/SvxConnection.h"
#include "io/IoFunctions.h"
#include "io/PageIOBox.h"

using namespace svx;

namespace {

using E = EConfigCodec;

// Field kinds of the four sections, each field naming the setting it carries.
enum class EValue {
    // Index of the radio pair, copied unchanged.
    Polarity,    // radio index
    // Inverted only while kSecondInput is 0, as on the wire.
    DriveOutPol, // the second IO's polarity, inverted while it is an output
    BoxInFunc,   // code of the IO box input function (position in the box mask)
    DriveInFunc, // code of the drive input function (position in the drive mask)
    BoxOutFunc,  // IO-box output code
    // Values below kSecondIoInput are output codes; from it up they are kSecondIoInput plus the
    // input position.
    SecondIo,    // 27-entry list: output code, or 14 + input position
    Debounce,
    StartEnable,
    // Written as 1 or 0 from kSecondInput; read back it is not used, since the SecondIo field
    // decides.
    Multiplexer, // the second IO is an input
};

// Entry i of a section's values table describes field i of its fields table, slot i + 1 in the
// value lists.
struct SFieldValue {
    EValue kind;
    EIoBoxField field;
};

// The choice texts are fetched once at static initialisation and shared by all four sections.
const auto kPol = io::PolarityNames();
const auto kBoxIn = io::BoxInputFileTexts();
const auto kBoxOut = io::BoxOutputFileTexts();
const auto kSecond = io::SecondIoFileTexts();

// Must stay in step with kTessaronyxValues entry by entry, since both are indexed by the same
// slot.
const SConfigField kTessaronyxFields[] = {
    {"SollwertErreicht", E::Choice, "AktivHigh", 0, kPol},
    {"BearbeiteDatensatz", E::Choice, "AktivHigh", 0, kPol},
    {"Stoerung", E::Choice, "AktivHigh", 0, kPol},
    {"Output", E::Choice, "AktivHigh", 0, kPol},
    {nullptr, E::Choice, "Unbenutzt", 0, kBoxOut},
    {"SchnellStop", E::Choice, "AktivHigh", 0, kPol},
    {"EndschalterLinks", E::Choice, "AktivHigh", 0, kPol},
    {"EndschalterRechts", E::Choice, "AktivHigh", 0, kPol},
    {"Input", E::Choice, "AktivHigh", 0, kPol},
    {nullptr, E::Choice, "Unbenutzt", 0, kBoxIn},
    {"EingangStart", E::Choice, "freigeben", 0, io::StartEnableNames()},
    {nullptr, E::Unsigned, "10"},
};
// IO box side only: polarities, both box functions, start enable and debounce.
constexpr SFieldValue kTessaronyxValues[] = {
    {EValue::Polarity, kPolSollwert},      {EValue::Polarity, kPolBearb},
    {EValue::Polarity, kPolStoerung},      {EValue::Polarity, kPolBoxOut},
    {EValue::BoxOutFunc, kBoxOutCode},     {EValue::Polarity, kPolSchnell},
    {EValue::Polarity, kPolEndLinks},      {EValue::Polarity, kPolEndRechts},
    {EValue::Polarity, kPolBoxIn},         {EValue::BoxInFunc, kBoxInPos},
    {EValue::StartEnable, kStartDisabled}, {EValue::Debounce, kDebounce},
};

// Drive side only; must stay in step with kServalonixValues.
const SConfigField kServalonixFields[] = {
    {"Inputmultiplexer", E::Choice, "Nein", 0, io::MultiplexerNames()},
    {"Input", E::Choice, "AktivHigh", 0, kPol},
    {nullptr, E::Choice, "Unbenutzt", 0, kBoxIn},
    {"Output", E::Choice, "AktivHigh", 0, kPol},
    {nullptr, E::Choice, "Unbenutzt", 0, kSecond},
};
// "Servalonix" keeps the second IO's radio index as it is.
constexpr SFieldValue kServalonixValues[] = {
    {EValue::Multiplexer, kSecondInput}, {EValue::Polarity, kPolDriveIn},
    {EValue::DriveInFunc, kDriveInPos},  {EValue::Polarity, kPolDriveOut},
    {EValue::SecondIo, kDriveOutCode},
};

// Older combined section carrying both sides; must stay in step with kIoBoxValues.
const SConfigField kIoBoxFields[] = {
    {"SchnellStop", E::Choice, "AktivHigh", 0, kPol},
    {"EndschalterLinks", E::Choice, "AktivHigh", 0, kPol},
    {"EndschalterRechts", E::Choice, "AktivHigh", 0, kPol},
    {"SollwertErreicht", E::Choice, "AktivHigh", 0, kPol},
    {"BearbeiteDatensatz", E::Choice, "AktivHigh", 0, kPol},
    {"Stoerung", E::Choice, "AktivHigh", 0, kPol},
    {"BoxOut", E::Choice, "AktivHigh", 0, kPol},
    {"BoxIn", E::Choice, "AktivHigh", 0, kPol},
    {"AntriebIn", E::Choice, "AktivHigh", 0, kPol},
    {"AntriebOut", E::Choice, "AktivHigh", 0, kPol},
    {"FunktionBoxIn", E::Choice, "Unbenutzt", 0, kBoxIn},
    {"FunktionAntriebIn", E::Choice, "Unbenutzt", 0, kBoxIn},
    {"FunktionAntriebOut", E::Choice, "Unbenutzt", 0, kSecond},
    {"FunktionBoxOut", E::Choice, "Unbenutzt", 0, kBoxOut},
    {"EntprellzeitStart", E::Unsigned, "10"},
    {"EingangStart", E::Choice, "freigeben", 0, io::StartEnableNames()},
};
constexpr SFieldValue kIoBoxValues[] = {
    {EValue::Polarity, kPolSchnell},   {EValue::Polarity, kPolEndLinks},
    {EValue::Polarity, kPolEndRechts}, {EValue::Polarity, kPolSollwert},
    {EValue::Polarity, kPolBearb},     {EValue::Polarity, kPolStoerung},
    {EValue::Polarity, kPolBoxOut},    {EValue::Polarity, kPolBoxIn},
    {EValue::Polarity, kPolDriveIn},   {EValue::DriveOutPol, kPolDriveOut},
    {EValue::BoxInFunc, kBoxInPos},    {EValue::DriveInFunc, kDriveInPos},
    {EValue::SecondIo, kDriveOutCode}, {EValue::BoxOutFunc, kBoxOutCode},
    {EValue::Debounce, kDebounce},     {EValue::StartEnable, kStartDisabled},
};

// Older drive-only section; must stay in step with kIoValues.
const SConfigField kIoFields[] = {
    {"AntriebIn", E::Choice, "AktivHigh", 0, kPol},
    {"AntriebOut", E::Choice, "AktivHigh", 0, kPol},
    {"FunktionAntriebIn", E::Choice, "Unbenutzt", 0, kBoxIn},
    {"FunktionAntriebOut", E::Choice, "Unbenutzt", 0, kSecond},
};
constexpr SFieldValue kIoValues[] = {
    {EValue::Polarity, kPolDriveIn},
    {EValue::DriveOutPol, kPolDriveOut},
    {EValue::DriveInFunc, kDriveInPos},
    {EValue::SecondIo, kDriveOutCode},
};

// The option masks only tell the four sections apart (which of them a file holds).
enum ESection { kTessaronyx = 1, kServalonix = 2, kIoBox = 4, kIo = 8 };
// Each section's id is the getId or putId the configuration hands back, which ValuesOf maps to its
// values table.
enum EId { kIdIoBox = 0, kIdIo = 1, kIdServalonix = 2, kIdTessaronyx = 3 };

// Tessaronyx and IoBox share one interface value and Servalonix and IO the other, so LoadConfig
// can tell from either which connection a file describes.
const SConfigSection kTessaronyxSection = {
    "Tessaronyx", kTessaronyxFields, kIdTessaronyx, kIdTessaronyx, 4, 0x2000000, kTessaronyx};
const SConfigSection kServalonixSection = {
    "Servalonix", kServalonixFields, kIdServalonix, kIdServalonix, 4, 0x1000000, kServalonix};
const SConfigSection kIoBoxSection = {"IoBox", kIoBoxFields, kIdIoBox, kIdIoBox,
                                      4,       0x2000000,    kIoBox};
const SConfigSection kIoSection = {"IO", kIoFields, kIdIo, kIdIo, 4, 0x1000000, kIo};
const SConfigSection* const kSections[] = {&kTessaronyxSection, &kServalonixSection, &kIoBoxSection,
                                           &kIoSection};

// An unknown id gives an empty span, which GetConfigValues and PutConfigValues reject.
std::span<const SFieldValue> ValuesOf(int id) {
    switch (id) {
    case kIdTessaronyx:
        return kTessaronyxValues;
    case kIdServalonix:
        return kServalonixValues;
    case kIdIoBox:
        return kIoBoxValues;
    case kIdIo:
        return kIoValues;
    default:
        return {};
    }
}

} // namespace

bool CPageIOBox::SaveConfig(CConfig& config) {
    // All four sections are removed first, so a file holds none of this page's old sections even
    // when the page is not in use.
    if (!config.DeleteSections(kSections)) return false;
    if (!InUse()) return true;
    bool ok = true;
    // Tessaronyx is written only with the IO box in mode 0.
    if (HasIoBus() && m_mode.Active() == 0) ok = config.WriteRecords(*this, kTessaronyxSection);
    // Servalonix is written even if Tessaronyx failed, and the result is false if either failed.
    if (HasIo()) ok = config.WriteRecords(*this, kServalonixSection) && ok;
    return ok;
}

bool CPageIOBox::LoadConfig(CConfig& config) {
    if (!m_pDlg) return true;
    const int level = GetLevel();
    if (level == 0) {
        // Offline the file says which of the two connections there are.
        const uint32_t present = config.PresentInterfaces(kSections);
        uint32_t hardware = m_pDlg->GetHardware() & ~(hw::kIo | hw::kIoBus);
        hardware |= (present >> 16) & (hw::kIo | hw::kIoBus);
        m_pDlg->SetHardware(hardware);
    }
    const uint32_t present = config.PresentOptions(kSections);
    // Nothing is read when the file has none of the sections or at levels 1 to 3.
    if (present == 0 || (level != 0 && level < 4)) return true;

    // Cleared before reading, so "3 IOs" ends off whatever the file holds.
    m_3IOs.Edited() = 0;
    // Today's sections take precedence over the older ones, which are read only without them.
    const uint32_t read = present & (kTessaronyx | kServalonix)
                              ? present & (kTessaronyx | kServalonix)
                              : present & (kIoBox | kIo);
    for (const SConfigSection* s : kSections)
        if ((read & s->dwOptions) && !config.ReadRecords(*this, *s)) {
            // A failed section discards everything read so far.
            Restore();
            return false;
        }
    // A file with IO box settings implies mode 0.
    if (read & (kTessaronyx | kIoBox)) m_mode.Edited() = 0;
    // Without SV1030, offline turns the option on so the file's second IO can stay as read; online
    // the second IO is forced to an output.
    if (!HasOption(opt::kSv1030)) {
        if (level == 0)
            m_pDlg->SetOptions(m_pDlg->GetOptions() | opt::kSv1030);
        else
            m_box.Edited()[kSecondInput] = 0;
    }
    return AfterLoad(0);
}

bool CPageIOBox::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                 int index, bool forWriting) {
    (void)table;
    const std::span<const SFieldValue> fields = ValuesOf(getId);
    if (index != 0 || fields.empty()) return false;
    // Reading accepts the section without filling values; PutConfigValues does the work.
    if (!forWriting) return true;
    const SIoBox& box = m_box.Active();
    const bool input = box[kSecondInput] != 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Value slots count from 1.
        const int slot = int(i) + 1;
        const int32_t v = box[fields[i].field];
        switch (fields[i].kind) {
        case EValue::Polarity:
        case EValue::BoxOutFunc:
        case EValue::Debounce:
        case EValue::StartEnable:
            values.SetSigned(slot, v);
            break;
        case EValue::DriveOutPol:
            // An output's polarity is stored inverted; an input's is stored as is.
            values.SetSigned(slot, input ? v : v ^ 1);
            break;
        case EValue::BoxInFunc:
            // Positions become codes through the mask the drive offered, so the file holds codes
            // rather than positions.
            values.SetSigned(slot, io::PositionToCode(m_nBoxMask, v));
            break;
        case EValue::DriveInFunc:
            values.SetSigned(slot, io::PositionToCode(m_nDriveMask, v));
            break;
        case EValue::SecondIo:
            // As an input the value is kSecondIoInput plus its position, otherwise the output code
            // itself.
            values.SetSigned(slot, input ? io::kSecondIoInput + box[kSecondInPos] : v);
            break;
        case EValue::Multiplexer:
            values.SetSigned(slot, input ? 1 : 0);
            break;
        }
    }
    return true;
}

bool CPageIOBox::PositionOf(uint32_t& mask, uint32_t code, int32_t& position) {
    // Offline the file's function is offered, so that it can be shown.
    if (GetLevel() == 0 && code < 32) mask |= 1u << code;
    position = io::CodeToPosition(mask, int(code));
    // A function the drive does not offer would reach it as a position it does not have.
    return code < 32 && (mask & (1u << code));
}

bool CPageIOBox::PutConfigValues(int putId, const CConfigValues& values,
                                 const SConfigSection& table, int index) {
    (void)table;
    const std::span<const SFieldValue> fields = ValuesOf(putId);
    if (index != 0 || fields.empty()) return false;
    SIoBox box = m_box.Edited();
    // The second IO's function says whether it is an input; its polarity follows from that.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].kind == EValue::SecondIo) {
            const int32_t v = values.GetSigned(int(i) + 1);
            // Below kSecondIoInput the value is an output code; from it up the excess is the input
            // position.
            box[kSecondInput] = v >= io::kSecondIoInput ? 1 : 0;
            if (box[kSecondInput])
                box[kSecondInPos] = v - io::kSecondIoInput;
            else
                box[kDriveOutCode] = v;
        }
    for (size_t i = 0; i < fields.size(); ++i) {
        const int32_t v = values.GetSigned(int(i) + 1);
        const EIoBoxField field = fields[i].field;
        switch (fields[i].kind) {
        case EValue::Polarity:
        case EValue::BoxOutFunc:
        case EValue::Debounce:
        case EValue::StartEnable:
            box[field] = v;
            break;
        case EValue::DriveOutPol:
            box[field] = box[kSecondInput] ? v : v ^ 1;
            break;
        case EValue::BoxInFunc:
            // A failed lookup returns false before anything is stored in m_box.
            if (!PositionOf(m_nBoxMask, uint32_t(v), box[field])) return false;
            break;
        case EValue::DriveInFunc:
            if (!PositionOf(m_nDriveMask, uint32_t(v), box[field])) return false;
            break;
        case EValue::SecondIo:
        case EValue::Multiplexer:
            // The second IO was applied in the first pass, and kSecondInput follows only from it.
            break;
        }
    }
    // The debounce is checked on the whole box after both passes: any value outside 0..255 rejects
    // the section.
    if (box[kDebounce] < 0 || box[kDebounce] > kMaxDebounce) return false;
    // Only the edited settings change; accepting them is left to the caller.
    m_box.Edited() = box;
    return true;
}
