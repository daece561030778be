/*
 * Builds the Qt widget for a page, a monitor or a page's pop-up by looking up the logic object's
 * key in constant tables of factory pointers. Each factory first checks the logic object's real
 * class with dynamic_cast and yields null on a mismatch. CreatePageView then falls back to an
 * empty placeholder, while the monitor and pop-up lookups pass null on to the caller. The table
 * rows need not follow EPage order, since every lookup scans linearly.
 */
#include "app/PageViews.h"

#include "download/PageBusDL.h"
#include "download/PageBusDLView.h"
#include "drivelink/PageMainView.h"
#include "drivelink/PolledPageSvx.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageFahrdatenView.h"
#include "io/PageIOBox.h"
#include "io/PageIOBoxView.h"
#include "io/PageIOBus.h"
#include "io/PageIOBusView.h"
#include "io/PageShowIO.h"
#include "io/PageShowIOView.h"
#include "pages/PageHard.h"
#include "pages/PageHardView.h"
#include "pages/PageRegler.h"
#include "pages/PageReglerView.h"
#include "pages/PageStatus.h"
#include "pages/PageStatusView.h"
#include "pages/PageReferenz.h"
#include "pages/PageReferenzView.h"
#include "pages/PageSystem.h"
#include "pages/PageSystemView.h"
#include "pages/Schnellstopp.h"
#include "pages/SchnellstoppDlg.h"
#include "trace/PageDSPTrace.h"
#include "trace/PageDSPTraceView.h"
#include "trace/PageTrace.h"
#include "trace/PageTraceView.h"

#include <QWidget>

namespace {

// The window of a page whose own window has not been built yet.
class CEmptyPageView : public QWidget, public CPageView {
public:
    // Registers itself as the page's view, so the page has one even without a real window.
    CEmptyPageView(CPageSvx& page, QWidget* parent) : QWidget(parent), m_page(page) {
        m_page.SetView(this);
    }
    // Clears the page's view only if it still points here, so a view that took over in the
    // meantime is not lost.
    ~CEmptyPageView() override {
        if (m_page.GetView() == this) m_page.SetView(nullptr);
    }
    // The placeholder has no fields: ShowFields does nothing and TakeFields always returns true.
    void ShowFields() override {}
    bool TakeFields() override { return true; }

private:
    CPageSvx& m_page;
};

// The registry pairs each page with its view class; a page of another class (a fault of the
// tables) gets no view rather than a wrong one.
template <class Page, class View> QWidget* Make(CPageSvx& page, QWidget* parent) {
    auto* typed = dynamic_cast<Page*>(&page);
    return typed ? new View(*typed, parent) : nullptr;
}

struct SViewEntry {
    EPage page;
    QWidget* (*create)(CPageSvx& page, QWidget* parent);
};

// One row per page.
// clang-format off
constexpr SViewEntry kViews[] = {
    {kPageSetup, Make<CPageMain, CPageMainView>},
    {kPageStatus, Make<CPageStatus, PageStatusView>},
    {kPageService, Make<CPageHard, PageHardView>},
    {kPageSystem, Make<CPageSystem, PageSystemView>},
    {kPageRegler, Make<CPageRegler, PageReglerView>},
    {kPageBusDL, Make<CPageBusDL, PageBusDLView>},
    {kPageFahrdaten, Make<CPageFahrdaten, PageFahrdatenView>},
    {kPageReferenz, Make<CPageReferenz, PageReferenzView>},
    {kPageTrace, Make<CPageTrace, PageTraceView>},
    {kPageDSPTrace, Make<CPageDSPTrace, PageDSPTraceView>},
    {kPageIOBox, Make<CPageIOBox, PageIOBoxView>},
    {kPageIOBus, Make<CPageIOBus, PageIOBusView>},
};
// clang-format on

struct SMonitorViewEntry {
    CSvxHost::EMonitor monitor;
    QWidget* (*create)(CPolledPageSvx& page, QWidget* parent);
};

// Same type check as Make, for monitor logic objects.
template <class Monitor, class View> QWidget* MakeMonitor(CPolledPageSvx& page, QWidget* parent) {
    auto* typed = dynamic_cast<Monitor*>(&page);
    return typed ? new View(*typed, parent) : nullptr;
}

// Only three monitors have a view. kMonitorProfibus and kMonitorCan find no row, so
// CreateMonitorView returns null for them.
constexpr SMonitorViewEntry kMonitorViews[] = {
    {CSvxHost::kMonitorStatus, MakeMonitor<CPageShowStatus, PageShowStatusView>},
    {CSvxHost::kMonitorIo, MakeMonitor<CPageShowIO, PageShowIOView>},
    {CSvxHost::kMonitorIoBus, MakeMonitor<CPageShowIOBus, PageShowIOBusView>},
};

// Pop-up windows of the pages, by the class of their logic.
constexpr QWidget* (*kPopupViews[])(CPageSvx& page, QWidget* parent) = {
    Make<CSchnellstopp, SchnellstoppDlg>,
};

} // namespace

// Scans all rows. A matching row whose type check fails does not end the search, so only when no
// row yields a widget is the placeholder made.
QWidget* CreatePageView(EPage index, CPageSvx& page, QWidget* parent) {
    for (const SViewEntry& e : kViews)
        if (e.page == index)
            if (QWidget* view = e.create(page, parent)) return view;
    return new CEmptyPageView(page, parent);
}

// Stops at the first row for the monitor and returns its result as is, null included. With no row
// the result is null too.
QWidget* CreateMonitorView(CSvxHost::EMonitor monitor, CPolledPageSvx& page, QWidget* parent) {
    for (const SMonitorViewEntry& e : kMonitorViews)
        if (e.monitor == monitor) return e.create(page, parent);
    return nullptr;
}

// Tries each pop-up factory against the page, and the dynamic_cast in Make picks the match. For
// example, a CSchnellstopp gets a SchnellstoppDlg, while any other page gets null.
QWidget* CreatePopupView(CPageSvx& page, QWidget* parent) {
    for (auto create : kPopupViews)
        if (QWidget* view = create(page, parent)) return view;
    return nullptr;
}
