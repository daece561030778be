/*
 * Converts the drive's hardware block, fieldbus settings, identity and limit records between their
 * wire forms and their slots, and holds the page that exchanges them with the drive. The free
 * functions need no page: they supply default values, rewrite and pack version texts, turn an
 * identity into feature bits, and encode or decode blocks from tables chosen by record code.
 * CPageHard::ExchangeRecord sends each record to a handler by its code through kCodes. An empty
 * record is a request that the handler fills from the edited data; a filled record is decoded into
 * the edited data and then taken over by Accepted, which updates the conversion and shows the
 * page. Notify reads the hard block and its limits first and the fieldbus block later, and
 * SendCommitted chooses what to write from the access level and the changes.
 */
#include "pages/PageHard.h"

#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "drivelink/WireBlock.h"
#include "pages/Umrechnung.h"
#include "pages/Warning.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using namespace svx;
using F = SWireField;
using I = SWireImplied;

// These values are the defaults for the upper and lower supply slots, both in DefaultHardBlock and
// as implied values for forms that do not carry those slots.
constexpr uint32_t kSupplyOben = 28;
constexpr uint32_t kSupplyUnten = 20;

// The three wire forms of the hardware block. All share the part from the resolver offset's
// successors to the current factor; the gear output carries the direction reversal as its sign.
#define SVX_HARD_CORE                                                                              \
    F{EWire::U16, kHardWert16}, F{EWire::U16, kHardWert17}, F{EWire::U16, kHardOhneRegelung},      \
        F{EWire::U16, kHardStromreglerzeit}, F{EWire::U16, kHardMaxMoment},                        \
        F{EWire::U16, kHardMaxDrehzahl},                                                           \
        F{.type = EWire::Signed16Flag,                                                             \
          .slot = kHardGetriebeAbtrieb,                                                            \
          .flagSlot = kHardRichtungsumkehr},                                                       \
        F{EWire::U16, kHardGetriebeEingang}, F {                                                   \
        EWire::U16, kHardStromfaktor                                                               \
    }
// The brake part (presence flag, then two times) appears only in forms 8 and 23; form 2 takes
// those slots from kImplied2.
#define SVX_HARD_BREMSE                                                                            \
    F{EWire::U8, kHardBremseVorhanden}, F{EWire::U16, kHardTrennzeit}, F {                         \
        EWire::U16, kHardVerknuepfzeit                                                             \
    }

// The resolver offset always comes first, so every form begins with the same 16-bit field.
constexpr F kForm2[] = {{EWire::U16, kHardResolveroffset}, SVX_HARD_CORE};
constexpr F kForm8[] = {{EWire::U16, kHardResolveroffset}, SVX_HARD_CORE, SVX_HARD_BREMSE};
// The two extension bytes and the two supply bytes are tagged with an option bit, so whether they
// appear depends on the options passed to WireSize and the codecs.
constexpr F kForm23[] = {{EWire::U16, kHardResolveroffset},
                         {EWire::U8, kHardExt15, 0, opt::kHardExt},
                         {EWire::U8, kHardExt14, 0, opt::kHardExt},
                         SVX_HARD_CORE,
                         SVX_HARD_BREMSE,
                         {EWire::U8, kHardVersorgungUnten, 0, opt::kHardSupply},
                         {EWire::U8, kHardVersorgungOben, 0, opt::kHardSupply}};
#undef SVX_HARD_CORE
#undef SVX_HARD_BREMSE

// Form 2 carries no brake and no supply fields, so the decoded block gets no brake, zero times and
// the default supply limits.
constexpr I kImplied2[] = {{kHardBremseVorhanden, 0},
                           {kHardTrennzeit, 0},
                           {kHardVerknuepfzeit, 0},
                           {kHardVersorgungOben, kSupplyOben},
                           {kHardVersorgungUnten, kSupplyUnten}};
constexpr I kImplied8[] = {{kHardVersorgungOben, kSupplyOben},
                           {kHardVersorgungUnten, kSupplyUnten}};
