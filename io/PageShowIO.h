// The IO monitors: live IO states in small windows of their own while a drive is connected.
// `CPageShowIO` (" I/O") shows the drive's own IOs and the IO box (command 0x11);
// `CPageShowIOBus` (" I/O-Bus") the IO-bus values with position, speed and torque (0x2030).
// Each poll asks the main window to send the monitor's command; a reply that is taken posts
// "new data" to the window.
#pragma once

#include "drivelink/PolledPageSvx.h"

#include <array>
#include <cstdint>
#include <string>

class CPageShowIO : public CPolledPageSvx {
public:
    static constexpr uint16_t kCode = 0x0011;
    static constexpr int kMinReply = 8;
    static constexpr const char* kCaption = " I/O";
    // Bit 15 of the drive input word is clear while the brake is released.
    static constexpr uint16_t kBrakeLocked = 0x8000;

    CPageShowIO() : CPolledPageSvx(0) {}

    int OnPoll() override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;

    uint16_t DriveInputs() const { return m_nDriveIn; }
    uint8_t BoxInputs() const { return m_nBoxIn; }
    uint8_t Bcd() const { return m_nBcd; }
    uint16_t DriveOutputs() const { return m_nDriveOut; }
    uint16_t BoxOutputs() const { return m_nBoxOut; }
    bool BrakeReleased() const { return (m_nDriveIn & kBrakeLocked) == 0; }
    // The BCD byte as the window shows it: two hexadecimal digits.
    std::string BcdText() const;

private:
    uint16_t m_nDriveIn = 0;
    uint8_t m_nBoxIn = 0;
    uint8_t m_nBcd = 0;
    uint16_t m_nDriveOut = 0;
    uint16_t m_nBoxOut = 0;
};

class CPageShowIOBus : public CPolledPageSvx {
public:
    static constexpr uint16_t kCode = 0x2030;
    static constexpr int kMinReply = 26;
    static constexpr int kValues = 9;
    static constexpr const char* kCaption = " I/O-Bus";
    static constexpr const char* kAbsent = "****";
    enum EPresent : uint32_t { kExternalPosition = 0x1, kDeviation = 0x2 };

    CPageShowIOBus() : CPolledPageSvx(0) {}

    int OnPoll() override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;

    int16_t Value(int i) const { return m_anValues[size_t(i)]; }
    int32_t Position() const { return m_nPosition; }
    int16_t Speed() const { return m_nSpeed; }
    int16_t Torque() const { return m_nTorque; }
    uint32_t Present() const { return m_nPresent; }
    int32_t ExternalPosition() const { return m_nExternal; }
    int32_t Deviation() const { return m_nDeviation; }

    // "A1:".."A3:" (n = 1..3): the 7th to 9th value in percent, "%1.1f".
    std::string AnalogText(int n) const;
    // Position, speed and torque in the user's units (the context's conversion); the external
    // position and the deviation, or "****" when the last reply did not carry them.
    std::string PositionText() const;
    std::string SpeedText() const;
    std::string TorqueText() const;
    std::string ExternalPositionText() const;
    std::string DeviationText() const;

private:
    std::array<int16_t, kValues> m_anValues{};
    int32_t m_nPosition = 0;
    int16_t m_nSpeed = 0;
    int16_t m_nTorque = 0;
    uint32_t m_nPresent = 0;
    int32_t m_nExternal = 0;
    int32_t m_nDeviation = 0;
};
