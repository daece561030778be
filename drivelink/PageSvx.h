// Base of every drive page and monitor: the logic side, free of any toolkit. A page talks to
// its view only through CPageView; no view means the page has no window.
#pragma once

#include <cstdint>

class CIntelHex;
class CSvxHost;

// What a page's window offers its logic.
class CPageView {
public:
    virtual ~CPageView() = default;
    // Show the page data in the controls.
    virtual void ShowFields() = 0;
    // Take the input back into the page data; false when an input is refused.
    virtual bool TakeFields() = 0;
};

class CPageSvx {
public:
    virtual ~CPageSvx() = default;

    virtual CPageSvx* SetMainDlg(CSvxHost* dlg) {
        m_pDlg = dlg;
        return this;
    }
    CSvxHost* GetMainDlg() const { return m_pDlg; }

    // Page notification: the access level in the low byte, + 0x200 / + 0x100 for the two
    // phases of a refresh from the drive. False stops the broadcast.
    virtual bool Notify(uint32_t value) {
        m_nLevel = uint8_t(value & 0xFF);
        return true;
    }
    virtual void OnSaveCommand(int flag, int index) {
        (void)flag;
        (void)index;
    }
    // flag 1: take the inputs into the page data and send them; flag 0: show the page data.
    virtual bool UpdateDrive(int flag, int index) {
        (void)flag;
        (void)index;
        return true;
    }
    virtual int OnInitPage(int index) {
        (void)index;
        return 0;
    }
    virtual void OnShowPage() {}
    // Request and reply hook on the shared record: an empty record with a served code gets
    // its request data; a reply with a served code gives its data up. Returns the code or 0.
    virtual uint32_t ExchangeRecord(CIntelHex& rec) {
        (void)rec;
        return 0;
    }
    virtual int CanCopy(int flag) { return (void)flag, 0; }
    virtual int CanPaste(int flag) { return (void)flag, 0; }
    virtual int CanDelete(int flag) { return (void)flag, 0; }
    virtual int CanOptions(int flag) { return (void)flag, 0; }
    // String id of the tab title; 0 = no tab.
    virtual unsigned GetTitleId() { return 0; }

    void SetView(CPageView* view) { m_pView = view; }
    CPageView* GetView() const { return m_pView; }
    bool HasWindow() const { return m_pView != nullptr; }
    uint8_t GetLevel() const { return m_nLevel; }

protected:
    CSvxHost* m_pDlg = nullptr;
    uint8_t m_nLevel = 0;
    CPageView* m_pView = nullptr;
};