// These implied supply values carry the same option tag as the supply fields of kForm23.
constexpr I kImplied23[] = {{kHardVersorgungOben, kSupplyOben, opt::kHardSupply},
                            {kHardVersorgungUnten, kSupplyUnten, opt::kHardSupply}};

struct SHardForm {
    uint16_t m_nCode;
    SWireBlock m_block;
};

// The record code selects the form; a code not listed here makes FindForm return nullptr, and the
// size and codec functions then fail.
constexpr SHardForm kForms[] = {
    {cmd::kHard2, {kForm2, kImplied2}},
    {cmd::kHard8, {kForm8, kImplied8}},
    {cmd::kHard23, {kForm23, kImplied23}},
};

const SWireBlock* FindForm(uint16_t code) {
    for (const auto& f : kForms)
        if (f.m_nCode == code) return &f.m_block;
    return nullptr;
}

// Fieldbus settings (code 9): mode, lock, address (16 bits for EtherCAT), baud rate, flags.
enum EBusSlot { kBusBetriebsart, kBusSperren, kBusAdresse, kBusBaud, kBusFlags, kBusSlots };
// The general form carries every slot as one byte.
constexpr F kBusFields[] = {{EWire::U8, kBusBetriebsart},
                            {EWire::U8, kBusSperren},
                            {EWire::U8, kBusAdresse},
                            {EWire::U8, kBusBaud},
                            {EWire::U8, kBusFlags}};
// The EtherCAT form widens the address to 16 bits and has no baud field.
constexpr F kEtherCatFields[] = {{EWire::U8, kBusBetriebsart},
                                 {EWire::U8, kBusSperren},
                                 {EWire::U16, kBusAdresse},
                                 {EWire::U8, kBusFlags}};
constexpr SWireBlock kBusBlock{kBusFields};
constexpr SWireBlock kEtherCatBlock{kEtherCatFields};

using TBusSlots = std::array<uint32_t, kBusSlots>;

// The order must match EBusSlot, because the slots are read back by those indices.
TBusSlots BusSlots(const SFeldbus& b) {
    return {b.m_nBetriebsart, b.m_nFuehrungSperren, b.m_nAdresse, b.m_nBaud, b.m_nFlags};
}

// Identity (code 1): identification, its suffix and the software version as NUL-padded
// texts; the long form adds the operating minutes.
enum EIdText { kIdKennung, kIdSuffix, kIdSoftware, kIdTexts };
// 13 + 6 + 5 text bytes make the 24-byte short form, and the 32-bit minutes make the 28-byte long
// form; EvaluateIdentity and OnIdentity test these two lengths.
constexpr F kIdentityShort[] = {
    {EWire::Text, kIdKennung, 13}, {EWire::Text, kIdSuffix, 6}, {EWire::Text, kIdSoftware, 5}};
constexpr F kIdentityLong[] = {{EWire::Text, kIdKennung, 13},
                               {EWire::Text, kIdSuffix, 6},
                               {EWire::Text, kIdSoftware, 5},
                               {EWire::U32, 0}};
constexpr SWireBlock kIdentityForms[] = {{kIdentityShort}, {kIdentityLong}};

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Data without a page

THardBlock DefaultHardBlock() {
    // Value-initialisation zeroes every slot, so only the non-zero defaults need to be set. The
    // gear slots start at 1, the lowest value GetRange allows them.
    THardBlock b{};
    b[kHardGetriebeEingang] = 1;
    b[kHardGetriebeAbtrieb] = 1;
    b[kHardMaxMoment] = 1100;
    b[kHardStromfaktor] = 1000;
    b[kHardMaxDrehzahl] = 3500;
    b[kHardStromreglerzeit] = 350;
    b[kHardVersorgungOben] = kSupplyOben;
    b[kHardVersorgungUnten] = kSupplyUnten;
    return b;
}

