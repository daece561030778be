// The IO box page with the drive: the three configuration formats, the IO-bus mode, the
// offered masks, notifications, applying, options and the enabling table.
#include "io/PageIOBox.h"

#include "drivelink/Intelhex.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"
#include "io/IoFunctions.h"

using namespace svx;

namespace {

// The values as the records carry them, converted from the settings and masked by the
// connection kinds.
enum EBoxWire : int16_t {
    // Slots of the w array in EncodeIoBox and DecodeIoBox; the format tables name slots by these
    // values, so one array of wCount values serves every layout and a slot a format lacks simply
    // stays unused.
    wDriveInPos,
    wPolDriveIn,
    wBoxInPos,
    wPolBoxIn,
    wDriveIo, // 16 bits: output function mask, or 0x80 | input position
    wPolDriveOut,
    wBoxOutMask,
    wPolBoxOut,
    wPolEndLinks,
    wPolEndRechts,
    wPolSchnell,
    wPolStoerung,
    wPolBearb,
    wPolSollwert,
    wDebounce,
    wFlags,        // 0xC: bit 0 start disabled, bit 1 "3 IOs"
    wDriveOutCode, // format 4: the second IO's output code itself
    // Sizes the slot array; it must stay the last enumerator.
    wCount
};

// Marks wDriveIo as an input position rather than an output mask: input position 5 goes out as
// 0x85, and DecodeIoBox takes it back with & 0x7F.
constexpr uint16_t kInputFlag = 0x80;
constexpr int32_t kStartDisabledBit = 0x1;
constexpr int32_t k3IOsBit = 0x2;

// Format 4: fourteen single bytes, the second IO only as an output code, with no box output
// function and no flags byte.
constexpr SWireField kFormat4[] = {
    {EWire::U8, wDriveInPos},  {EWire::U8, wPolDriveIn},   {EWire::U8, wBoxInPos},
    {EWire::U8, wPolBoxIn},    {EWire::U8, wDriveOutCode}, {EWire::U8, wPolDriveOut},
    {EWire::U8, wPolEndLinks}, {EWire::U8, wPolEndRechts}, {EWire::U8, wPolSchnell},
    {EWire::U8, wPolBoxOut},   {EWire::U8, wPolStoerung},  {EWire::U8, wPolBearb},
    {EWire::U8, wPolSollwert}, {EWire::U8, wDebounce},
};
// Format 7; 0xC adds the flags byte (present with the pseudo option below).
constexpr uint32_t kWithFlags = 1;
// Differs from format 4 in carrying the second IO and the box output as 16-bit masks; the flags
// byte is tagged kWithFlags and is only included when the caller passes kWithFlags.
constexpr SWireField kFormat7C[] = {
    {EWire::U8, wDriveInPos},  {EWire::U8, wPolDriveIn},
    {EWire::U8, wBoxInPos},    {EWire::U8, wPolBoxIn},
    {EWire::U16, wDriveIo},    {EWire::U8, wPolDriveOut},
    {EWire::U16, wBoxOutMask}, {EWire::U8, wPolBoxOut},
    {EWire::U8, wPolEndLinks}, {EWire::U8, wPolEndRechts},
    {EWire::U8, wPolSchnell},  {EWire::U8, wPolStoerung},
    {EWire::U8, wPolBearb},    {EWire::U8, wPolSollwert},
    {EWire::U8, wDebounce},    {EWire::U8, wFlags, 0, kWithFlags},
};
constexpr SWireBlock kBlock4{kFormat4};
constexpr SWireBlock kBlock7C{kFormat7C};

// Settings carried one to one, and which side (drive or IO box) each belongs to.
struct SDirect {
    // Slot in the record.
    EBoxWire wire;
    // Setting it is copied from or to.
    EIoBoxField field;
    // True for the drive's own IOs, false for the IO box; EncodeIoBox clears the slot when that
    // connection is missing.
    bool drive;
};
// Settings copied unchanged in both directions; fields that need conversion (second IO, box
// output, flags) are handled apart in EncodeIoBox and DecodeIoBox.
constexpr SDirect kDirect[] = {
    {wDriveInPos, kDriveInPos, true},      {wPolDriveIn, kPolDriveIn, true},
    {wBoxInPos, kBoxInPos, false},         {wPolBoxIn, kPolBoxIn, false},
    {wPolBoxOut, kPolBoxOut, false},       {wPolEndLinks, kPolEndLinks, false},
    {wPolEndRechts, kPolEndRechts, false}, {wPolSchnell, kPolSchnell, false},
    {wPolStoerung, kPolStoerung, false},   {wPolBearb, kPolBearb, false},
    {wPolSollwert, kPolSollwert, false},   {wDebounce, kDebounce, false},
};

} // namespace

