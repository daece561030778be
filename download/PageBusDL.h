// The download page ("sV-Bus" while the fieldbus kind is "sV-Download"): a bus module picked by
// its address is asked for its identity and state, its program started and stopped, a new
// program loaded into it from an Intel HEX file ("Load" installs it, "Test" loads it for a trial
// run), and "Remote" switches the whole program to talk through the module.
#pragma once

#include "download/DownloadImage.h"
#include "drivelink/PageSvx.h"
#include "drivelink/Protocol.h"
#include "drivelink/SvxPages.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CUiHost;

// The controls of the page window, by id.
enum class EBusDLControl { Adresse = 1, Status, Start, Stop, Load, Test, Programm, Remote };

class CPageBusDL : public CPageSvx, public CRequestBuilder {
public:
    static constexpr unsigned kTitleId = 222;
    static constexpr unsigned kTemplateId = 205;
    static constexpr int kMaxAddress = 126;
    static constexpr uint8_t kModuleBit = 0x80; // module requests: address byte = address | 0x80
    static constexpr uint32_t kLevels = 0x3E;   // every control: levels 1 to 5
    static constexpr int kBlockSize = 100;
    // A program starting in this range is sent from its start, the gap filled with 0x02.
    static constexpr uint32_t kFillFrom = 0x8C00;
    static constexpr uint32_t kFillTo = 0x9000;
    static constexpr const char* kFilter = "Downloadprogramm (*.hex)|*.hex|Step5 Downloadprogramm "
                                           "(*.h51)|*.h51|Alle Dateien (*.*)|*.*||";
    static constexpr unsigned kIdProgress = 182; // "Softwareupdate %d%"

    // Module states of the identity reply.
    enum : uint8_t { kStateRun = 0x00, kStateNo = 0x10, kStateDlFehler = 0x20, kStateStop = 0x40 };

    CPageBusDL();
    ~CPageBusDL() override;

    // CPageSvx
    unsigned GetTitleId() override;
    bool Notify(uint32_t value) override;
    void OnShowPage() override { Show(); }
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    // CRequestBuilder: the request in hand, with the module's address byte in bits 16..23.
    uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) override;

    // The buttons. Each takes the fields first (a refused input sends nothing).
    void OnStatus();
    void OnStart();
    void OnStop();
    void OnLoad() { OnDownload(false); }
    void OnTest() { OnDownload(true); }
    // "Remote" as ticked in the window: talk through the module, or go back.
    void OnRemote();

    // Controls -> page; false with the range message when the address is outside 0..126.
    bool TakeControls(int address, bool remote, std::string& refusal);

    int Address() const { return m_nAddress; }
    bool Remote() const { return m_bRemote; }
    const std::string& Label() const { return m_strLabel; }
    const std::string& StatusText() const { return m_strStatus; }
    bool Present() const { return m_bPresent; }
    uint8_t ModuleInfo() const { return m_nInfo; }
    uint8_t ModuleState() const { return m_nState; }
    uint16_t ModuleType() const { return m_nType; }
    // Progress of the running (or last) download: blocks sent of blocks in all.
    int BlocksSent() const { return m_nBlocksSent; }
    int BlocksTotal() const { return m_nBlocksTotal; }
    bool Downloading() const { return m_bDownloading; }
    const CDownloadImage& Image() const { return *m_pImage; }

    // A bus address is set for the link: the address and "Remote" stay as they are.
    bool AddressLocked() const;
    static std::span<const SControlEnable> EnableTable();
    static bool LockedWithBusAddress(EBusDLControl control) {
        return control == EBusDLControl::Adresse || control == EBusDLControl::Remote;
    }

    // "SV12@5", "SV3T@5", "SV51234@5" by the type number, "????@5" before an answer.
    static std::string ModuleLabel(int type, int address);
    static std::string UnknownLabel(int address);
    static const char* StateText(uint8_t state);

private:
    void OnDownload(bool test);
    // The file read and sent; false with the reason for the person in `message` (empty when
    // the module did not take the program).
    bool Transfer(const std::string& path, bool test, std::string& message);
    bool Request(uint16_t code);
    bool TakeView();
    void Show();
    void SyncRemote();
    void ShowProgress();
    CUiHost* Ui() const;
    uint8_t AddressByte() const { return uint8_t(m_nAddress | kModuleBit); }

    int m_nAddress = 0;
    bool m_bRemote = false;
    bool m_bPresent = false;
    uint8_t m_nInfo = 0; // the first byte of the identity, kept
    uint8_t m_nState = 0;
    uint16_t m_nType = 0;
    std::string m_strLabel;
    std::string m_strStatus;

    std::unique_ptr<CDownloadImage> m_pImage; // 64 KiB
    uint16_t m_nRequest = 0;                  // the code BuildRequest sends, 0 = none
    uint32_t m_nBlockFrom = 0;
    uint32_t m_nBlockTo = 0;
    uint32_t m_nEnd = 0;
    int m_nBlocksSent = 0;
    int m_nBlocksTotal = 0;
    int m_nPercentShown = -1;
    bool m_bDownloading = false;
};
