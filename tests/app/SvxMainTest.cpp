/*
 * Tests the main dialog CSvxMain, reached through a CSvxApp, against a fake view that records what
 * the dialog shows: status text and error flag, online state, tab syncs and posted poll notices.
 * The cases cover the tab pages that option, hardware and IO settings produce, where the selection
 * goes when tabs change, the status-field rules, menu states by access level, fieldbus and drive
 * state, and the poll handshake. One case traces a drive refusal through several polls. The last
 * test builds a bare CSvxMain with its own pages.
 */
#include "app/SvxMain.h"

#include <gtest/gtest.h>

#include "app/MenuTable.h"
#include "app/SvxApp.h"
#include "drivelink/ScriptedLink.h"

namespace {

using namespace svx::menu;

// Page windows are never created because CreatePageWindow returns false, so pages stay without a
// window; the last test relies on this.
class CFakeView : public CSvxMainView {
public:
    // Only the latest text and flag are kept, so each check sees the result of the most recent
    // call.
    void ShowStatus(const std::string& text, bool error) override {
        m_strStatus = text;
        m_bError = error;
    }
    void ShowOnline(bool online) override { m_bOnline = online; }
    void SyncTabs() override { ++m_nSyncs; }
    void MenuChanged() override {}
    bool CreatePageWindow(int) override { return false; }
    void DestroyPageWindow(int) override {}
    // Counts poll notices; the poll test expects one for each OnTimer call that started a poll.
    void PostPollReady() override { ++m_nPosted; }
    std::string m_strStatus;
    bool m_bError = false;
    bool m_bOnline = false;
    int m_nSyncs = 0;
    int m_nPosted = 0;
};

class SvxMainTest : public ::testing::Test {
protected:
    // The view is attached before any test body runs and detached in the destructor, so the dialog
    // is not left pointing at the member view as the fixture is destroyed.
    SvxMainTest() { m_app.Dlg().SetView(&m_view); }
    ~SvxMainTest() override { m_app.Dlg().SetView(nullptr); }
    CSvxMain& Dlg() { return m_app.Dlg(); }
    // Collects the title id of each tab page in tab order, so a test compares the whole ordered
    // list at once.
    std::vector<unsigned> Titles() {
        std::vector<unsigned> ids;
        for (const auto& t : Dlg().TabPages())
            ids.push_back(t.titleId);
        return ids;
    }
    CSvxApp m_app;
    CFakeView m_view;
};

// The base list has eight titles and every case differs from it in one entry. With hardware 0x200
// the tab 202 appears, but an IO bus value of 2 removes it again. Option 0x200 appends 238 after
// 204 instead of inserting before 203.
TEST_F(SvxMainTest, TabRulesFollowOptionsHardwareAndIoSettings) {
    const std::vector<unsigned> base = {196, 197, 198, 199, 200, 201, 203, 204};
    struct Case {
        uint32_t options, hardware;
        int ioBus, n3IOs;
        std::vector<unsigned> titles;
    } cases[] = {
        {0, 0, 0, 0, base},
        {0, 0x80, 0, 0, {196, 197, 198, 199, 200, 201, 222, 203, 204}},
        {0, 0x40, 0, 0, {196, 197, 198, 199, 200, 201, 222, 203, 204}},
        {0, 0x100, 0, 0, {196, 197, 198, 199, 200, 201, 202, 203, 204}},
        // Local IO in use: the term editor instead of the IO box.
        {1u << 25, 0x100, 0, 1, {196, 197, 198, 199, 200, 201, 232, 203, 204}},
        {0, 0x200, 0, 0, {196, 197, 198, 199, 200, 201, 202, 203, 204}},
        {0, 0x200, 2, 0, base},
        {0, 0x4, 0, 0, {196, 197, 198, 199, 200, 201, 232, 203, 204}},
        {0x2, 0x1, 0, 0, {196, 197, 198, 199, 200, 201, 203, 204, 223}},
        {0x0, 0x1, 0, 0, base}, // Profibus needs option bit 1 as well
        {0x200, 0, 0, 0, {196, 197, 198, 199, 200, 201, 203, 204, 238}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.options << "/" << c.hardware);
        // All four settings are set together, and the tabs are rebuilt in a separate call.
        Dlg().InitBits(c.options, c.hardware, c.ioBus, c.n3IOs);
        Dlg().RebuildTabs();
        EXPECT_EQ(Titles(), c.titles);
    }
}

// SetHardware and SetOptions rebuild the tabs themselves, since no RebuildTabs call follows them
// here.
TEST_F(SvxMainTest, AddingATabKeepsTheCurrentPageAndLosingOneMovesOn) {
    Dlg().RebuildTabs();
    ASSERT_TRUE(Dlg().SelectPage(CSvxApp::kPageFahrdaten));
    // Per the first test, hardware 0x80 inserts tab 222 before 203, which lies after the selected
    // page, so the selection holds.
    Dlg().SetHardware(0x80);
    EXPECT_EQ(Dlg().CurrentPage(), CSvxApp::kPageFahrdaten);
    ASSERT_TRUE(Dlg().SelectPage(CSvxApp::kPageBusDL));
    // The page at the lost tab's position takes over: Referenz.
    Dlg().SetHardware(0);
    EXPECT_EQ(Dlg().CurrentPage(), CSvxApp::kPageReferenz);
    // A lost last tab gives the new last one.
    Dlg().SetOptions(0x200);
    ASSERT_TRUE(Dlg().SelectPage(CSvxApp::kPageDSPTrace));
    Dlg().SetOptions(0);
    EXPECT_EQ(Dlg().CurrentPage(), CSvxApp::kPageTrace);
}

// The status field takes error texts, generated error texts, progress, messages and plain text,
// and each sets the error flag its own way.
TEST_F(SvxMainTest, StatusFieldRules) {
    // The trailing CR LF is trimmed before the text is shown.
    std::string text = "Antrieb meldet\r\n";
    Dlg().ShowError(5, &text);
    EXPECT_EQ(m_view.m_strStatus, "Antrieb meldet");
    EXPECT_TRUE(m_view.m_bError);
    std::string other = "anders";
    Dlg().ShowError(5, &other); // same number: the shown text stays
    EXPECT_EQ(m_view.m_strStatus, "Antrieb meldet");
    // Without a text, a message holding the error number is generated, and LastErrorText returns
    // the same string.
    Dlg().ShowError(7, nullptr);
    EXPECT_EQ(m_view.m_strStatus, "Fehler 7 aufgetreten.");
    EXPECT_EQ(Dlg().LastErrorText(), "Fehler 7 aufgetreten.");
    // Error number 0 clears the field and the error flag.
    Dlg().ShowError(0, nullptr);
    EXPECT_EQ(m_view.m_strStatus, "");
    EXPECT_FALSE(m_view.m_bError);
    // The text comes from string 182 with the percentage filled in.
    Dlg().ShowProgress(182, 40);
    EXPECT_EQ(m_view.m_strStatus, "Softwareupdate 40%");
    Dlg().ShowMessage(230);
    EXPECT_EQ(m_view.m_strStatus, "Keine Kommunikation mit dem Antrieb möglich!");
    EXPECT_TRUE(m_view.m_bError);
    // Plain text longer than 255 characters is cut to 255 and shown as no error.
    Dlg().ShowStatusText(std::string(300, 'x'));
    EXPECT_EQ(m_view.m_strStatus.size(), 255u);
    EXPECT_FALSE(m_view.m_bError);
}

// Level 0 enables loading and the IO menus but no motion commands, and level 1 disables all of
// them. Level 2 enables only motion, while levels 3 and 5 enable loading and motion but not IO.
TEST_F(SvxMainTest, MenuEnablingByLevel) {
    struct Case {
        int level;
        bool laden, motion, io;
    } cases[] = {{0, true, false, true},
                 {1, false, false, false},
                 {2, false, true, false},
                 {3, true, true, false},
                 {5, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Dlg().SetAccessLevel(c.level);
        EXPECT_EQ(Dlg().Menu(kLaden).enabled, c.laden);
        for (unsigned id : {kStop, kStart, kStepEin, kStepAus, kStepWeiter})
            EXPECT_EQ(Dlg().Menu(id).enabled, c.motion) << id;
        EXPECT_EQ(Dlg().Menu(kIO).enabled, c.io);
        EXPECT_EQ(Dlg().Menu(kIOBus).enabled, c.io);
        EXPECT_EQ(Dlg().Menu(kIOErweiterung).enabled, c.io);
    }
}

TEST_F(SvxMainTest, ConnectionMenuChecksAndFieldbusKind) {
    Dlg().SetAccessLevel(0);
    // Kind 1 sets hardware 0x1 together with option bit 0x2, which the first test shows is needed
    // for tab 223.
    Dlg().SetFieldbusKind(1);
    EXPECT_EQ(Dlg().GetHardware(), 0x1u);
    EXPECT_TRUE(Dlg().GetOptions() & 0x2);
    EXPECT_TRUE(Dlg().Menu(kFeldbus).checked);
    // A fieldbus without the IO extension greys the extension.
    EXPECT_FALSE(Dlg().Menu(kIOErweiterung).enabled);
    // Kind 5 maps to hardware 0x8 and clears bit 0x2, and the kind reads back unchanged.
    Dlg().SetFieldbusKind(5);
    EXPECT_EQ(Dlg().GetHardware(), 0x8u);
    EXPECT_FALSE(Dlg().GetOptions() & 0x2);
    EXPECT_EQ(Dlg().GetFieldbusKind(), 5);
    ASSERT_TRUE(m_app.OnCommand(kIOErweiterung)); // switching it on drops the fieldbus
    EXPECT_EQ(Dlg().GetHardware(), 0x4u);
    EXPECT_TRUE(Dlg().Menu(kIOErweiterung).checked);
    EXPECT_TRUE(Dlg().Menu(kIOErweiterung).enabled);
    EXPECT_FALSE(Dlg().Menu(kFeldbus).checked);
    // The command returns true once handled, and switching IO on adds two tabs to the eight base
    // tabs.
    ASSERT_TRUE(m_app.OnCommand(kIO));
    EXPECT_TRUE(Dlg().Menu(kIO).checked);
    EXPECT_EQ(Titles().size(), 10u); // the IO box and the term editor
}

// Bit 0x2000 checks single step on, otherwise off. Bit 0x4000 enables step-next, and 0x2004
// disables Start while 0x0004 enables it. The menus follow the state only as far as level 2 allows
// motion.
TEST_F(SvxMainTest, DriveStateDrivesSingleStepAndStart) {
    Dlg().SetAccessLevel(2);
    Dlg().SetDriveState(0x2000);
    EXPECT_TRUE(Dlg().Menu(kStepEin).checked);
    EXPECT_FALSE(Dlg().Menu(kStepAus).checked);
    EXPECT_FALSE(Dlg().Menu(kStepWeiter).enabled);
    Dlg().SetDriveState(0x6000);
    EXPECT_TRUE(Dlg().Menu(kStepWeiter).enabled);
    Dlg().SetDriveState(0x2004);
    EXPECT_FALSE(Dlg().Menu(kStart).enabled);
    Dlg().SetDriveState(0x0004);
    EXPECT_TRUE(Dlg().Menu(kStart).enabled);
    EXPECT_TRUE(Dlg().Menu(kStepAus).checked);
    // The start menu caption carries the record number after "#".
    Dlg().SetStartRecord(7);
    EXPECT_EQ(Dlg().Menu(kStart).caption, "Star&t #7");
}

// A timer tick polls only when online and only after the previous poll was reported ready; each
// started poll posts exactly one notice.
TEST_F(SvxMainTest, PollRunsOncePerReadyNoticeAndOnlyOnline) {
    EXPECT_FALSE(Dlg().OnTimer()); // offline
    Dlg().SetAccessLevel(1);
    EXPECT_TRUE(Dlg().OnTimer());
    EXPECT_FALSE(Dlg().OnTimer()); // the previous poll has not reported back
    EXPECT_EQ(m_view.m_nPosted, 1);
    Dlg().OnPollReady();
    EXPECT_TRUE(Dlg().OnTimer());
    Dlg().SetAccessLevel(0);
}

// What the drive answers to the user's own action stays readable: a good status poll does not
// wipe it out, the user's next click or key lets the next poll clear it; a failing poll shows
// its own error at once.
TEST_F(SvxMainTest, ARefusalOfTheUsersActionOutlivesTheNextPoll) {
    // Ownership passes to the link through the unique_ptr; the raw pointer stays usable for
    // scripting replies as long as m_app lives.
    auto* port = new CScriptPort;
    m_app.Link().SetPort(std::unique_ptr<CBusPort>(port));
    Dlg().SetAccessLevel(3);
    const std::string refusal = "Zugriffsebene zu niedrig";
    // The error reply payload is two leading bytes followed by the refusal text.
    std::vector<uint8_t> error = {0x00, 0x03};
    error.insert(error.end(), refusal.begin(), refusal.end());
    // The plain status poll's reply is the 24-byte status block.
    const std::string block = ReplyLine(0, 0, std::vector<uint8_t>(24));
    // Each poll first marks the previous one as ready, so OnTimer must start a new poll.
    auto poll = [&] {
        Dlg().OnPollReady();
        ASSERT_TRUE(Dlg().OnTimer());
    };

    // Replies are consumed in order: the first answers the user's command, and the two blocks
    // answer the two polls.
    port->replies = {ReplyLine(0xFFFF, 0, error), block, block};
    EXPECT_FALSE(m_app.Link().SendCommand(nullptr, 0x24)); // the user's action
    poll();
    poll();
    EXPECT_EQ(m_view.m_strStatus, refusal);
    EXPECT_TRUE(m_view.m_bError);
    EXPECT_TRUE(m_view.m_bOnline);

    // This marks the next poll as free to clear the kept refusal.
    Dlg().UserAction();
    port->replies = {block};
    poll();
    EXPECT_EQ(m_view.m_strStatus, "");
    EXPECT_FALSE(m_view.m_bError);

    // The empty string is the poll's reply and stands for no answer from the drive.
    port->replies = {ReplyLine(0xFFFF, 0, error), std::string()};
    EXPECT_FALSE(m_app.Link().SendCommand(nullptr, 0x24));
    poll(); // the drive has gone silent: that is news
    EXPECT_EQ(m_view.m_strStatus, "Keine Kommunikation mit dem Antrieb möglich!");
    port->replies = {block};
    poll();
    EXPECT_EQ(m_view.m_strStatus, "");
    Dlg().SetAccessLevel(0);
}

// Leaving the page is refused until m_bAccept is set, because UpdateDrive succeeds for flag 0 but
// for any other flag only when m_bAccept is true. Notify calls back into the dialog's NotifyPages
// from within a notification and keeps that call's result.
class CRefusingPage : public CPageSvx {
public:
    unsigned GetTitleId() override { return 201; }
    bool UpdateDrive(int flag, int) override { return flag == 0 || m_bAccept; }
    bool Notify(uint32_t value) override {
        ++m_nNotified;
        if (m_pMain) m_bInner = m_pMain->NotifyPages(value);
        return CPageSvx::Notify(value);
    }
    bool m_bAccept = false;
    int m_nNotified = 0;
    bool m_bInner = false;
    CSvxMain* m_pMain = nullptr;
};

// A page view that shows nothing and whose TakeFields always succeeds, so only UpdateDrive decides
// whether the page can be left.
class CNullView : public CPageView {
public:
    void ShowFields() override {}
    bool TakeFields() override { return true; }
};

TEST(SvxMain, APageThatRefusesToBeLeftStaysAndNotificationsDoNotNest) {
    CSvxMain dlg;
    CFakeView view;
    dlg.SetView(&view);
    CPageSvx setup;
    CRefusingPage page;
    page.m_pMain = &dlg;
    // The pages are indexed in list order, so SelectPage(1) selects the refusing page.
    dlg.SetPages({&setup, &page});
    CNullView pageView;
    ASSERT_TRUE(dlg.SelectPage(1));
    page.SetView(&pageView);
    EXPECT_FALSE(dlg.CanLeavePage());
    EXPECT_EQ(dlg.CurrentPage(), 1);
    page.m_bAccept = true;
    EXPECT_TRUE(dlg.CanLeavePage());
    // No window is made for the page, because the fake view refuses to create one.
    EXPECT_FALSE(page.HasWindow());
    dlg.SetAccessLevel(3); // notifies every page once
    // The nested NotifyPages call returned true but did not notify the page a second time.
    EXPECT_EQ(page.m_nNotified, 1);
    EXPECT_TRUE(page.m_bInner);
    EXPECT_EQ(page.GetLevel(), 3);
    // The view is destroyed before dlg because it was declared later, so it is detached first.
    dlg.SetView(nullptr);
}

} // namespace