// Each upper-case letter becomes its index plus 10 as two digits, with a dot in front when the
// letter is neither the first nor the last character. Example: "12C3" gives "12.123" because C
// becomes "12", while a final B in "1.14B" gives "1.1411" with no dot.
std::string RewriteSoftwareVersion(const std::string& version) {
    std::string out = version;
    // Walking backwards keeps the positions still to visit unchanged by the insertions.
    for (size_t i = out.size(); i-- > 0;) {
        char c = out[i];
        if (c < 'A' || c > 'Z') continue;
        char digits[3];
        // The values run from 10 to 35, so they are always two digits, and three bytes hold them
        // with the NUL.
        std::snprintf(digits, sizeof digits, "%02d", 10 + (c - 'A'));
        std::string repl = digits;
        if (i + 1 < out.size() && i > 0) repl.insert(0, ".");
        out.replace(i, 1, repl);
    }
    return out;
}

// Packs the first four digits or letters into one byte each, high byte first, with letters of
// either case counted as 10 and up; other characters are skipped. Example: "1.14a" gives
// 0x0101040A, and a text with fewer than four such characters leaves the low bytes zero.
uint32_t DriveVersionNumber(const std::string& version) {
    uint32_t packed = 0;
    int parts = 0;
    for (char c : version) {
        int part = -1;
        if (c >= '0' && c <= '9') part = c - '0';
        if (c >= 'a' && c <= 'z') part = 10 + (c - 'a');
        if (c >= 'A' && c <= 'Z') part = 10 + (c - 'A');
        if (part < 0) continue;
        packed |= uint32_t(part) << (24 - 8 * parts);
        if (++parts == 4) break;
    }
    return packed;
}

// All version tests compare text lexicographically, so "1.10" counts as at least "1.03f" because
// '1' follows '0'. Feature bits are set only through give, and a path that never calls it leaves
// m_bSetBits false, which keeps the dialog's current bits.
SIdentity EvaluateIdentity(const std::string& kennung, const std::string& software, int length,
                           uint32_t minutes, bool known) {
    SIdentity id;
    id.m_strKennung = kennung;
    id.m_strSoftware = software;
    auto give = [&id](uint32_t bits) {
        id.m_bSetBits = true;
        id.m_nBits = bits;
    };
    // The short form has no minutes, so it returns before the hours text is built, and only the
    // last two characters of the version decide, for example "1.04c" ends in "4c", which is at
    // least "4b".
    if (length == 24) {
        std::string last2 = software.substr(software.size() >= 2 ? software.size() - 2 : 0);
        if (last2 >= "4b")
            give(0x301003B);
        else
            give(software >= "1.03f" ? 0x3000007 : 0x3000000);
        return id;
    }

    char hours[32];
    // Minutes become hours and minutes, for example 125 gives "2:05".
    std::snprintf(hours, sizeof hours, "%u:%02u", minutes / 60, minutes % 60);
    id.m_strStunden = hours;

    // The identification tested here is already joined with "-" and its suffix, so only its first
    // five characters count.
    if (kennung.compare(0, 5, "VERAN") == 0) {
        if (known) {
            id.m_strSoftware = RewriteSoftwareVersion(software);
        } else if (software.size() > 1 && software[1] == '.') {
            static const struct {
                const char* part;
                uint32_t bits;
            } kVeran[] = {{"1.24", 0x302003B}, {".24", 0x302013B},  {"1.16", 0x340007B},
                          {".16", 0x340017B},  {"1.17", 0x380003B}, {".17", 0x380013B},
                          {"1.15", 0x102003B}};
            uint32_t bits = 0x301003B;
            for (const auto& v : kVeran)
                if (Contains(software, v.part)) {
                    bits = v.bits;
                    break;
                }
            give(bits);
        } else {
            // A version with no dot after its first character gets one there, for example "124"
            // becomes "1.24"; the raw text still goes to DriveVersionNumber in OnIdentity.
            id.m_strSoftware.insert(std::min<size_t>(1, software.size()), ".");
            give(0x13B);
        }
        return id;
    }

    // A known drive keeps the feature bits it already has.
    if (known) return id;
    if (Contains(software, "1.24"))
        give(0x302003B);
    else if (Contains(software, "2.24"))
        give(0x302013B);
    else if (Contains(software, "1.15"))
        give(0x102003B);
    else if (software == "1.14a")
        give(0x3000007);
    else if (software >= "1.14")
        give(0x301003B);
    else if (software >= "1.03f")
        give(0x3000007);
    else
        give(0x3000000);
    return id;
}