// Bit 0x8 wins over 0x4: features 0xC or 0x8 give format 0xC, 0x4 alone gives format 7, neither
// gives format 4.
uint16_t IoBoxConfigCode(uint32_t features) {
    if (features & 0x8) return cmd::kIoBoxC;
    if (features & 0x4) return cmd::kIoBox7;
    return cmd::kIoBox4;
}

bool EncodeIoBox(CIntelHex& rec, uint16_t code, const SIoBox& box, int n3IOs,
                 const SIoBoxLink& link) {
    // Zero-filled, so any slot neither the settings nor the format fills goes out as 0.
    std::array<int32_t, wCount> w{};
    for (const SDirect& d : kDirect)
        w[size_t(d.wire)] = box[d.field];
    // Only formats 7 and 0xC can express this; format 4 ignores it.
    const bool input = box[kSecondInput] != 0;
    if (code == cmd::kIoBox4) {
        // The oldest format knows the second IO only as an output, its polarity inverted.
        w[wDriveOutCode] = box[kDriveOutCode];
        w[wPolDriveOut] = box[kPolDriveOut] ^ 1;
        return EncodeBlock(rec, kBlock4, 0, std::span(w));
    }
    // As an input the slot carries 0x80 | position; as an output the mask of the output code.
    w[wDriveIo] = input ? int32_t(uint32_t(box[kSecondInPos]) | kInputFlag)
                        : io::OutputCodeToMask(box[kDriveOutCode]);
    // Only as an output is the polarity inverted, as in format 4; as an input the radio index goes
    // out as is.
    w[wPolDriveOut] = input ? box[kPolDriveOut] : box[kPolDriveOut] ^ 1;
    w[wBoxOutMask] = io::OutputCodeToMask(box[kBoxOutCode]);
    // What belongs to a connection that is not there goes out as 0.
    const int32_t driveMask = link.bIo ? 0xFFFF : 0, boxMask = link.bIoBus ? 0xFFFF : 0;
    // Without the IO bus, e.g., every box polarity and the debounce go out as 0, while the drive's
    // input position and polarity keep their values.
    for (const SDirect& d : kDirect)
        w[size_t(d.wire)] &= d.drive ? driveMask : boxMask;
    w[wDriveIo] &= driveMask;
    w[wPolDriveOut] &= driveMask;
    w[wBoxOutMask] &= boxMask;
    // Without the IO bus the start-disabled bit is always set; with it the setting decides. With
    // no IO bus and n3IOs = 1 the flags are 0x3.
    w[wFlags] = (link.bIoBus ? box[kStartDisabled] & kStartDisabledBit : kStartDisabledBit) |
                (n3IOs ? k3IOsBit : 0);
    // Only code 0xC passes kWithFlags, so format 7 is the same layout without the flags byte.
    return EncodeBlock(rec, kBlock7C, code == cmd::kIoBoxC ? kWithFlags : 0, std::span(w));
}

