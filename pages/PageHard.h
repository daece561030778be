// The Service page: what the drive is (identification, software version, operating hours),
// how it is built (the hardware block) and how its fieldbus interface is set. Reading the
// identification decides the drive's feature and hardware bits in the main window, and the
// current factor of this page turns drive torque units into mNm for every other page.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/SvxPages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CIntelHex;
class CSvxConnection;
class CUmrechnung;

// Places of the values in the page's hardware block.
enum EHard : int {
    kHardGetriebeEingang = 0,
    kHardGetriebeAbtrieb = 1, // magnitude only; the sign travels as kHardRichtungsumkehr
    kHardMaxMoment = 2,
    kHardStromfaktor = 3,
    kHardMaxDrehzahl = 4,
    kHardStromreglerzeit = 5, // µs
    kHardOhneRegelung = 6,    // kept and sent back
    kHardRichtungsumkehr = 7,
    kHardVerknuepfzeit = 8, // ms
    kHardBremseVorhanden = 9,
    kHardTrennzeit = 10, // ms
    kHardVersorgungOben = 11,
    kHardVersorgungUnten = 12,
    kHardResolveroffset = 13,
    kHardExt14 = 14,
    kHardExt15 = 15,
    kHardWert16 = 16,
    kHardWert17 = 17,
    kHardCount = 18
};

using THardBlock = std::array<uint32_t, kHardCount>;

// The block a drive has before anything was read from it (the file defaults).
THardBlock DefaultHardBlock();

// Fieldbus kinds as the "Feldbus:" combo and the main window's hardware bits know them.
enum EFeldbus : int {
    kFeldbusKeiner = 0,
    kFeldbusProfibus = 1,
    kFeldbusCANOpen = 2,
    kFeldbusSvBus = 3,
    kFeldbusSvDownload = 4,
    kFeldbusEtherCAT = 5
};

struct SFeldbus {
    uint32_t m_nAdresse = 126;
    uint32_t m_nBaud = 4;
    uint32_t m_nFlags = 0; // bit 0 "Diagnose", bit 1 "Endgerät (Abschluß-R)"
    uint32_t m_nBetriebsart = 0;
    uint32_t m_nFuehrungSperren = 0;
    bool operator==(const SFeldbus&) const = default;
};

// Result of reading an identification reply (code 1).
struct SIdentity {
    std::string m_strKennung;  // 13 characters, "-", 6 characters
    std::string m_strSoftware; // possibly rewritten
    std::string m_strStunden;  // "h:mm", empty for the short reply
    bool m_bSetBits = false;   // whether m_nBits is to be given to the main window
    uint32_t m_nBits = 0;      // features in the low, hardware bits in the high 16 bits
};

// Identification rule on the texts of a reply of `length` bytes (24 or 28). `known` says
// whether this drive's bits are settled already (an earlier identification, or the drive
// reports its hardware itself).
SIdentity EvaluateIdentity(const std::string& kennung, const std::string& software, int length,
                           uint32_t minutes, bool known);
// Capital letters in a version text become two digits (A = 10), with a "." in front of
// every such pair that is neither first nor last.
std::string RewriteSoftwareVersion(const std::string& version);
// The version text as a number a<<24|b<<16|c<<8|d: each digit and each letter of the text is
// one part (digits 0..9, letters from 10 on: "a" and "A" give 10), dots and blanks separate
// nothing; missing parts are 0. "2.37" gives 0x02030700, "3.12c" 0x0301020C, " " 0.
uint32_t DriveVersionNumber(const std::string& version);

// The three wire forms of the hardware block. Sizes depend on the drive's option bits.
int HardBlockSize(uint16_t code, uint32_t options);
bool EncodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, const THardBlock& block);
// Takes exactly HardBlockSize bytes; fields the form lacks get their implied values.
bool DecodeHardBlock(CIntelHex& rec, uint16_t code, uint32_t options, THardBlock& block);

// Fieldbus settings (code 9): 5 bytes, EtherCAT with a 16-bit address.
bool EncodeFeldbus(CIntelHex& rec, bool etherCat, const SFeldbus& bus);
bool DecodeFeldbus(CIntelHex& rec, bool etherCat, SFeldbus& bus);

