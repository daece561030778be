/*
 * Keeps the System settings (axis, direction, units, quantities, limit switches, reference offset)
 * in step with the drive's 28-byte code-5 block, the controls and the config file. kWire describes
 * the block. EncodeSystemBlock and DecodeSystemBlock convert between settings and a block image,
 * carrying the six bytes that no setting covers over from the existing image. ExchangeRecord fills
 * write requests from m_abBlock and takes replies into the settings. Every change to the edited
 * settings recomputes m_Umrechnung, which Attach hands to the drive context. TakeControls converts
 * typed positions with the ratios in force before the read.
 */
#include "pages/PageSystem.h"

#include "config/Config.h"
#include "drivelink/DriveContext.h"
#include "drivelink/InputCheck.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- Code 5 -------------------------------------------------------------------------------

using svx::EWire;

// The block as the drive lays it out. Unit block 1 starts at 18 (user unit, drive unit, time
// base, two kept bytes), unit block 2 at 23 (display unit, four kept bytes). 0xB5 is the
// drive's "µ".
constexpr svx::SWireField kWire[] = {
    {EWire::I32, kReferenzOffset},
    {EWire::I32, kEndschalterLinks},
    {EWire::I32, kEndschalterRechts},
    {EWire::U8, kRichtung},
    {EWire::U8, kAchse},
    {EWire::U16, kAnwenderMenge},
    {EWire::U16, kAntriebMenge},
    {.type = EWire::Letter, .slot = kAnwenderEinheit, .letters = "nMdcm\xB5"},
    {.type = EWire::Letter, .slot = kAntriebEinheit, .letters = "RMG"},
    {.type = EWire::Letter, .slot = kZeitbasis, .letters = "ms"},
    {EWire::Kept, 0, 2},
    {.type = EWire::Letter, .slot = kEinheit, .letters = "ngwsiMdcm\xB5", .unknown = kIncrement},
    {EWire::Kept, 2, 4},
};
// One layout serves both reading and writing the block.
constexpr svx::SWireBlock kSystemBlock{kWire};
constexpr int kKeptBytes = 6;
using TKept = std::array<uint8_t, kKeptBytes>;

// Binds the settings values and the kept bytes for the wire codec. The Kept fields {0, 2} and {2,
// 4} fill kept[0..1] from unit block 1 and kept[2..5] from unit block 2.
svx::TWireData<int32_t> WireData(SSystemSettings& s, TKept& kept) {
    return {s.m_anValue, {}, kept};
}

// Wraps a whole 28-byte block image as a record for the codec.
CIntelHex Record(const TSystemBlock& block) {
    CIntelHex rec;
    rec.AddBytes(block.data(), kSystemBlockSize);
    return rec;
}

// ---- File section "System" ----------------------------------------------------------------

constexpr const char* kAchseNamen[] = {"Rund", "Linear", "Modulo"};
constexpr const char* kRichtungNamen[] = {"Rechts", "Links", "links", "rechts"};

// Slot i + 1 carries setting i.
const SConfigField kSystemFields[kSystemFieldCount] = {
    {"Achse", EConfigCodec::Choice, "Rund", 0, kAchseNamen},
    {"RichtungPositiv", EConfigCodec::Choice, "Rechts", 0, kRichtungNamen},
    {"Einheit", EConfigCodec::Choice, "Umdrehung", 0, kEinheitNamen},
    {nullptr, EConfigCodec::Choice, "min", 0, kZeitbasisNamen},
    {"EndschalterLinks", EConfigCodec::Signed, "0"},
    {"EndschalterRechts", EConfigCodec::Signed, "0"},
    {"ReferenzOffset", EConfigCodec::Signed, "0"},
    {"Umrechnung", EConfigCodec::Signed, "1"},
    {nullptr, EConfigCodec::Choice, "Resolverincrement", 0, kAntriebEinheitNamen},
    {nullptr, EConfigCodec::Signed, "1"},
    {nullptr, EConfigCodec::Choice, "Umdrehung", 0, kAnwenderEinheitNamen},
};

const SConfigSection kSystemSection = {"System", kSystemFields, 0, 0, 4, 0, 0};
const SConfigSection* const kSystemTables[] = {&kSystemSection};

// ---- Controls -----------------------------------------------------------------------------

int Index(int value, int count) {
    // A value outside the list falls back to entry 0, for example -1 (no selection) becomes 0.
    return value >= 0 && value < count ? value : 0;
}

} // namespace