bool DecodeIoBox(CIntelHex& rec, uint16_t code, SIoBox& box, int& n3IOs, const SIoBoxLink& link) {
    std::array<int32_t, wCount> w{};
    const bool format4 = code == cmd::kIoBox4;
    // A block that does not decode fails before box or n3IOs are touched.
    if (format4 ? !DecodeBlock(rec, kBlock4, 0, std::span(w))
                : !DecodeBlock(rec, kBlock7C, code == cmd::kIoBoxC ? kWithFlags : 0, std::span(w)))
        return false;
    for (const SDirect& d : kDirect)
        box[d.field] = w[size_t(d.wire)];
    // Reset first, so formats 4 and 7, which have no flags byte, report start enabled and "3 IOs"
    // off.
    box[kStartDisabled] = 0;
    n3IOs = 0;
    // Format 4 knows the second IO only as an output; kSecondInPos and kBoxOutCode keep what the
    // caller's box held.
    if (format4) {
        box[kSecondInput] = 0;
        box[kDriveOutCode] = w[wDriveOutCode];
        box[kPolDriveOut] = w[wPolDriveOut] ^ 1;
        return true;
    }
    // Bit 0x80 marks an input and the low seven bits are its position: 0x85 gives input position
    // 5.
    if (w[wDriveIo] & kInputFlag) {
        box[kSecondInput] = 1;
        box[kSecondInPos] = w[wDriveIo] & 0x7F;
        box[kPolDriveOut] = w[wPolDriveOut];
    } else {
        box[kSecondInput] = 0;
        // The mask goes back to its output code, undoing the OutputCodeToMask of EncodeIoBox.
        box[kDriveOutCode] = io::OutputMaskToCode(uint32_t(w[wDriveIo]));
        box[kPolDriveOut] = w[wPolDriveOut] ^ 1;
    }
    box[kBoxOutCode] = io::OutputMaskToCode(uint32_t(w[wBoxOutMask]));
    if (code == cmd::kIoBoxC) {
        box[kStartDisabled] = w[wFlags] & kStartDisabledBit;
        // The "3 IOs" bit is taken only when the drive has its own IOs and the option; otherwise
        // n3IOs stays 0 even with the bit set.
        if (link.bIo && link.b3IOsOption) n3IOs = (w[wFlags] & k3IOsBit) ? 1 : 0;
    }
    return true;
}

// ---- the page -------------------------------------------------------------------------

namespace {

using C = EIoBoxControl;
// Bit n stands for level n: 0x3E is bits 1 to 5.
constexpr uint32_t kLevelsShow = 0x3E; // 1..5
// 0x31 is bits 0, 4 and 5.
constexpr uint32_t kLevelsEdit = 0x31; // 0, 4, 5
// The same levels shifted by eight, matching the second bit LevelMask adds only with IO and
// SV1030, so SecondOutput and SecondInput are enabled only then.
constexpr uint32_t kLevelsSv1030 = kLevelsEdit << 8;
constexpr uint32_t kAnyLevel = ~0u;
constexpr uint32_t kBox = CPageIOBox::kFlagBox;
constexpr uint32_t kDrive = CPageIOBox::kFlagDrive;

// Each row names a control, the page flag it needs and the levels at which it is enabled.
// DriveOutFunction and SecondInFunction depend on the kFlagSecondOut or kFlagSecondIn flag that
// PageFlags sets, following whether the second IO is an output or an input.
constexpr SControlEnable kEnable[] = {
    {int(C::ShowBox), kBox, kLevelsShow},
    {int(C::ShowDrive), CPageIOBox::kFlagNoBox, kLevelsShow},
    {int(C::BearbHigh), kBox, kLevelsEdit},
    {int(C::BearbLow), kBox, kLevelsEdit},
    {int(C::EndLinksHigh), kBox, kLevelsEdit},
    {int(C::EndLinksLow), kBox, kLevelsEdit},
    {int(C::EndRechtsHigh), kBox, kLevelsEdit},
    {int(C::EndRechtsLow), kBox, kLevelsEdit},
    {int(C::StoerungHigh), kBox, kLevelsEdit},
    {int(C::StoerungLow), kBox, kLevelsEdit},
    {int(C::SollwertHigh), kBox, kLevelsEdit},
    {int(C::SollwertLow), kBox, kLevelsEdit},
    {int(C::SchnellHigh), kBox, kLevelsEdit},
    {int(C::SchnellLow), kBox, kLevelsEdit},
    {int(C::BoxOutHigh), kBox, kLevelsEdit},
    {int(C::BoxOutLow), kBox, kLevelsEdit},
    {int(C::BoxInHigh), kBox, kLevelsEdit},
    {int(C::BoxInLow), kBox, kLevelsEdit},
    {int(C::Debounce), kBox, kLevelsEdit},
    {int(C::StartDisabled), kBox, kLevelsEdit},
    {int(C::BoxInFunction), kBox, kLevelsEdit},
    {int(C::BoxOutFunction), kBox, kLevelsEdit},
    {int(C::BoxGroup), kBox, kAnyLevel},
    {int(C::BoxLabels), kBox, kAnyLevel},
    {int(C::DriveGroup), kDrive, kAnyLevel},
    {int(C::SecondGroup), kDrive, kAnyLevel},
    {int(C::DriveInFunction), kDrive, kLevelsEdit},
    {int(C::DriveInHigh), kDrive, kLevelsEdit},
    {int(C::DriveInLow), kDrive, kLevelsEdit},
    {int(C::DriveOutHigh), kDrive, kLevelsEdit},
    {int(C::DriveOutLow), kDrive, kLevelsEdit},
    {int(C::DriveOutFunction), CPageIOBox::kFlagSecondOut, kLevelsEdit},
    {int(C::SecondInFunction), CPageIOBox::kFlagSecondIn, kLevelsEdit},
    {int(C::SecondOutput), kDrive, kLevelsSv1030},
    {int(C::SecondInput), kDrive, kLevelsSv1030},
};

} // namespace

