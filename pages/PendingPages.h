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

class CPageStatus : public CPendingPage {
public:
    CPageStatus() : CPendingPage(197) {}
};

class CPageRegler : public CPendingPage {
public:
    CPageRegler() : CPendingPage(200) {}
};

class CPageFahrdaten : public CPendingPage {
public:
    CPageFahrdaten() : CPendingPage(201) {}
};

// Bus-IO module page: while the fieldbus kind is "sV-Bus" (hardware bit 0x40).
class CPageBusIO : public CPendingPage {
public:
    CPageBusIO() : CPendingPage(222) {}

protected:
    bool Has() const override;
};

// Download page: while the fieldbus kind is "sV-Download" (hardware bit 0x80).
class CPageBusDL : public CPendingPage {
public:
    CPageBusDL() : CPendingPage(222) {}

protected:
    bool Has() const override;
};

class CPageReferenz : public CPendingPage {
public:
    CPageReferenz() : CPendingPage(203) {}
};

class CPageTrace : public CPendingPage {
public:
    CPageTrace() : CPendingPage(204) {}
};

class CPageProfibusDP : public CPendingPage {
public:
    CPageProfibusDP() : CPendingPage(223) {}

protected:
    bool Has() const override;
};

class CPageDSPTrace : public CPendingPage {
public:
    CPageDSPTrace() : CPendingPage(238) {}

protected:
    bool Has() const override;
};

// Monitors shown from the pages; each polls through the main window once it is built.
class CPageShowStatus : public CPolledPageSvx {
public:
    CPageShowStatus() : CPolledPageSvx(0) {}
};
class CPageShowPB : public CPolledPageSvx {
public:
    CPageShowPB() : CPolledPageSvx(0) {}
};
class CPageShowCAN : public CPolledPageSvx {
public:
    CPageShowCAN() : CPolledPageSvx(0) {}
};