// Returns -1 for a code that has no form, which OnLimits rejects.
int HardBlockSize(uint16_t code, uint32_t options) {
    const SWireBlock* form = FindForm(code);
    return form ? WireSize(*form, options) : -1;
}

bool EncodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, const THardBlock& block) {
    const SWireBlock* form = FindForm(code);
    THardBlock values = block;
    // The short-circuit returns false for an unknown code before any encoding.
    return form && EncodeBlock(rec, *form, options, std::span(values));
}

bool DecodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, THardBlock& block) {
    const SWireBlock* form = FindForm(code);
    return form && DecodeBlock(rec, *form, options, std::span(block));
}

bool EncodeFeldbus(CIntelHex& rec, bool etherCat, const SFeldbus& bus) {
    TBusSlots v = BusSlots(bus);
    return EncodeBlock(rec, etherCat ? kEtherCatBlock : kBusBlock, 0, std::span(v));
}

bool DecodeFeldbus(CIntelHex& rec, bool etherCat, SFeldbus& bus) {
    TBusSlots v = BusSlots(bus);
    // v starts from bus, so a slot the chosen form does not decode keeps the current value when
    // all five are copied back.
    if (!DecodeBlock(rec, etherCat ? kEtherCatBlock : kBusBlock, 0, std::span(v))) return false;
    bus.m_nBetriebsart = v[kBusBetriebsart];
    bus.m_nFuehrungSperren = v[kBusSperren];
    bus.m_nAdresse = v[kBusAdresse];
    bus.m_nBaud = v[kBusBaud];
    bus.m_nFlags = v[kBusFlags];
    return true;
}

// ---------------------------------------------------------------------------------------------
// The page

const CPageHard::SCodeEntry CPageHard::kCodes[] = {
    {cmd::kIdentity, &CPageHard::OnIdentity},
    {cmd::kHard2, &CPageHard::OnHardBlock},
    {cmd::kHard8, &CPageHard::OnHardBlock},
    {cmd::kHard23, &CPageHard::OnHardBlock},
    {cmd::kFeldbus, &CPageHard::OnFeldbusRecord},
    {cmd::kLimitMin, &CPageHard::OnLimits},
    {cmd::kLimitMax, &CPageHard::OnLimits},
    {cmd::kAckA, &CPageHard::OnAck},
    {cmd::kAckB, &CPageHard::OnAck},
};

// The page starts from the defaults until the drive's block is read; the hard and bus pairs are
// registered with AddPair.
CPageHard::CPageHard() : m_hard(DefaultHardBlock()) {
    AddPair(m_hard);
    AddPair(m_bus);
}

uint32_t CPageHard::Options() const {
    // Without a dialog there are no options, so the forms shrink to those without the option
    // fields.
    return m_pDlg ? m_pDlg->GetOptions() : 0;
}

int CPageHard::GetFeldbusKind() const {
    return m_pDlg ? m_pDlg->GetFieldbusKind() : 0;
}

void CPageHard::SetFeldbusKind(int kind) {
    // A kind outside kFeldbusKeiner to kFeldbusEtherCAT is ignored.
    if (m_pDlg && kind >= kFeldbusKeiner && kind <= kFeldbusEtherCAT) m_pDlg->SetFieldbusKind(kind);
}

uint16_t CPageHard::HardCode() const {
    // Either option requires form 23. Otherwise the brake feature selects form 8, and form 2 is
    // the fallback.
    if (Options() & (opt::kHardExt | opt::kHardSupply)) return cmd::kHard23;
    return (m_pDlg && m_pDlg->HasFeature(feature::kBremse)) ? cmd::kHard8 : cmd::kHard2;
}

uint16_t CPageHard::LimitCode() const {
    // Limits are never requested in form 2, even when HardCode chooses it.
    return (Options() & (opt::kHardExt | opt::kHardSupply)) ? cmd::kHard23 : cmd::kHard8;
}

