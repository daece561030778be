// The Setup page: interface, access level ("Betriebsart"), password change, the drive's option
// list and the bus scan with the choice of one drive. Logic only; the view shows the radios
// and the interface list.
#pragma once

#include <string>
#include <vector>

#include "drivelink/PageSvx.h"
#include "drivelink/SetupHost.h"
#include "drivelink/SvxPages.h"
#include "platform/SerialPorts.h"

class CSvxConnection;
class CUiHost;

class CPageMain : public CPageSvx, public CBusIdentification {
public:
    static constexpr unsigned kTitleId = 196;
    static constexpr int kLevels = 6; // 0 = offline .. 5 = service
    static constexpr int kMaxPassword = 8;
    static constexpr int kIdChangePassword = 1030;
    static constexpr int kIdPort = 1052;
    static constexpr int kIdDefaults = 1900; // our "Werkseinstellung..." button
    // Control enabling: "Passwort ändern" at levels 2 to 5, the interface list offline only,
    // "Werkseinstellung..." from level 3.
    static const SControlEnable kEnable[3];
    static bool IsEnabled(int controlId, int level) {
        return ControlEnabled(kEnable, controlId, level);
    }
    // Radio buttons in level order and their captions.
    static const char* const kLevelCaptions[kLevels];

    void SetSetupHost(CSetupHost* host) { m_pSetup = host; }

    // CPageSvx
    bool Notify(uint32_t value) override;
    int OnInitPage(int index) override;
    void OnShowPage() override { ShowView(); }
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    unsigned GetTitleId() override { return kTitleId; }

    // CBusIdentification
    bool GetScanLine(std::string& line) override;
    bool EvaluateScan(const std::string& reply) override;

    // User actions.
    void OnPortChanged(const std::string& name);
    void OnLevelClicked(int level);
    void OnChangePassword();
    // "Werkseinstellung...": the main window's factory-defaults command.
    static constexpr unsigned kCommandFactoryDefaults = 32793;
    void OnFactoryDefaults();

    // The interfaces offered: serial ports found, "SV955" when the adapter library is
    // present, and the stored name.
    std::vector<svx::SSerialPortInfo> InterfaceList() const;
    // The interfaces found here (serial ports, "SV955" when the adapter library is present).
    static std::vector<svx::SSerialPortInfo> FoundInterfaces();
    // The interface to preselect: the stored one where it exists here (found, or a device
    // path typed in that is there), otherwise the first one found; the stored one when
    // nothing is found.
    static std::string PreselectPort(const std::string& stored,
                                     const std::vector<svx::SSerialPortInfo>& found);

    const std::string& GetPort() const { return m_strPort; }
    void SetPort(const std::string& port) { m_strPort = port; }
    uint32_t GetPeriod() const { return m_nPeriod; }
    void SetPeriod(uint32_t period_ms) { m_nPeriod = period_ms; }
    // The radio shown checked (-1 = none while a level change runs).
    int CheckedLevel() const { return m_nChecked; }
    bool IsScanning() const { return m_bScanning; }

    static std::string ToUpper(std::string text);

private:
    void ChangeLevel(int level);
    void RestoreRadios();
    void ErrorBox(unsigned fallbackId);
    int HostLevel() const;
    CUiHost* Ui() const;
    void ShowView();

    std::string m_strPort;
    bool m_bScanning = false;
    uint32_t m_nPeriod = 600;
    int m_nChecked = 0;
    CSetupHost* m_pSetup = nullptr;
};
