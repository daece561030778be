// The System page against the virtual drive: what the page writes is what the next refresh
// reads back, kept bytes included.
#include "support/PageFixture.h"
#include "SimLinePort.h"

#include <gtest/gtest.h>

#include "pages/PageSystem.h"
#include "sim/SimBus.h"

namespace {

TEST(PageSystemSim, EditsReachTheDriveAndComeBackOnTheNextRefresh) {
    CSimBus bus;
    CTestHost host;
    host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
    host.m_conn.SetBusAddress(1);
    ASSERT_TRUE(host.m_conn.Open(4, ""));
    host.nLevel = 4;

    CPageSystem page;
    page.SetMainDlg(&host);
    ASSERT_TRUE(page.Notify(4 + 0x200));
    ASSERT_TRUE(page.Notify(4 + 0x100));
    const TSystemBlock first = page.Block();

    SSystemSettings s = page.Edited();
    s[kAchse] = 2;
    s[kEinheit] = kMillimeter;
    s[kZeitbasis] = 1;
    s[kAntriebEinheit] = kMotorumdrehung;
    s[kAnwenderMenge] = 10;
    s[kAnwenderEinheit] = 4;
    s[kEndschalterLinks] = -123456;
    s[kReferenzOffset] = 789;
    page.SetEdited(s);
    ASSERT_TRUE(page.TakeOver(true)); // the save prompt answers "Ja"

    CPageSystem fresh;
    fresh.SetMainDlg(&host);
    ASSERT_TRUE(fresh.Notify(4 + 0x100));
    EXPECT_EQ(fresh.Active(), page.Active());
    EXPECT_EQ(fresh.Umrechnung().PositionText(4096), "10.000");
    // The bytes no setting covers come back as the drive first had them.
    for (int i : {21, 22, 24, 25, 26, 27})
        EXPECT_EQ(fresh.Block()[size_t(i)], first[size_t(i)]) << i;
}

} // namespace