void CPageHard::SetUmrechnung(CUmrechnung* conversion) {
    m_pUmrechnung = conversion;
    FeedConversion();
}

void CPageHard::FeedConversion() {
    // The conversion given by hand, else the context's.
    CUmrechnung* conversion = m_pUmrechnung ? m_pUmrechnung : Umrechnung();
    if (!conversion) return;
    conversion->SetStromfaktor(GetStromfaktor());
    conversion->SetGetriebe(GetGetriebeEingang(), GetGetriebeAbtrieb());
}

int32_t CPageHard::TorqueFromValue(int64_t value) const {
    return TorqueToMilliNm(value, GetStromfaktor());
}

int32_t CPageHard::ValueFromTorque(double torque) const {
    return TorqueFromMilliNm(float(torque), GetStromfaktor());
}

double CPageHard::TorqueNumber(int64_t value) const {
    return ::TorqueNumber(value, GetStromfaktor());
}

uint32_t CPageHard::GetResolverLimit() const {
    // Bit 2 is set once the maximum limits have arrived; until then the offset is bounded by 4095.
    return (m_nLimits & 2) ? m_aMax[kHardResolveroffset] : 4095;
}

// Bit 1 of m_nLimits marks the minimum block as read and bit 2 the maximum block.
void CPageHard::GetRange(int index, int64_t& lo, int64_t& hi) const {
    // Without the drive's limits, what the wire form can carry.
    lo = 0;
    hi = 0xFFFF;
    if (index == kHardGetriebeEingang || index == kHardGetriebeAbtrieb) {
        lo = 1;
        // The gear output is sent as Signed16Flag with the reversal as its sign, so its magnitude
        // tops out at 32767.
        hi = index == kHardGetriebeAbtrieb ? 32767 : 0xFFFF;
    } else if (index == kHardBremseVorhanden || index == kHardRichtungsumkehr) {
        hi = 1;
    }
    if (m_nLimits & 2) hi = m_aMax[size_t(index)];
    // The lower bounds of the maximum torque and of both gear slots never come from the minimum
    // block.
    if ((m_nLimits & 1) && index != kHardMaxMoment && index != kHardGetriebeEingang &&
        index != kHardGetriebeAbtrieb)
        lo = m_aMin[size_t(index)];
}

// ---------------------------------------------------------------------------------------------
// Drive records

uint32_t CPageHard::ExchangeRecord(CIntelHex& rec) {
    const uint16_t code = rec.GetCode();
    for (const auto& e : kCodes)
        if (e.m_nCode == code) return (this->*e.m_pfn)(rec, code);
    // A code with no entry in kCodes is refused with 0.
    return 0;
}

uint32_t CPageHard::OnIdentity(CIntelHex& rec, uint16_t code) {
    const int length = rec.GetCount();
    // The identity block is read-only, so a request is sent with no data.
    if (length == 0) return code; // the request carries no data
    std::array<std::string, kIdTexts> texts;
    std::array<uint32_t, 1> minutes{};
    // The forms are tried short first, and any_of stops at the first one that decodes.
    const bool read = std::any_of(
        std::begin(kIdentityForms), std::end(kIdentityForms), [&](const SWireBlock& form) {
            return DecodeBlock(rec, form, 0, TWireData<uint32_t>{minutes, texts});
        });
    if (!read) return 0;
    const std::string& kennung = texts[kIdKennung];
    const std::string& suffix = texts[kIdSuffix];
    const std::string& software = texts[kIdSoftware];

    // known is computed before m_bKennung is set, so the first long identity is still evaluated as
    // unknown and can set the feature bits.
    const bool known = m_bKennung || (Options() & opt::kHardwareWord);
    if (length == 28) m_bKennung = true;
    SIdentity id = EvaluateIdentity(kennung + "-" + suffix, software, length, minutes[0], known);
    // The texts are compared as the drive sends them; shown as the program's text.
    m_strKennung = svx::Cp1252ToUtf8(id.m_strKennung);
    m_strSoftware = svx::Cp1252ToUtf8(id.m_strSoftware);
    m_strStunden = id.m_strStunden;
    if (id.m_bSetBits && m_pDlg) m_pDlg->SetFeaturesAndHardware(id.m_nBits);
    // Pages whose blocks depend on the drive's version ask the link for it.
    if (CSvxConnection* link = Link()) link->SetDriveVersion(DriveVersionNumber(software));
    Show();
    return code;
}

