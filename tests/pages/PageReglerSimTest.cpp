// The Regler page against the virtual drive: each profile serves its record, the limit tables
// of both kinds and the signal selection; what the page writes is what the next refresh reads.
#include "SimLinePort.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "pages/PageRegler.h"
#include "pages/Umrechnung.h"
#include "sim/SimBus.h"
#include "sim/SimCommands.h"

namespace {

using namespace svx;

// Runs a simulated bus of one profile behind a line port at bus address 1, with that profile's
// option bits, the given feature bits and increment units, so a page talks to it as it would to a
// drive.
struct CVirtualDrive {
    explicit CVirtualDrive(ESimProfile profile, uint32_t features)
        : bus([profile] {
              CSimOptions o;
              o.m_eProfile = profile;
              return o;
          }()) {
        host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
        host.m_conn.SetBusAddress(1);
        host.nFeatures = features;
        host.nOptions = SimProfileOptions(profile);
        SSystemSettings s;
        s[kEinheit] = kIncrement;
        units.Recompute(s);
        // The context keeps a pointer to units, so this object must outlive every refresh that
        // converts values.
        host.m_context.SetUmrechnung(&units);
    }
    // Attaches the page, sets the level, opens the connection, then reads first and second; &&
    // stops at the first failing step and returns false.
    bool Refresh(CPageRegler& page, int level = 4) {
        host.Attach(page);
        host.nLevel = level;
        return host.m_conn.Open(level, "") && page.Notify(uint32_t(level) + CPageSvx::kReadFirst) &&
               page.Notify(uint32_t(level) + CPageSvx::kReadSecond);
    }

    CSimBus bus;
    CTestHost host;
    CUmrechnung units;
};

TEST(PageReglerSim, EachProfileServesItsRecordKind) {
    const struct {
        const char* what;
        ESimProfile profile;
        uint32_t features; // as the Service page derives them from the identity
        int32_t kl, flags;
    } cases[] = {
        {"classic: code 3", ESimProfile::Classic, 0x7, 0, kReglerEmpfangen},
        {"I/O bus: code 0x0D", ESimProfile::IoBus, 0x17B, 0, kReglerEmpfangen},
        {"modern: code 0x1E, extended", ESimProfile::Modern, 0x3B, 3276,
         kReglerEmpfangen | kReglerLage | kReglerErweitert},
    };
    // A fresh drive and page for each case, so no profile sees another's written state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVirtualDrive drive(c.profile, c.features);
        CPageRegler page;
        ASSERT_TRUE(drive.Refresh(page));
        EXPECT_EQ(page.Active()[kReglerKP], 1920);
        // Only the modern profile reports a position gain; the others give 0 and leave out the
        // position and extended flags.
        EXPECT_EQ(page.Active()[kReglerKL], c.kl);
        EXPECT_EQ(page.Active()[kReglerTa], 800);
        EXPECT_EQ(page.Active()[kReglerFlags], c.flags);
    }
}

TEST(PageReglerSim, ModernDriveGivesTheLimitsOfBothKindsAndItsSignals) {
    CVirtualDrive drive(ESimProfile::Modern, 0x3B);
    CPageRegler page;
    ASSERT_TRUE(drive.Refresh(page));
    for (uint16_t kind : {cmd::kReglerE, cmd::kReglerD})
        for (bool maximum : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind << " " << maximum);
            EXPECT_TRUE(page.Limit(kind, maximum).Has(kReglerEmpfangen));
        }
    // The two kinds' tables differ in the position gain: 1 in the minimum of one kind, 0 in the
    // maximum of the other.
    EXPECT_EQ(page.Limit(cmd::kReglerE, false)[kReglerKL], 1);
    EXPECT_EQ(page.Limit(cmd::kReglerD, true)[kReglerKL], 0);
    EXPECT_EQ(page.Maximum()[kReglerRampeStopp], 250000); // the long limit reply
    EXPECT_EQ(page.SignalCodes().size(), kSignalNamen.size());
    EXPECT_EQ(page.SignalActive(), 0x0101);
}

TEST(PageReglerSim, EditsWithinTheLimitsReachTheDriveAndComeBack) {
    CVirtualDrive drive(ESimProfile::Modern, 0x3B);
    CPageRegler page;
    ASSERT_TRUE(drive.Refresh(page));
    SReglerControls c;
    // KP "16" is stored as 2048, at 128 per unit, just as 1920 is 15.00 in the case above.
    c.edits = {{EReglerControl::KP, "16"},
               {EReglerControl::MaxDrehzahl, "4500"},
               {EReglerControl::RampeStopp, "200000"}};
    // Combo entry 1 without "Stromlos" is stored as option 5, which the fresh read confirms below.
    c.nStoppOption = 1;
    c.bStromlos = false; // "BremsRampe" holding
    c.nSignal = 3;       // "ud"
    SReglerRefusal refusal;
    ASSERT_TRUE(page.TakeControls(c, refusal)) << refusal.strText;
    ASSERT_TRUE(page.UpdateDrive(1, -1)); // the save prompt answers "Ja"
    EXPECT_EQ(drive.host.m_ui.m_nPrompts, 1);
    // Combo index 3 selects code 0x0104, where 0x0101 was active before.
    EXPECT_EQ(page.SignalActive(), 0x0104);

    // A second page that reads everything anew shows that the drive stored exactly what the first
    // page wrote.
    CPageRegler fresh;
    ASSERT_TRUE(drive.Refresh(fresh));
    EXPECT_EQ(fresh.Active(), page.Active());
    EXPECT_EQ(fresh.Active()[kReglerKP], 2048);
    EXPECT_EQ(fresh.Active()[kReglerMaxDrehzahl], 4500);
    EXPECT_EQ(fresh.Active()[kReglerRampeStopp], 200000);
    EXPECT_EQ(fresh.Active()[kReglerStoppOption], 5);
    EXPECT_EQ(fresh.SignalActive(), 0x0104);

    // A code the drive does not offer is refused there; the page reads back what it uses.
    c = {};
    // Index -1 makes the page read the typed text as a hexadecimal code, here 0x0777.
    c.nSignal = -1;
    c.strSignal = "0777";
    ASSERT_TRUE(fresh.TakeControls(c, refusal));
    ASSERT_TRUE(fresh.UpdateDrive(1, -1));
    EXPECT_EQ(fresh.SignalActive(), 0x0104);
}

} // namespace