// The three edited pairs are registered with the base page, and the offered masks start at their
// defaults until the drive reports its own.
CPageIOBox::CPageIOBox()
    : m_nDriveMask(io::kDriveOfferedDefault), m_nBoxMask(io::kBoxOfferedDefault) {
    AddPair(m_box);
    AddPair(m_mode);
    AddPair(m_3IOs);
}

std::span<const SControlEnable> CPageIOBox::EnableTable() {
    return kEnable;
}

// Without a dialog the page is not in use. With "I/O" on, the "3 IOs" option and the host's flag
// set, the drive's IOs belong to the local IO window, so the page counts only if the IO box is
// present in mode 0.
bool CPageIOBox::InUse() const {
    if (!m_pDlg) return false;
    const bool localIo = HasIo() && HasOption(opt::k3IOs) && m_pDlg->Get3IOs() != 0;
    return (HasIo() && !localIo) || (HasIoBus() && m_pDlg->GetIoBus() == 0);
}

SIoBoxLink CPageIOBox::LinkKinds() const {
    return {HasIo(), HasIoBus(), HasOption(opt::k3IOs)};
}

// Without a dialog the features count as 0, giving format 4.
uint16_t CPageIOBox::ConfigCode() const {
    return IoBoxConfigCode(m_pDlg ? m_pDlg->GetFeatures() : 0);
}

// Sets kFlagAlways every time, exactly one of kFlagBox and kFlagNoBox, and with the drive's IOs
// kFlagDrive plus exactly one of kFlagSecondIn and kFlagSecondOut; kFlagSecondIn needs both the
// SV1030 option and the second IO edited as an input.
uint32_t CPageIOBox::PageFlags() const {
    uint32_t flags = kFlagAlways;
    flags |= HasIoBus() && m_mode.Edited() == 0 ? kFlagBox : kFlagNoBox;
    if (HasIo())
        flags |=
            kFlagDrive | (HasOption(opt::kSv1030) && m_box.Edited()[kSecondInput] ? kFlagSecondIn
                                                                                  : kFlagSecondOut);
    return flags;
}

// With IO and SV1030 a second bit eight above the level's is added; only the kLevelsSv1030 rows
// test it, so at level 4 the second-IO radios become enabled.
uint32_t CPageIOBox::LevelMask() const {
    const int level = GetLevel();
    uint32_t mask = LevelBit(level);
    if (HasIo() && HasOption(opt::kSv1030)) mask |= LevelBit(level + 8);
    return mask;
}