uint32_t CPageHard::OnHardBlock(CIntelHex& rec, uint16_t code) {
    const uint32_t options = Options();
    // An empty record asks for the edited block in the form for code; a reply whose length does
    // not match that form under the current options is refused.
    if (rec.GetCount() == 0) return EncodeHardBlock(rec, code, options, m_hard.Edited()) ? code : 0;
    if (rec.GetCount() != HardBlockSize(code, options)) return 0;
    DecodeHardBlock(rec, code, options, m_hard.Edited());
    Accepted(kTakeHard);
    return code;
}

uint32_t CPageHard::OnLimits(CIntelHex& rec, uint16_t code) {
    // The request names the block code that the limits should be sent in.
    if (rec.GetCount() == 0) return rec.AddWord(LimitCode()) ? code : 0;
    const uint32_t options = Options();
    uint16_t blockCode = 0;
    if (rec.GetCount() < 2) return 0;
    // The reply begins with that block code as a big-endian word, followed by the block, so its
    // length must equal 2 plus that form's size.
    const int size = HardBlockSize(uint16_t((rec.Data()[0] << 8) | rec.Data()[1]), options);
    if (size < 0 || rec.GetCount() != 2 + size) return 0;
    rec.TakeWord(blockCode);
    // kLimitMin fills m_aMin and sets bit 1, and any other code fills m_aMax and sets bit 2, which
    // GetRange and GetResolverLimit read.
    THardBlock& target = code == cmd::kLimitMin ? m_aMin : m_aMax;
    DecodeHardBlock(rec, blockCode, options, target);
    m_nLimits |= code == cmd::kLimitMin ? 1 : 2;
    return code;
}

uint32_t CPageHard::OnFeldbusRecord(CIntelHex& rec, uint16_t code) {
    if (rec.GetCount() == 0) return EncodeFeldbus(rec, IsEtherCat(), m_bus.Edited()) ? code : 0;
    if (!DecodeFeldbus(rec, IsEtherCat(), m_bus.Edited())) return 0;
    Accepted(kTakeFeldbus);
    return code;
}

uint32_t CPageHard::OnAck(CIntelHex& rec, uint16_t code) {
    // Only an empty acknowledgement is valid, and it takes over both blocks.
    if (rec.GetCount() != 0) return 0;
    Accepted(kTakeHard | kTakeFeldbus);
    return code;
}

// A record the drive sent is the drive's state: take it over without asking and show it.
// Only what the record carried: pending edits of the other block stay pending.
void CPageHard::Accepted(int what) {
    if (what & kTakeHard) m_hard.Accept();
    if (what & kTakeFeldbus) m_bus.Accept();
    // The conversion is updated after taking over, so other pages use the drive's current factor
    // and gear.
    FeedConversion();
    Show();
}

uint32_t CPageHard::BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) {
    (void)n;
    // Only page requests are answered; flag 0 is a read and returns only the code.
    if (kind != ERequest::Page) return 0;
    const uint16_t code = HardCode();
    if (flag == 0) return code; // a read: the request carries no data
    return EncodeHardBlock(rec, code, Options(), m_hard.Edited()) ? code : 0;
}

// ---------------------------------------------------------------------------------------------
// Notifications, take-over, buttons

