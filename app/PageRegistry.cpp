/*
 * Holds the constant rows that pair each page and each monitor with a factory, and hands them out
 * as spans. The factories are plain function pointers instantiated from two templates, which lets
 * the tables stay constexpr. Compile-time checks keep the page rows in EPage order and within the
 * tab control's capacity.
 */
#include "app/PageRegistry.h"

#include "app/SvxMain.h"
#include "download/PageBusDL.h"
#include "drivelink/PageMain.h"
#include "pages/PageFahrdaten.h"
#include "io/PageIOBox.h"
#include "io/PageIOBus.h"
#include "io/PageShowIO.h"
#include "pages/PageHard.h"
#include "pages/PageRegler.h"
#include "pages/PageStatus.h"
#include "pages/PageReferenz.h"
#include "pages/PageSystem.h"
#include "pages/PendingPages.h"
#include "trace/PageDSPTrace.h"
#include "trace/PageTrace.h"

namespace {

// Makes a default-constructed page of class T behind the common base; there is one instantiation
// per row.
template <class T> std::unique_ptr<CPageSvx> Page() {
    return std::make_unique<T>();
}
template <class T> std::unique_ptr<CPolledPageSvx> Monitor() {
    return std::make_unique<T>();
}

using R = ESvxPage;

// Row i must describe EPage i. The BusIO and BusDL rows share title 222.
constexpr SPageEntry kPages[] = {
    {kPageSetup, 196, R::Setup, Page<CPageMain>},
    {kPageStatus, 197, R::Status, Page<CPageStatus>},
    {kPageService, 198, R::Service, Page<CPageHard>},
    {kPageSystem, 199, R::System, Page<CPageSystem>},
    {kPageRegler, 200, R::Regler, Page<CPageRegler>},
    {kPageFahrdaten, 201, R::Fahrdaten, Page<CPageFahrdaten>},
    {kPageBusIO, 222, R::None, Page<CPageBusIO>},
    {kPageBusDL, 222, R::Download, Page<CPageBusDL>},
    {kPageIOBox, 202, R::None, Page<CPageIOBox>},
    {kPageIOBus, 232, R::None, Page<CPageIOBus>},
    {kPageReferenz, 203, R::None, Page<CPageReferenz>},
    {kPageTrace, 204, R::Trace, Page<CPageTrace>},
    {kPageProfibusDP, 223, R::None, Page<CPageProfibusDP>},
    {kPageDSPTrace, 238, R::DspTrace, Page<CPageDSPTrace>},
};

// Checks at compile time that every row's page equals its index and that the row count equals
// kPageCount. A missing, duplicated or swapped row fails the build.
constexpr bool InPageOrder() {
    for (int i = 0; i < int(std::size(kPages)); ++i)
        if (kPages[i].page != i) return false;
    return std::size(kPages) == size_t(kPageCount);
}
static_assert(InPageOrder(), "one row per page, in the order of EPage");
static_assert(kPageCount <= CSvxMain::kMaxPages, "more pages than the tab control can hold");

constexpr SMonitorEntry kMonitors[] = {
    {CSvxHost::kMonitorStatus, Monitor<CPageShowStatus>},
    {CSvxHost::kMonitorIoBus, Monitor<CPageShowIOBus>},
    {CSvxHost::kMonitorIo, Monitor<CPageShowIO>},
    {CSvxHost::kMonitorProfibus, Monitor<CPageShowPB>},
    {CSvxHost::kMonitorCan, Monitor<CPageShowCAN>},
};
// Pins the monitor count at five, so a new monitor needs its row here and this check raised
// together.
static_assert(std::size(kMonitors) == 5);

} // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const SPageEntry> PageRegistry() {
    return kPages;
}

std::span<const SMonitorEntry> MonitorRegistry() {
    return kMonitors;
}
