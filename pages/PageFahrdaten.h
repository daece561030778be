// The motion records page: the drive's 100 motion records, one of them in the edit buffer at a
// time; writing, reading, starting and stopping records and the single-step mode of the drive.
// It serves the link's motion requests (write, start, stop) and keeps the limit records the
// homing page clamps against.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/SvxPages.h"
#include "pages/Fahrdatensatz.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CUmrechnung;

// The controls of the page; the view registers them under these ids.
enum class EFahrdatenControl {
    Nummer,
    Start,
    Stop,
    Einzelschritt,
    Istposition,
    Position,
    Folgesatz,
    Wartezeit,
    Schleppfehler,
    Geschwindigkeit,
    Moment,
    Absolut,
    Relativ,
    Modulo,
    Tippen,
    Positiv,
    Negativ,
    Bremse,
    DrehzahlQuelle,
    MomentQuelle,
    Beschleunigung,
    BRampe,
    Verzoegerung,
    VRampe,
    Drehzahl,
    MomentWert,
    DrehzahlSlider,
    MomentSlider,
};

// What the controls show, and what they hold when read back. The position and the two ramp
// values are read back only when the person typed into them since they were shown, so a
// rounded display never replaces the exact value.
struct SFahrdatenControls {
    std::string strNummer;
    bool bEinzelschritt = false;
    std::optional<std::string> strPosition;
    std::string strFolgesatz;
    std::string strWartezeit;
    int nReglerart = 0;
    int nRichtung = 0;
    bool bBremse = false;
    int nDrehzahlQuelle = 0; // combo position, -1 = none
    int nMomentQuelle = 0;
    std::optional<std::string> strBeschleunigung;
    std::optional<std::string> strVerzoegerung;
    int nBRampe = 0; // combo index: "linear", "sin quadrat"
    int nVRampe = 0;
    std::string strDrehzahl;
    std::string strMoment;
};

struct SFahrdatenRefusal {
    EFahrdatenControl eControl = EFahrdatenControl::Nummer;
    std::string strText;
};

class CPageFahrdaten : public CEditPageSvx, public CRequestBuilder {
public:
    static constexpr unsigned kTitleId = 201;
    static constexpr unsigned kTemplateId = 136;
    static constexpr int kRecords = 100;
    static constexpr int kAttempts = 3;
    // Bits of the enable mask beyond the level bit.
    static constexpr uint32_t kMaskModulo = 0x10000;
    static constexpr uint32_t kMaskTippen = 0x20000;
    static constexpr uint32_t kMaskSources = 0x40000;

    CPageFahrdaten();

    // CPageSvx
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    bool UpdateDrive(int flag, int index) override;
    int OnInitPage(int index) override;
    void OnShowPage() override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    int CanCopy(int flag) override;
    int CanPaste(int flag) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    // CRequestBuilder: the write (flag 1) or read of the record being transferred, the start
    // of record n and the stop.
    uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) override;

    // The table, the edit buffer and the record it belongs to.
    const SFahrdatensatz& Record(int n) const { return m_aTable[size_t(n)]; }
    void SetRecord(int n, const SFahrdatensatz& r) { m_aTable[size_t(n)] = r; }
    SFahrdatensatz& Buffer() { return m_record.Edited(); }
    const SFahrdatensatz& Buffer() const { return m_record.Edited(); }
    int Current() const { return m_nCurrent; }
    bool SingleStep() const { return m_bSingleStep; }
    int RecordLength() const { return m_nRecordLength; }
    // The limit records: the drive's, or the defaults until it sent them.
    const SFahrdatensatz& Minimum() const { return m_min; }
    const SFahrdatensatz& Maximum() const { return m_max; }
    void ResetLimits();

    // Record choice. Leaving the record asks about its changes; false = it stays.
    bool SelectRecord(int n);
    // The record number as typed: a text that is no number keeps the record, any other is
    // clamped to 0..99.
    bool OnNummerText(std::string_view text);
    // The spin beside it: +1 the next record, -1 the previous one.
    bool Step(int delta);

    // Transfers with up to three attempts each; n = -1: all records 0..99 in order.
    bool ReadRecords(int n);
    bool WriteRecords(int n);

    // Buttons and the check box; failures of start and stop show the error box.
    bool OnStart();
    bool OnStop();
    bool OnEinzelschritt(bool on);
    bool OnIstposition();

    // Controls: what they show, and the input taken back with the range checks; on a
    // refusal nothing changes.
    SFahrdatenControls Controls() const;
    bool TakeControls(const SFahrdatenControls& c, SFahrdatenRefusal& refusal);
    std::string PositionLabel() const; // "Zeit/ms" or "Position" with the unit
    // Speed or torque as typed so far, in drive units within 0..maximum (the slider follows).
    int32_t TypedValue(int field, const std::string& text) const;
    // A ramp typed beyond its limits is brought back into them ("%g"); false when the text
    // stays as it is.
    bool ClampRampText(int field, std::string& text) const;
    // The analog inputs present (1..3, ascending): the source combos list them after "100%".
    std::vector<int> AnalogInputs() const;

    // Enabling: the level bit and, at levels 0, 3, 4 and 5, the feature bits.
    uint32_t EnableMask() const;
    static std::span<const SControlEnable> EnableTable();
    bool CanTakeIstposition() const;

    CUmrechnung* Conversion() const;

protected:
    void Normalize() override;
    void OnCommitted() override;
    bool SendCommitted(int fromCommit, int index) override;

private:
    bool ReadLimits();
    bool IsModuloAxis() const;
    bool CanMove() const;
    void FollowMenu();
    bool ActualPosition(int32_t& position);

    std::array<SFahrdatensatz, kRecords> m_aTable{};
    TEditedPair<SFahrdatensatz> m_record;
    int m_nCurrent = 0;
    bool m_bSingleStep = false;
    SFahrdatensatz m_min, m_max;
    int m_nRecordLength = kFahrdatenWireSize;
    SFahrdatensatz m_clip;
    bool m_bClipValid = false;
    int m_nHeldLevel = 0;
    int m_nTransfer = -1;       // the record a write or read request carries
    bool m_bReadStatus = false; // the status block is read for the actual position
    int32_t m_nStatusPosition = 0;
    bool m_bLoadFailed = false; // a record of the file did not reach the drive
};