void EncodeSystemBlock(const SSystemSettings& s, TSystemBlock& block) {
    // The bytes no setting covers are taken from the block as it is.
    CIntelHex in = Record(block);
    // Decoding into a scratch copy only recovers the kept bytes; the decoded settings are thrown
    // away.
    SSystemSettings scratch;
    TKept kept{};
    svx::DecodeBlock(in, kSystemBlock, 0, WireData(scratch, kept));
    // The codec takes non-const data, so it encodes from a copy.
    SSystemSettings values = s;
    CIntelHex out;
    svx::EncodeBlock(out, kSystemBlock, 0, WireData(values, kept));
    std::copy_n(out.Data(), kSystemBlockSize, block.begin());
}

void DecodeSystemBlock(const TSystemBlock& block, SSystemSettings& s) {
    CIntelHex rec = Record(block);
    TKept kept{};
    // The kept bytes are discarded; only the settings are wanted.
    svx::DecodeBlock(rec, kSystemBlock, 0, WireData(s, kept));
}

static_assert(kSystemBlockSize == 28);

namespace {

// Every listed control is always visible and editable at kEditLevels.
#define SVX_EDIT(control)                                                                          \
    { int(ESystemControl::control), kAlwaysVisible, CPageSystem::kEditLevels }
constexpr SControlEnable kEnable[] = {
    SVX_EDIT(AntriebMenge),    SVX_EDIT(AnwenderMenge),  SVX_EDIT(Links),   SVX_EDIT(Rechts),
    SVX_EDIT(Offset),          SVX_EDIT(Ohne),           SVX_EDIT(Mit),     SVX_EDIT(Modulo),
    SVX_EDIT(RichtungRechts),  SVX_EDIT(RichtungLinks),  SVX_EDIT(Einheit), SVX_EDIT(Zeit),
    SVX_EDIT(AnwenderEinheit), SVX_EDIT(AntriebEinheit),
};
#undef SVX_EDIT

} // namespace

std::span<const SControlEnable> CPageSystem::EnableTable() {
    return kEnable;
}

// These three controls follow the modulo axis choice.
bool CPageSystem::LockedByModulo(ESystemControl control) {
    return control == ESystemControl::Mit || control == ESystemControl::AnwenderEinheit ||
           control == ESystemControl::AntriebEinheit;
}

CPageSystem::CPageSystem() {
    AddPair(m_settings);
    // The block image and the conversion are valid from construction, before any read from the
    // drive.
    EncodeSystemBlock(m_settings.Edited(), m_abBlock);
    m_Umrechnung.Recompute(m_settings.Edited());
}

void CPageSystem::Attach(CDriveContext& context) {
    CEditPageSvx::Attach(context);
    // The context gets a pointer to this page's member, valid only while the page lives.
    context.SetUmrechnung(&m_Umrechnung);
}

void CPageSystem::SetEdited(const SSystemSettings& s) {
    m_settings.Edited() = s;
    m_Umrechnung.Recompute(s);
}

bool CPageSystem::Notify(uint32_t value) {
    // The settings come in the second phase of a refresh, after the Service page has brought
    // the gear they are computed with. A failed read keeps the previous values.
    if ((value & 0x100) && (value & 0xFF) != 0) {
        CSvxConnection* link = Link();
        if (!link || !link->ReadBlock(this, kCode)) return false;
    }
    return CPageSvx::Notify(value);
}

uint32_t CPageSystem::ExchangeRecord(CIntelHex& rec) {
    if (rec.GetCode() != svx::cmd::kSystem) return 0;
    // A record with no bytes is a request to be filled; one with bytes is a reply.
    if (rec.GetCount() == 0) {
        // Write request: the edited settings in the kept block image.
        TSystemBlock block = m_abBlock;
        EncodeSystemBlock(m_settings.Edited(), block);
        // If the record cannot take the bytes, m_abBlock stays as it was.
        if (!rec.AddBytes(block.data(), kSystemBlockSize)) return 0;
        m_abBlock = block;
        return kCode;
    }
    // A reply of another length is not taken.
    TSystemBlock block{};
    // A short reply is zero-padded in the image, but the image is stored only after the decode
    // below succeeds.
    std::copy_n(rec.Data(), std::min(rec.GetCount(), kSystemBlockSize), block.begin());
    SSystemSettings s = m_settings.Edited();
    TKept kept{};
    // Decoding into a copy leaves the page untouched when the reply is refused.
    if (!svx::DecodeBlock(rec, kSystemBlock, 0, WireData(s, kept))) return 0;
    m_abBlock = block;
    SetEdited(s);
    // The drive's values are taken as they are; the controls (if shown) hold older input
    // and are refreshed instead of read.
    Normalize();
    m_settings.Accept();
    Show();
    return kCode;
}