bool CPageHard::Notify(uint32_t value) {
    // Offline: the next login may reach another drive, whose identity must set its own bits.
    if (value == 0) ForgetIdentity();
    // Level 0 or a notification without refresh needs no link and counts as success.
    if (NotifiedLevel(value) == 0 || !IsRefresh(value)) return true;
    CSvxConnection* link = Link();
    if (!link) return false;
    if (value & kReadFirst) {
        // The block first: the other pages convert with its current factor and gear.
        if (!link->ReadBlock(this, HardCode())) return false;
        // Older drives know no limit blocks; the controls then check against the wire range.
        m_nLimits = 0;
        // The results are not checked, so limits that never arrive leave m_nLimits at 0.
        link->WriteReadBlock(this, cmd::kLimitMin);
        link->WriteReadBlock(this, cmd::kLimitMax);
    } else {
        // m_pDlg is dereferenced here without a null check, unlike the other uses in this page.
        if (m_pDlg->HasFeature(feature::kFeldbus) && !link->ReadBlock(this, cmd::kFeldbus))
            return false;
        Show();
    }
    return true;
}

void CPageHard::OnShowPage() {
    Show();
}

void CPageHard::Normalize() {
    FeedConversion();
}

void CPageHard::OnCommitted() {
    FeedConversion();
}

// fromCommit 0 treats both blocks as changed. The hard block is written only at level 5, and the
// bus only above level 3 when the fieldbus feature is present. For example, fromCommit 1 at level
// 4 can write only a changed bus block.
bool CPageHard::SendCommitted(int fromCommit, int index) {
    (void)index;
    // A file without the drive's fieldbus section has nothing of the bus to take or send.
    const bool busTaken = fromCommit != 0 || m_bBusInFile;
    if (!busTaken) m_bus.KeepPending();
    const bool hardChanged = fromCommit == 0 || m_hard.Changed();
    const bool busChanged = busTaken && (fromCommit == 0 || m_bus.Changed());
    const int level = GetLevel();
    const bool writeHard = level == 5 && hardChanged;
    const bool writeBus =
        level > 3 && m_pDlg && m_pDlg->HasFeature(feature::kFeldbus) && busChanged;
    // A change of the resolver offset needs confirmation, and a missing UI counts as a refusal.
    if (writeHard && m_hard.Before()[kHardResolveroffset] != m_hard.Active()[kHardResolveroffset]) {
        CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
        if (!ui || !CWarning::Ask(*ui)) {
            // "Nein": nothing goes to the drive, and the page shows the drive's values again.
            m_hard.Revert();
            m_bus.Revert();
            FeedConversion();
            return true;
        }
    }
    if (!writeHard && !writeBus) return true;
    CSvxConnection* link = Link();
    if (!link) return false;
    bool ok = true;
    // The bus is written before the hard block, which goes through ServiceRequest(1); a block that
    // fails stays pending for the next attempt.
    if (writeBus && !link->WriteBlock(this, cmd::kFeldbus)) {
        m_bus.KeepPending();
        ok = false;
    }
    if (writeHard && !link->ServiceRequest(1)) {
        m_hard.KeepPending();
        ok = false;
    }
    return ok;
}

// TakeOver(true) must succeed before anything is stored. A failed store only shows an error and
// the drive is still read back, up to kAttempts times, so the result reports the read and not the
// store.
bool CPageHard::OnResolverJustieren() {
    if (!TakeOver(true)) return false;
    CSvxConnection* link = Link();
    if (!link || !m_pDlg) return false;
    CWaitCursor wait(m_pDlg->Ui());
    if (!link->StoreInDrive()) {
        // The error box: the last error shown, else "Fehler aufgetreten."
        std::string text = m_pDlg->LastErrorText();
        if (text.empty()) text = svx::LoadString(210);
        if (CUiHost* ui = m_pDlg->Ui()) ui->MessageBox(text, EMsgIcon::Stop);
    }
    bool read = false;
    for (int attempt = 0; attempt < CSvxConnection::kAttempts && !read; ++attempt)
        read = link->ServiceRequest(0);
    Show();
    return read;
}

void CPageHard::OnFeldbusAnzeige() {
    if (!m_pDlg) return;
    // A kind whose monitor does not exist falls through to the next one.
    if (m_pDlg->HasHardware(0x1) && m_pDlg->ShowMonitor(CSvxHost::kMonitorProfibus)) return;
    // The CAN monitor is also tried when the first hardware bit is set but its monitor could not
    // be shown.
    if (m_pDlg->HasHardware(0x2)) m_pDlg->ShowMonitor(CSvxHost::kMonitorCan);
}
