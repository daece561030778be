// Unit conversion between the drive's units (resolver increments, motor rpm, drive torque
// units) and the technician's units. The System page owns the one instance; every page that
// shows or takes a position, speed, acceleration or torque goes through it, so no page
// converts on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The eleven axis settings, in the order the "System" file section carries them.
enum ESystemField : int {
    kAchse,             // bit 0 "ohne" (no software limit switches), bit 1 modulo axis
    kRichtung,          // positive direction: 1 = "rechts"
    kEinheit,           // display unit, index into kEinheitNamen
    kZeitbasis,         // 0 min, 1 sec
    kEndschalterLinks,  // increments
    kEndschalterRechts, // increments
    kReferenzOffset,    // increments
    kAntriebMenge,      // drive quantity 1..65000
    kAntriebEinheit,    // index into kAntriebEinheitNamen
    kAnwenderMenge,     // user quantity 1..65000
    kAnwenderEinheit,   // index into kAnwenderEinheitNamen
    kSystemFieldCount
};

struct SSystemSettings {
    std::array<int32_t, kSystemFieldCount> m_anValue{0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};

    int32_t& operator[](int i) { return m_anValue[size_t(i)]; }
    int32_t operator[](int i) const { return m_anValue[size_t(i)]; }
    bool operator==(const SSystemSettings&) const = default;
};

// Display units (position combo), user units and drive units ("Umrechnung"), time bases.
enum EEinheit : int {
    kUmdrehung = 0,
    kWinkelGrad,
    kWinkelMinute,
    kWinkelSekunde,
    kIncrement,
    kMeter,
    kDezimeter,
    kZentimeter,
    kMillimeter,
    kMikrometer,
    kEinheitCount
};
enum EAntriebEinheit : int {
    kResolverincrement = 0,
    kMotorumdrehung,
    kGetriebeumdrehung,
    kAntriebEinheitCount
};
constexpr int kAnwenderEinheitCount = 6; // Umdrehung, m, dm, cm, mm, µm
constexpr int kZeitbasisCount = 2;       // min, sec

// Names as the combos and the configuration file spell them (UTF-8).
extern const std::array<const char*, kEinheitCount> kEinheitNamen;
extern const std::array<const char*, kAntriebEinheitCount> kAntriebEinheitNamen;
extern const std::array<const char*, kAnwenderEinheitCount> kAnwenderEinheitNamen;
extern const std::array<const char*, kZeitbasisCount> kZeitbasisNamen;

// Quantities can only be entered within this range; the conversion also computes with it.
constexpr int32_t kMengeMin = 1;
constexpr int32_t kMengeMax = 65000;
// Every from-user result stays within this magnitude.
constexpr int32_t kLimit = 2147483647;

// The rounding every from-user conversion uses: narrowed to single precision first; magnitudes
// below 0.5 give 0; the integer part is limited to +-2147483647; a fraction from 0.495 on
// (not 0.5) rounds away from zero.
int32_t SvxRound(double value);

// The Service page's torque conversion with its current factor f (drive torque unit <-> mNm).
int32_t TorqueToMilliNm(int64_t value, uint32_t f);
float TorqueNumber(int64_t value, uint32_t f);
int32_t TorqueFromMilliNm(float torque, uint32_t f);

// "%f" as the edit fields read numbers: leading blanks, sign, then the longest number; a text
// without a number gives 0.
float ScanFloat(std::string_view text);
// printf "%.<digits>f" and "%g", independent of the process locale.
std::string FormatFixed(double value, int digits);
std::string FormatGeneral(double value);

// The display unit must fit the user unit: Umdrehung allows display units 0..4, a metric user
// unit 4..9; anything else becomes Increment. True when the display unit was changed.
bool ApplyEinheitRule(SSystemSettings& s);

// A conversion ratio: user value = drive value * b / a, shown with `digits` decimals.
struct SRatio {
    int64_t a = 1;
    int64_t b = 1;
    int digits = 0;

    const char* Format() const; // "%.0f" .. "%.6f"
    bool operator==(const SRatio&) const = default;
};

class CUmrechnung {
public:
    CUmrechnung() { Recompute(SSystemSettings{}); }

    // What the Service page feeds in: its edited current factor and gear. A changed gear
    // recomputes the ratios from the settings last used.
    void SetStromfaktor(uint32_t f) { m_nStromfaktor = f; }
    uint32_t GetStromfaktor() const { return m_nStromfaktor; }
    void SetGetriebe(uint32_t eingang, uint32_t abtrieb);

    // Ratios, unit texts and quantity names from the settings (the System page's edited copy).
    void Recompute(const SSystemSettings& s);
    const SSystemSettings& Settings() const { return m_Settings; }

    const SRatio& PositionRatio() const { return m_Position; }
    const SRatio& SpeedRatio() const { return m_Speed; }
    const SRatio& TorqueRatio() const { return m_Torque; }

    const std::string& PositionUnit() const { return m_strPositionUnit; }
    const std::string& SpeedUnit() const { return m_strSpeedUnit; }
    std::string AccelerationUnit() const { return m_strSpeedUnit + "*1/s"; }
    const std::string& TorqueUnit() const { return m_strTorqueUnit; }
    // "Drehzahl"/"Moment" for revolutions and angles, "Geschwindigkeit"/"Kraft" for metres.
    const char* SpeedName() const;
    const char* TorqueName() const;

    std::string PositionText(int64_t increments) const;
    double PositionValue(int64_t increments) const;
    int32_t PositionFromUser(float value) const;
    int32_t PositionFromText(std::string_view text) const;

    std::string SpeedText(int64_t speed) const;
    float SpeedValue(int64_t speed) const;
    int32_t SpeedFromUser(float value) const;
    int32_t SpeedFromText(std::string_view text) const;

    std::string TorqueText(int64_t torque) const;
    float TorqueValue(int64_t torque) const;
    int32_t TorqueFromUser(float value) const;
    int32_t TorqueFromText(std::string_view text) const;

    bool IsModulo() const { return (m_Settings[kAchse] & 2) != 0; }

private:
    int64_t TorqueDrive(int64_t torque) const;

    SSystemSettings m_Settings;
    uint32_t m_nStromfaktor = 1000;
    uint32_t m_nGetriebeEingang = 1;
    uint32_t m_nGetriebeAbtrieb = 1;

    SRatio m_Position, m_Speed, m_Torque;
    std::string m_strPositionUnit, m_strSpeedUnit, m_strTorqueUnit;
};
