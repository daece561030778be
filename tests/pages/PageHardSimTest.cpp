// The Service page against the virtual drive: what the page writes is what a fresh page reads
// back, and a resolver warning answered "Nein" leaves the drive as it was.
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "SimLinePort.h"
#include "pages/PageHard.h"

#include <memory>

namespace {

struct PageHardSim : ::testing::Test {
    void SetUp() override {
        bus = std::make_unique<CSimBus>(Options());
        host.m_conn.SetPort(std::make_unique<CSimLinePort>(*bus));
        host.m_conn.SetBusAddress(1);
        ASSERT_TRUE(host.m_conn.Open(5, ""));
        host.nLevel = 5;
        ASSERT_TRUE(Refresh(page));
    }
    virtual CSimOptions Options() const { return {}; }

    // The refresh as the program runs it: the identity first (the Setup page), then both phases.
    bool Refresh(CPageHard& p) {
        host.m_conn.SetPage(ESvxPage::Service, &p);
        p.SetMainDlg(&host);
        return host.m_conn.ReadIdentity() && p.Notify(5 + 0x200) && p.Notify(5 + 0x100);
    }

    std::unique_ptr<CSimBus> bus; // outlives the link, which logs out when it goes
    CTestHost host;
    CPageHard page;
};

// An old drive: short identity, the block in its code-8 form, no option bits.
struct PageHardSimClassic : PageHardSim {
    CSimOptions Options() const override {
        CSimOptions o;
        o.m_eProfile = ESimProfile::Classic;
        return o;
    }
};

TEST_F(PageHardSim, EditsReachTheDrive) {
    EXPECT_FALSE(page.GetKennung().empty());
    const int kind = host.GetFieldbusKind();
    ASSERT_NE(kind, kFeldbusKeiner);
    SHardControls c = page.Controls();
    c.strMaxDrehzahl = "2999";
    c.strAdresse = "21";
    SHardRefusal refusal;
    ASSERT_TRUE(page.TakeControls(c, refusal)) << refusal.strText;
    ASSERT_TRUE(page.UpdateDrive(1, -1)); // the save prompt answers "Ja"

    CPageHard fresh;
    ASSERT_TRUE(Refresh(fresh));
    EXPECT_EQ(fresh.GetHard(kHardMaxDrehzahl), 2999u);
    EXPECT_EQ(fresh.GetFeldbus().m_nAdresse, 21u);
    EXPECT_EQ(fresh.GetHardAktuell(), page.GetHardAktuell());
}

TEST_F(PageHardSim, ResolverWarningAnsweredNeinWritesNothing) {
    const THardBlock before = page.GetHardAktuell();
    page.Hard()[kHardResolveroffset] = (before[kHardResolveroffset] + 100) % 4096;
    page.Hard()[kHardMaxDrehzahl] = 2999;
    host.m_ui.m_bWarningAnswer = false;
    ASSERT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(host.m_ui.m_asWarnings.size(), 1u);

    CPageHard fresh;
    ASSERT_TRUE(Refresh(fresh));
    EXPECT_EQ(fresh.GetHardAktuell(), before);
}

TEST_F(PageHardSimClassic, OldDriveUsesTheShortForms) {
    EXPECT_EQ(page.GetBetriebsstunden(), "");
    EXPECT_EQ(host.nFeatures, 0x7u); // "1.10a" in a short identity
    EXPECT_EQ(page.HardCode(), 8);
    page.Hard()[kHardMaxDrehzahl] = 2999;
    ASSERT_TRUE(page.UpdateDrive(1, -1));

    CPageHard fresh;
    ASSERT_TRUE(Refresh(fresh));
    EXPECT_EQ(fresh.GetHard(kHardMaxDrehzahl), 2999u);
    EXPECT_EQ(fresh.GetHard(kHardVersorgungOben), 28u);
}

} // namespace