// The controls of the page (dialog template 135), for the enabling table and refusals.
enum class EHardControl {
    None,
    MaxMoment,
    Eingang,
    Abtrieb,
    Richtungsumkehr,
    Resolveroffset,
    Stromfaktor,
    MaxDrehzahl,
    Stromreglerzeit,
    Bremse,
    Trennzeit,
    Verknuepfzeit,
    Feldbus,
    Adresse,
    Baudrate,
    Diagnose,
    Betriebsart,
    FuehrungSperren,
    Endgeraet,
    Justieren,
    Anzeige,
};

// Names of the fieldbus combos, as the file sections spell them.
extern const std::array<const char*, 5> kFeldbusNamen; // kinds 1..5
extern const std::array<const char*, 6> kBaudBusNamen; // Profibus-DP, "sV-Bus", "sV-Download"
extern const std::array<const char*, 9> kBaudCanNamen;
extern const std::array<const char*, 4> kBetriebsartNamen;

// What the controls hold when they are read back. Number edits are given only when the user
// changed them since the last refresh ("max. Moment:" in mNm as shown).
struct SHardControls {
    std::optional<std::string> strMaxMoment, strEingang, strAbtrieb, strResolveroffset,
        strStromfaktor, strMaxDrehzahl, strStromreglerzeit, strTrennzeit, strVerknuepfzeit;
    bool bRichtungsumkehr = false;
    bool bBremse = false;
    int nFeldbus = 0; // kind chosen in "Feldbus:"
    std::optional<std::string> strAdresse;
    int nBaud = 0;
    bool bDiagnose = false;
    int nBetriebsart = 0;
    bool bFuehrungSperren = false;
    bool bEndgeraet = false;
};

struct SHardRefusal {
    EHardControl eControl = EHardControl::None;
    std::string strText;
};

class CPageHard : public CEditPageSvx, public CDriveIdentity, public CRequestBuilder {
public:
    static constexpr unsigned kTitleId = 198;
    static constexpr unsigned kTemplateId = 135;

    CPageHard();