bool CPageIOBox::ShowMonitor() {
    return m_pDlg && m_pDlg->ShowMonitor(CSvxHost::kMonitorIo);
}

// A pair with pending edits keeps them; otherwise it takes the host's current value and accepts
// it, so edited and active agree with the main window.
void CPageIOBox::TakeHostFlags() {
    if (!m_pDlg) return;
    if (!m_mode.Pending()) {
        m_mode.Edited() = m_pDlg->GetIoBus();
        m_mode.Accept();
    }
    if (!m_3IOs.Pending()) {
        // The host's "3 IOs" flag counts only when the drive has its own IOs and the option.
        m_3IOs.Edited() = HasIo() && HasOption(opt::k3IOs) && m_pDlg->Get3IOs() != 0 ? 1 : 0;
        m_3IOs.Accept();
    }
}

bool CPageIOBox::UpdateDrive(int flag, int index) {
    // Host flags are taken before the base class handles the update, which may show or send them.
    if (flag) TakeHostFlags();
    return CEditPageSvx::UpdateDrive(flag, index);
}

void CPageIOBox::OnSaveCommand(int flag, int index) {
    // Host flags are taken before the base class saves, so the save sees the main window's values.
    if (flag) TakeHostFlags();
    CEditPageSvx::OnSaveCommand(flag, index);
}

// On the first read the offered masks fall back to their defaults before the drive is asked, and
// without IO-bus modules the mode is forced to 0 locally and in the host. The second read fetches
// the configuration record in the format ConfigCode picks. Each failed send or read returns false
// at once, skipping the steps after it.
bool CPageIOBox::Notify(uint32_t value) {
    CSvxConnection* link = Link();
    if ((value & kReadFirst) && m_pDlg) {
        m_nDriveMask = io::kDriveOfferedDefault;
        m_nBoxMask = io::kBoxOfferedDefault;
        if (HasOption(opt::kIoOffered)) {
            // A missing connection counts as a failed request.
            if (HasIo() && (!link || !link->SendCommand(this, cmd::kIoOffered26))) return false;
            if (HasIoBus() && (!link || !link->SendCommand(this, cmd::kIoOffered27))) return false;
        }
        if (HasIoBus() && HasOption(opt::kIoBusModules)) {
            if (!link || !link->ReadBlock(this, cmd::kIoBusMode)) return false;
        } else {
            m_pDlg->SetIoBus(0);
            m_mode.Edited() = 0;
            m_mode.Accept();
        }
    }
    if ((value & kReadSecond) && (HasIo() || HasIoBus()))
        if (!link || !link->ReadBlock(this, ConfigCode())) return false;
    if (!IsRefresh(value)) Show();
    return CEditPageSvx::Notify(value);
}

uint32_t CPageIOBox::ExchangeRecord(CIntelHex& rec) {
    // A count of 0 means the record is to be filled and sent; any other count is a reply to
    // decode.
    const uint16_t code = rec.GetCode();
    const int n = rec.GetCount();
    switch (code) {
    case cmd::kIoBox4:
    case cmd::kIoBox7:
    case cmd::kIoBoxC: {
        // A record in another format than the drive's features select is refused.
        if (code != ConfigCode()) return 0;
        if (n == 0)
            return EncodeIoBox(rec, code, m_box.Active(), m_3IOs.Active(), LinkKinds()) ? code : 0;
        // The reply is decoded onto a copy of the edited settings: a failed decode leaves m_box
        // unchanged, and fields the format lacks keep their edited values.
        SIoBox box = m_box.Edited();
        int n3IOs = 0;
        if (!DecodeIoBox(rec, code, box, n3IOs, LinkKinds())) return 0;
        m_box.Edited() = box;
        m_box.Accept();
        m_3IOs.Edited() = n3IOs;
        m_3IOs.Accept();
        // The flag the drive reports counts as the main window's (format 0xC only).
        if (code == cmd::kIoBoxC && HasIo() && HasOption(opt::k3IOs) && m_pDlg)
            m_pDlg->Set3IOs(n3IOs);
        break;
    }
    case cmd::kIoBusMode:
        // The mode goes out as one byte, 0 or 1.
        if (n == 0) return rec.AddByte(uint8_t(m_mode.Active())) ? code : 0;
        // Any nonzero byte counts as mode 1.
        m_mode.Edited() = rec.Data()[0] != 0 ? 1 : 0;
        m_mode.Accept();
        if (m_pDlg) m_pDlg->SetIoBus(m_mode.Active());
        break;
    case cmd::kIoOffered26:
    case cmd::kIoOffered27: {
        uint32_t mask = 0;
        // Up to four bytes, least significant first: bytes 0x01 0x02 give 0x0201; a shorter reply
        // leaves the upper bytes 0.
        for (int i = 0; i < std::min(n, 4); ++i)
            mask |= uint32_t(rec.Data()[i]) << (8 * i);
        (code == cmd::kIoOffered26 ? m_nDriveMask : m_nBoxMask) = mask;
        break;
    }
    default:
        return 0;
    }
    // Every record that was handled redraws the page; an unknown code returns 0 without drawing.
    Show();
    return code;
}

