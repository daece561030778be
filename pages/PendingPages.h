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
    int IoBus() const;
    int ThreeIOs() const;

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

class CPageIOBox : public CPendingPage {
public:
    CPageIOBox() : CPendingPage(202) {}

protected:
    bool Has() const override;
};

// The term editor: while one of its source pages is in use (local IO, IO extension).
class CPageIOBus : public CPendingPage {
public:
    CPageIOBus() : CPendingPage(232) {}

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
class CPageShowIOBus : public CPolledPageSvx {
public:
    CPageShowIOBus() : CPolledPageSvx(0) {}
};
class CPageShowIO : public CPolledPageSvx {
public:
    CPageShowIO() : CPolledPageSvx(0) {}
};
class CPageShowPB : public CPolledPageSvx {
public:
    CPageShowPB() : CPolledPageSvx(0) {}
};
class CPageShowCAN : public CPolledPageSvx {
public:
    CPageShowCAN() : CPolledPageSvx(0) {}
};
