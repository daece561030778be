// The download page's window: enabling by level and bus address, the address spin, and what the
// window shows while a download runs.
#include "HexFiles.h"
#include "QtTestApp.h"
#include "ScriptModule.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "download/PageBusDL.h"
#include "download/PageBusDLView.h"

namespace {

using C = EBusDLControl;

// Fixture pairing the scripted-module page with its real window. Bases are built before members,
// so the view is created once the base constructor has attached the page, set level 1 and
// installed the scripted port.
class PageBusDLViewTest : public ::testing::Test, public SModulePage {
protected:
    PageBusDLView view{page}; // made after the page is online
};

// For every level from 0 to 5, with and without a bus address, each listed control must be enabled
// exactly from level 1 on, except Adresse and Remote, which stay disabled while a bus address is
// set. For example, level 3 with 0x85 gives Status enabled and Adresse disabled.
TEST_F(PageBusDLViewTest, EnabledFromLevelOneAddressAndRemoteOnlyWithoutBusAddress) {
    const C all[] = {C::Adresse, C::Status, C::Start,    C::Stop,
                     C::Load,    C::Test,   C::Programm, C::Remote};
    for (bool busAddress : {false, true}) {
        host.m_conn.SetBusAddress(busAddress ? 0x85 : CSvxConnection::kNoBusAddress);
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level << " bus address " << busAddress);
            host.nLevel = level;
            // The enabling is only checked after ShowFields, so the window reflects each level and
            // address change only once this has run.
            view.ShowFields();
            for (C id : all) {
                const bool locked = busAddress && (id == C::Adresse || id == C::Remote);
                EXPECT_EQ(view.Control<QWidget>(id)->isEnabled(), level >= 1 && !locked) << int(id);
            }
        }
    }
}

// The spin is bounded to 0 to 126, so stepping past either end keeps the value. Clicking Status
// takes the field into the page and sends one request to 0x80 | 17 = 0x91.
TEST_F(PageBusDLViewTest, TheSpinStaysWithinTheModuleAddresses) {
    view.Adresse()->setValue(126);
    view.Adresse()->stepUp();
    EXPECT_EQ(view.Adresse()->value(), 126);
    view.Adresse()->setValue(0);
    view.Adresse()->stepDown();
    EXPECT_EQ(view.Adresse()->value(), 0);
    view.Adresse()->setValue(17);
    view.Button(int(C::Status))->click();
    EXPECT_EQ(page.Address(), 17);
    ASSERT_EQ(module->sent.size(), 1u);
    EXPECT_EQ(module->sent[0].address, 0x80 | 17);
    // The answer: the group caption is the module's label, "Programm:" its state.
    EXPECT_EQ(view.Modul()->title(), "SV12@17");
    EXPECT_EQ(view.Programm()->text(), "Stop");
}

// 350 bytes at 0x1000 lie outside the filler range and go out in 100-byte blocks (100, 100, 100,
// 50), so the bar's maximum is 4. The keep-alive callback checks between blocks that the buttons
// and the address field are locked.
TEST_F(PageBusDLViewTest, ADownloadShowsItsBlocksAndTakesNoOtherButton) {
    hextest::CTempFile file("view.hex", hextest::Program(0x1000, hextest::Bytes(350, 3)));
    host.m_ui.m_files = {file.Path()};
    host.m_conn.SetPaintInterval(std::chrono::milliseconds(0));
    // isVisibleTo(&view) judges visibility relative to the view itself, so the check holds whether
    // or not the window is on screen.
    EXPECT_FALSE(view.Progress()->isVisibleTo(&view));
    std::vector<std::pair<int, int>> shown; // value, maximum as the window had them
    host.m_ui.m_fnKeepAlive = [&] {
        if (!page.Downloading()) return;
        EXPECT_FALSE(view.Button(int(C::Load))->isEnabled());
        EXPECT_FALSE(view.Button(int(C::Status))->isEnabled());
        EXPECT_FALSE(view.Adresse()->isEnabled());
        if (view.Progress()->isVisibleTo(&view))
            shown.emplace_back(view.Progress()->value(), view.Progress()->maximum());
    };
    view.Button(int(C::Load))->click();
    EXPECT_EQ(shown.front(), std::make_pair(0, 4));
    EXPECT_EQ(shown.back(), std::make_pair(4, 4));
    EXPECT_EQ(view.Programm()->text(), "Loaded");
    EXPECT_TRUE(view.Button(int(C::Load))->isEnabled());
    EXPECT_EQ(view.Progress()->text(), "4 von 4 Blöcken");
}

} // namespace
