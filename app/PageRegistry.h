// The pages of the main window and the monitor windows, each one row: which page, its tab
// title, the role others address it by, and how it is made. Adding a page is a row here (and
// one in the view registry, app/PageViews); the order of the rows is the tab order.
#pragma once

#include <memory>
#include <span>

#include "drivelink/SvxHost.h"
#include "drivelink/SvxPages.h"

class CPageSvx;
class CPolledPageSvx;

// Page list positions, in tab order.
enum EPage : int {
    kPageSetup = 0,
    kPageStatus,
    kPageService,
    kPageSystem,
    kPageRegler,
    kPageFahrdaten,
    kPageBusIO,
    kPageBusDL,
    kPageIOBox,
    kPageIOBus,
    kPageReferenz,
    kPageTrace,
    kPageProfibusDP,
    kPageDSPTrace,
    kPageCount
};

struct SPageEntry {
    EPage page;
    unsigned titleId; // the tab title (string id) when the page has a tab
    ESvxPage role;    // ESvxPage::None: no one addresses the page
    std::unique_ptr<CPageSvx> (*create)();
};

struct SMonitorEntry {
    CSvxHost::EMonitor monitor;
    std::unique_ptr<CPolledPageSvx> (*create)();
};

std::span<const SPageEntry> PageRegistry();
// In the order the monitors are created (and destroyed in reverse).
std::span<const SMonitorEntry> MonitorRegistry();
