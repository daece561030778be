// Pages whose own work has not landed yet: each exists with its tab rule (its GetTitleId)
// and no fields, so the tab list and the menus behave as they will. Each page's engineer
// replaces the class here by the real one in its own files.
#pragma once

#include "drivelink/PolledPageSvx.h"

// A tab that exists while `Has()` holds.
class CPendingPage : public CPageSvx {
public:
    explicit CPendingPage(unsigned titleId) : m_nTitleId(titleId) {}
    unsigned GetTitleId() override { return Has() ? m_nTitleId : 0; }

protected:
    virtual bool Has() const { return true; }
    uint32_t Options() const;
    uint32_t Hardware() const;

private:
    unsigned m_nTitleId;
};

// Bus-IO module page: while the fieldbus kind is "sV-Bus" (hardware bit 0x40).
class CPageBusIO : public CPendingPage {
public:
    CPageBusIO() : CPendingPage(222) {}

protected:
    bool Has() const override;
};

class CPageProfibusDP : public CPendingPage {
public:
    CPageProfibusDP() : CPendingPage(223) {}

protected:
    bool Has() const override;
};

// Monitors shown from the pages; each polls through the main window once it is built.
class CPageShowPB : public CPolledPageSvx {
public:
    CPageShowPB() : CPolledPageSvx(0) {}
};
class CPageShowCAN : public CPolledPageSvx {
public:
    CPageShowCAN() : CPolledPageSvx(0) {}
};