    // CPageSvx
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    void OnShowPage() override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    // CDriveIdentity: the identity text the drive list shows.
    std::string GetIdentityText() const override { return m_strKennung; }
    void ForgetIdentity() override { m_bKennung = false; }
    // CRequestBuilder, the Service-page request: reading (flag 0) appends nothing and gives
    // the hardware block's code; writing (flag 1) appends the edited block.
    uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) override;

    // The unit conversion follows this page's current factor and gear: the context's, or
    // this one when given.
    void SetUmrechnung(CUmrechnung* conversion);

    // Identification texts, as shown.
    const std::string& GetKennung() const { return m_strKennung; }
    const std::string& GetSoftwareVersion() const { return m_strSoftware; }
    const std::string& GetBetriebsstunden() const { return m_strStunden; }
    bool HasIdentity() const { return m_bKennung; }

    // Edited block (bound to the controls) and the block last exchanged with the drive.
    THardBlock& Hard() { return m_hard.Edited(); }
    const THardBlock& GetHard() const { return m_hard.Edited(); }
    const THardBlock& GetHardAktuell() const { return m_hard.Active(); }
    uint32_t GetHard(int index) const { return m_hard.Edited()[size_t(index)]; }

    // The drive's limit blocks (codes 0x19 and 0x1B); unknown until read.
    const THardBlock& GetMinimum() const { return m_aMin; }
    const THardBlock& GetMaximum() const { return m_aMax; }
    bool HasLimits() const { return (m_nLimits & 3) == 3; }
    // Allowed range of a block value for the controls: the drive's limits where known,
    // else the range its wire form can carry.
    void GetRange(int index, int64_t& lo, int64_t& hi) const;

    // Values the unit conversion and other pages read.
    uint32_t GetStromfaktor() const { return GetHard(kHardStromfaktor); }
    uint32_t GetGetriebeEingang() const { return GetHard(kHardGetriebeEingang); }
    uint32_t GetGetriebeAbtrieb() const { return GetHard(kHardGetriebeAbtrieb); }
    uint32_t GetMaxDrehzahl() const { return GetHard(kHardMaxDrehzahl); }
    uint32_t GetMaxMoment() const { return GetHard(kHardMaxMoment); }
    // Upper limit of an absolute resolver position (the homing page checks against it).
    uint32_t GetResolverLimit() const;

    // Torque conversions with the current factor f of the edited block:
    // drive value -> mNm, mNm -> drive value, and the plain number value x 0.001 x f.
    int32_t TorqueFromValue(int64_t value) const;
    int32_t ValueFromTorque(double torque) const;
    double TorqueNumber(int64_t value) const;

    // Fieldbus settings, edited and current.
    SFeldbus& Feldbus() { return m_bus.Edited(); }
    const SFeldbus& GetFeldbus() const { return m_bus.Edited(); }
    const SFeldbus& GetFeldbusAktuell() const { return m_bus.Active(); }
    // The main window's fieldbus kind; setting it is what the "Feldbus:" combo does.
    int GetFeldbusKind() const;
    void SetFeldbusKind(int kind);

    // The code that carries this drive's hardware block: 0x23 with option 0x800 or 0x1000,
    // 8 for drives with brake data (feature 0x2), else 2.
    uint16_t HardCode() const;

    // Controls. The label of the address edit by fieldbus kind ("Busadresse:", "Node-ID:",
    // "EtherCATadr:") and its range.
    static const char* AdresseLabel(int kind);
    static void AdresseRange(int kind, int64_t& lo, int64_t& hi);
    // Shown for this fieldbus kind / enabled at the page's level.
    static std::span<const SControlEnable> EnableTable();
    static bool ControlVisible(EHardControl control, int kind);
    bool ControlEnabled(EHardControl control) const;
    // The edited values as the controls show them (every number given).
    SHardControls Controls() const;
    // Controls -> edited values with the range checks against the drive's limits; on a
    // refusal nothing changes. A changed "Feldbus:" sets the main window's kind and the
    // fieldbus edits are then not read.
    bool TakeControls(const SHardControls& controls, SHardRefusal& refusal);

    // Buttons.
    bool OnResolverJustieren();
    void OnFeldbusAnzeige();

protected:
    // Take-over, "&Save", load and restore (CEditPageSvx): the fieldbus settings go out above
    // level 3, the hardware block at level 5 only, after the resolver warning when its offset
    // changed.
    void Normalize() override;
    void OnCommitted() override;
    bool SendCommitted(int fromCommit, int index) override;

private:
    using THandler = uint32_t (CPageHard::*)(CIntelHex& rec, uint16_t code);
    struct SCodeEntry {
        uint16_t m_nCode;
        THandler m_pfn;
    };
    static const SCodeEntry kCodes[];

    uint32_t OnIdentity(CIntelHex& rec, uint16_t code);
    uint32_t OnHardBlock(CIntelHex& rec, uint16_t code);
    uint32_t OnLimits(CIntelHex& rec, uint16_t code);
    uint32_t OnFeldbusRecord(CIntelHex& rec, uint16_t code);
    uint32_t OnAck(CIntelHex& rec, uint16_t code);

    uint32_t Options() const;
    bool IsEtherCat() const { return GetFeldbusKind() == kFeldbusEtherCAT; }
    uint16_t LimitCode() const;
    enum { kTakeHard = 1, kTakeFeldbus = 2 };
    void Accepted(int what);
    void FeedConversion();

    std::string m_strKennung;
    std::string m_strSoftware;
    std::string m_strStunden;
    bool m_bKennung = false;

    TEditedPair<THardBlock> m_hard;
    THardBlock m_aMin{};
    THardBlock m_aMax{};
    uint32_t m_nLimits = 0; // bit 0 minimum, bit 1 maximum received

    TEditedPair<SFeldbus> m_bus;

    CUmrechnung* m_pUmrechnung = nullptr;
    CConfig* m_pConfig = nullptr; // during a save or load
    bool m_bBusInFile = true;     // the load in progress took the fieldbus section
};
