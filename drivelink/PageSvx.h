// Base of every drive page and monitor: the logic side, free of any toolkit. A page talks to
// its view only through CPageView; no view means the page has no window.
#pragma once

#include <cstdint>
#include <span>

class CDriveContext;
class CIntelHex;
class CUmrechnung;
class CSvxHost;
class CSvxConnection;
class CConfig;
class CConfigValues;
struct SConfigSection;

// What a page's window offers its logic.
class CPageView {
public:
    virtual ~CPageView() = default;
    // Show the page data in the controls.
    virtual void ShowFields() = 0;
    // Take the input back into the page data; false when an input is refused.
    virtual bool TakeFields() = 0;
};

// Control enabling by level: a page describes its controls by a table of (control id,
// visibility mask, level mask). A control is shown when its visibility mask has a bit of the
// page's selector (pages whose controls are always there pass kAlwaysVisible), and enabled
// when its level mask has bit (1 << level).
struct SControlEnable {
    int id;
    uint32_t visible;
    uint32_t levels;
};
constexpr uint32_t kAlwaysVisible = ~0u;
constexpr uint32_t LevelBit(int level) {
    return level >= 0 && level < 32 ? 1u << level : 0;
}
const SControlEnable* FindControl(std::span<const SControlEnable> table, int id);
// Controls without a row are always shown and enabled.
bool ControlShown(std::span<const SControlEnable> table, int id, uint32_t selector);
bool ControlEnabled(std::span<const SControlEnable> table, int id, int level);
// The same for a page that enables some controls by more than the level: `levels` holds the
// bits the table is tested with (the level's, and the page's own).
bool ControlEnabledIn(std::span<const SControlEnable> table, int id, uint32_t levels);

class CPageSvx {
public:
    virtual ~CPageSvx() = default;

    // Gives the page its context (main window, link, conversion, other pages by role); the
    // application attaches every page once, after all of them exist.
    virtual void Attach(CDriveContext& context);
    CDriveContext* Context() const { return m_pContext; }

    virtual CPageSvx* SetMainDlg(CSvxHost* dlg) {
        m_pDlg = dlg;
        return this;
    }
    CSvxHost* GetMainDlg() const { return m_pDlg; }

    // Page notification: the access level in the low byte, + kReadFirst / + kReadSecond for
    // the two phases of a refresh from the drive. False stops the broadcast.
    enum ENotify : uint32_t { kReadSecond = 0x100, kReadFirst = 0x200, kRead = 0x300 };
    virtual bool Notify(uint32_t value) {
        (void)value;
        return true;
    }
    static int NotifiedLevel(uint32_t value) { return int(value & 0xFF); }
    static bool IsRefresh(uint32_t value) { return (value & kRead) != 0; }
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

    // Configuration file hooks (config/Config.h). A page with sections saves and loads them
    // through the one store it is given; the base page has none.
    // False stops the save / the load.
    virtual bool SaveConfig(CConfig& config) { return (void)config, true; }
    virtual bool LoadConfig(CConfig& config) { return (void)config, true; }
    // Fills the key prefix (slot 0) and, when forWriting, the values of record index of the
    // table; false when there is no such record or the section does not apply now.
    virtual bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                 int index, bool forWriting) {
        (void)getId, (void)values, (void)table, (void)index, (void)forWriting;
        return false;
    }
    // Takes the values of record index read from the file; false rejects them (the load fails).
    virtual bool PutConfigValues(int putId, const CConfigValues& values,
                                 const SConfigSection& table, int index) {
        (void)putId, (void)values, (void)table, (void)index;
        return false;
    }

    void SetView(CPageView* view) { m_pView = view; }
    CPageView* GetView() const { return m_pView; }
    bool HasWindow() const { return m_pView != nullptr; }
    // The access level the page works at: the main window's, which during a refresh from the
    // drive is already the level being entered. 0 without a main window.
    int GetLevel() const;
    // The drive link the page exchanges through; null without one.
    CSvxConnection* Link() const;
    // The unit conversion of the context; null without one.
    CUmrechnung* Umrechnung() const;

protected:
    CDriveContext* m_pContext = nullptr;
    CSvxHost* m_pDlg = nullptr;
    CPageView* m_pView = nullptr;
};