// At level 4 and up the configuration record is written only when the box settings or "3 IOs"
// changed, and the mode record only when the mode changed. At level 0 the options are updated
// instead, and levels 1 to 3 write nothing. Either way the host takes the new mode and flag at the
// end.
bool CPageIOBox::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    if (!m_pDlg) return true;
    const int oldMode = m_pDlg->GetIoBus();
    const int old3IOs = m_pDlg->Get3IOs();
    const int mode = m_mode.Active(), n3IOs = m_3IOs.Active();
    const int level = GetLevel();
    if (level >= 4) {
        CSvxConnection* link = Link();
        // Compares the values before committing with the committed ones, so an unchanged box sends
        // nothing.
        const bool configChanged = !(m_box.Before() == m_box.Active()) || n3IOs != old3IOs;
        if (configChanged && (!link || !link->WriteBlock(this, ConfigCode()))) {
            // All three stay pending, so a later commit tries again and TakeHostFlags does not
            // overwrite them.
            m_box.KeepPending();
            m_3IOs.KeepPending();
            m_mode.KeepPending();
            return false;
        }
        if (mode != oldMode && (!link || !link->WriteBlock(this, cmd::kIoBusMode))) {
            m_mode.KeepPending();
            return false;
        }
    } else if (level == 0) {
        uint32_t options = m_pDlg->GetOptions();
        // Options are only added here, never removed.
        if (mode == 1) options |= opt::kIoBusModules;
        if (n3IOs) options |= opt::k3IOs;
        m_pDlg->SetOptions(options);
    }
    m_pDlg->SetIoBus(mode);
    m_pDlg->Set3IOs(n3IOs);
    return true;
}

int CPageIOBox::CanOptions(int flag) {
    // A flag of 0 answers 1 without asking; otherwise 0 means no UI or a cancelled dialog.
    if (flag == 0) return 1;
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    if (!ui) return 0;
    SIoOptions options;
    options.nActive = SIoOptions::kSv1030 | SIoOptions::kIoBusChoice;
    options.bSv1030 = HasOption(opt::kSv1030);
    options.b3IOs = m_pDlg->Get3IOs() != 0;
    options.bAnalog = HasOption(opt::kAnalogInput);
    options.nIoBus = m_mode.Edited();
    if (!ui->AskIoOptions(options)) return 0;
    // Only offline is the SV1030 choice written into the options.
    if (GetLevel() == 0) {
        const uint32_t o = m_pDlg->GetOptions();
        m_pDlg->SetOptions(options.bSv1030 ? o | opt::kSv1030 : o & ~opt::kSv1030);
    }
    // Without SV1030 the second IO falls back to being an output.
    if (!HasOption(opt::kSv1030)) m_box.Edited()[kSecondInput] = 0;
    // Any nonzero choice becomes mode 1.
    m_mode.Edited() = options.nIoBus != 0 ? 1 : 0;
    Show();
    return 1;
}
