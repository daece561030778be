// The IO-bus logic page (tab "I/O", string 232): the owner of the IO source pages (local IO on
// X4, IO extension, analog extension, CANopen modules). It takes part in the page list for
// them: refresh, file sections, leaving the page and the options are passed to each source
// page in order. Its window shows the local IO until the term editor takes its place.
#pragma once

#include "io/PageIOLogic.h"

#include <array>
#include <memory>

class CPageIO3Local;

class CPageIOBus : public CPageSvx {
public:
    static constexpr unsigned kTitleId = 232;
    // The source pages in their fixed order; a slot without a page yet is empty.
    enum ESource { kLocalIo, kIoExt, kAInExt, kCanOpen, kSources };

    CPageIOBus();
    ~CPageIOBus() override;

    CPageIOLogic* Source(int i) const {
        return i >= 0 && i < kSources ? m_apSources[size_t(i)].get() : nullptr;
    }
    CPageIO3Local* LocalIo() const;

    // CPageSvx: each call goes to the source pages in order.
    void Attach(CDriveContext& context) override;
    CPageSvx* SetMainDlg(CSvxHost* dlg) override;
    unsigned GetTitleId() override;
    bool Notify(uint32_t value) override;
    bool UpdateDrive(int flag, int index) override;
    void OnSaveCommand(int flag, int index) override;
    int OnInitPage(int index) override;
    void OnShowPage() override;
    int CanOptions(int flag) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;

    // The source page the window shows: the first one in use (null when none is).
    CPageIOLogic* Shown() const;

private:
    std::array<std::unique_ptr<CPageIOLogic>, kSources> m_apSources;
};