bool CPageSystem::TakeControls(const SSystemControls& c, SSystemRefusal& refusal) {
    SSystemSettings s = m_settings.Edited();
    // Ohne gives 1, Modulo gives 2, and both give 3; Normalize later clamps 3 to 2.
    s[kAchse] = (c.bOhne ? 1 : 0) | (c.bModulo ? 2 : 0);
    s[kRichtung] = c.bRechts ? 1 : 0;
    s[kEinheit] = Index(c.nEinheit, kEinheitCount);
    s[kZeitbasis] = Index(c.nZeitbasis, kZeitbasisCount);
    s[kAntriebEinheit] = Index(c.nAntriebEinheit, kAntriebEinheitCount);
    s[kAnwenderEinheit] = Index(c.nAnwenderEinheit, kAnwenderEinheitCount);

    // The text of the refusal is filled by TakeInteger or TakeNumber; this records which control
    // to blame.
    const auto refuse = [&](ESystemControl control) {
        refusal.eControl = control;
        return false;
    };
    const struct {
        const std::string& text;
        ESystemField field;
        ESystemControl control;
    } mengen[] = {{c.strAntriebMenge, kAntriebMenge, ESystemControl::AntriebMenge},
                  {c.strAnwenderMenge, kAnwenderMenge, ESystemControl::AnwenderMenge}};
    for (const auto& m : mengen) {
        int64_t n = 0;
        if (!svx::TakeInteger(m.text, kMengeMin, kMengeMax, n, refusal.strText))
            return refuse(m.control);
        // The range check keeps n within kMengeMin..kMengeMax before it is narrowed to 32 bits.
        s[m.field] = int32_t(n);
    }

    // Positions are typed in the units they were shown in, so they convert with the ratios
    // from before this read.
    const struct {
        const std::optional<std::string>& text;
        ESystemField field;
        ESystemControl control;
    } positions[] = {{c.strLinks, kEndschalterLinks, ESystemControl::Links},
                     {c.strRechts, kEndschalterRechts, ESystemControl::Rechts},
                     {c.strOffset, kReferenzOffset, ESystemControl::Offset}};
    // fabs keeps the accepted range symmetric even if the converted limit comes out negative.
    const float max = float(std::fabs(m_Umrechnung.PositionValue(kLimit)));
    for (const auto& p : positions) {
        // A position with no text keeps its edited value.
        if (!p.text) continue;
        float value = 0;
        if (!svx::TakeNumber(*p.text, -max, max, value, refusal.strText)) return refuse(p.control);
        // Stored in drive units, converted with the old ratios.
        s[p.field] = m_Umrechnung.PositionFromUser(value);
    }

    ApplyEinheitRule(s);
    SetEdited(s);
    // On success the refusal is cleared, so the caller finds no stale control or text.
    refusal = {};
    return true;
}

void CPageSystem::Normalize() {
    // "ohne" and modulo together make no sense: a modulo axis has no limit switches.
    SSystemSettings& s = m_settings.Edited();
    // Axis 3 (both) becomes 2 (modulo); values 0 to 2 stay unchanged.
    s[kAchse] = std::min(s[kAchse], 2);
    m_Umrechnung.Recompute(s);
}

void CPageSystem::OnCommitted() {
    m_Umrechnung.Recompute(m_settings.Edited());
}

bool CPageSystem::SendCommitted(int fromCommit, int index) {
    (void)fromCommit, (void)index;
    // At level 3 or below the commit succeeds without writing to the drive.
    if (GetLevel() <= 3) return true;
    CSvxConnection* link = Link();
    if (link && link->WriteBlock(this, kCode)) return true;
    // A failed or impossible write keeps the change pending.
    m_settings.KeepPending();
    return false;
}

bool CPageSystem::SaveConfig(CConfig& config) {
    return config.SaveTables(*this, kSystemTables);
}

bool CPageSystem::LoadConfig(CConfig& config) {
    if (!config.LoadTables(*this, kSystemTables, GetLevel())) {
        // A failed load restores the settings from before it began.
        Restore();
        return false;
    }
    return AfterLoad(0);
}

bool CPageSystem::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                  int index, bool forWriting) {
    (void)getId, (void)table;
    // The section has a single entry, index 0.
    if (index != 0) return false;
    if (forWriting)
        for (int i = 0; i < kSystemFieldCount; ++i)
            values.SetSigned(i + 1, m_settings.Active()[i]);
    return true;
}

bool CPageSystem::PutConfigValues(int putId, const CConfigValues& values,
                                  const SConfigSection& table, int index) {
    (void)putId, (void)table, (void)index;
    SSystemSettings s;
    for (int i = 0; i < kSystemFieldCount; ++i)
        s[i] = values.GetSigned(i + 1);
    // A quantity the drive cannot carry in its 16 bits would arrive there as another number.
    for (ESystemField f : {kAntriebMenge, kAnwenderMenge})
        if (s[f] < 0 || s[f] > 0xFFFF) return false;
    SetEdited(s);
    return true;
}
