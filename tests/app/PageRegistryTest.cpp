#include "app/PageRegistry.h"

#include <gtest/gtest.h>

#include "app/SvxApp.h"
#include "drivelink/PolledPageSvx.h"
#include "drivelink/ScriptedLink.h"

namespace {

TEST(PageRegistry, EveryPageHasItsRowTitleAndRole) {
    CSvxApp app;
    const auto pages = app.Pages();
    ASSERT_EQ(pages.size(), PageRegistry().size());
    // Every option, hardware and IO switch on: each page that can have a tab has one.
    app.Dlg().InitBits(~0u, 0x3FF, 0, 1);
    for (const SPageEntry& e : PageRegistry()) {
        SCOPED_TRACE(e.titleId);
        CPageSvx* page = pages[size_t(e.page)];
        ASSERT_NE(page, nullptr);
        const unsigned title = page->GetTitleId();
        EXPECT_TRUE(title == 0 || title == e.titleId) << "the page's own title differs";
        EXPECT_EQ(page->GetMainDlg(), &app.Dlg());
        if (e.role != ESvxPage::None) {
            EXPECT_EQ(app.Link().GetPage(e.role), page);
        }
    }
    for (const SMonitorEntry& m : MonitorRegistry())
        EXPECT_NE(m.create(), nullptr);
}

TEST(PageRegistry, MorePagesThanTabsIsAnError) {
    CSvxMain dlg;
    std::vector<CPageSvx*> pages(CSvxMain::kMaxPages + 1, nullptr);
    EXPECT_THROW(dlg.SetPages(pages), std::length_error);
}

// During a refresh from the drive every page, whatever it asks, sees the level being entered;
// a refresh that fails leaves them at the window's level.
TEST(PageRegistry, PagesSeeTheLevelOfARefreshAndOnlyDuringIt) {
    CSvxApp app;
    struct CLevelPage : CPageSvx {
        std::vector<int> seen;
        bool bFail = false;
        bool Notify(uint32_t value) override {
            if (IsRefresh(value)) seen.push_back(GetLevel());
            return !bFail;
        }
    } page;
    app.Dlg().SetPages({&page});
    app.Link().SetPort(std::make_unique<CScriptPort>());
    EXPECT_TRUE(app.RefreshFromDrive(false, 3));
    EXPECT_EQ(page.seen, (std::vector<int>{3, 3}));
    EXPECT_EQ(page.GetLevel(), 0) << "the window takes the level only after the refresh";

    page.seen.clear();
    page.bFail = true;
    EXPECT_FALSE(app.RefreshFromDrive(false, 4));
    EXPECT_EQ(page.seen, (std::vector<int>{4}));
    EXPECT_EQ(page.GetLevel(), 0);
}

} // namespace
