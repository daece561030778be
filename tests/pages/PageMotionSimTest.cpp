// The motion records and homing pages against the virtual drive, its time passed in by the
// test: a record written and started moves the axis to its target, a stop brakes a long move,
// a single-step chain waits for the next step, homing sets the reference, and the menu starts
// the record the page shows.
#include "SimLinePort.h"
#include "support/ManualClock.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "app/MenuTable.h"
#include "app/SvxApp.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageReferenz.h"
#include "pages/PageSystem.h"
#include "sim/SimBus.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kRunning = 0x0004, kReached = 0x0008, kHoming = 0x0040, kStanding = 0x0100,
                   kPause = 0x4000, kReferenced = 0x8000;

// What the status block says of the axis.
struct SAxis {
    uint16_t status = 0;
    int32_t position = 0;
    int16_t speed = 0;
    int record = -1;
};

struct MotionSim : ::testing::Test {
    MotionSim() : bus(Options(clock)) {
        host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
        host.m_conn.SetBusAddress(1);
        EXPECT_TRUE(host.m_conn.Open(4, ""));
        host.nLevel = 4;
        host.nOptions = svx::opt::kRecords | svx::opt::kLimitTables;
        host.nFeatures = 0x13B;
        for (CPageSvx* p : std::initializer_list<CPageSvx*>{&page, &homing, &system})
            host.Attach(*p);
        host.m_conn.SetPage(ESvxPage::Fahrdaten, &page);
        host.m_context.SetPage(ESvxPage::System, &system);
        EXPECT_TRUE(page.Notify(4 + 0x200));
        EXPECT_TRUE(page.Notify(4 + 0x100));
    }
    static CSimOptions Options(const svx::CClock& clock) {
        CSimOptions o;
        o.m_pClock = &clock;
        return o;
    }

    SAxis Axis() {
        CIntelHex rec;
        rec.Parse(bus.Exchange(":00100001EF").substr(0, 2 * 34 + 11));
        const uint8_t* d = rec.Data();
        SAxis a;
        a.speed = int16_t((d[9] << 8) | d[10]);
        a.position = int32_t((uint32_t(d[11]) << 24) | (d[12] << 16) | (d[13] << 8) | d[14]);
        a.record = int8_t(d[17]);
        a.status = uint16_t((d[22] << 8) | d[23]);
        return a;
    }
    // Edits record n on the page and leaves it, as the person does; "Ja" writes it.
    void Edit(int n, const SFahrdatensatz& r) {
        ASSERT_TRUE(page.SelectRecord(n));
        page.Buffer() = r;
        ASSERT_TRUE(page.UpdateDrive(1, -1));
    }
    static SFahrdatensatz Relative(int32_t increments, int32_t rpm, int next = 0) {
        SFahrdatensatz r;
        r[kFdReglerart] = kArtRelativePosition;
        r[kFdSollwert] = increments;
        r[kFdDrehzahl] = rpm;
        r[kFdMoment] = 500;
        r[kFdBeschleunigung] = r[kFdVerzoegerung] = 10000;
        r[kFdBRampe] = r[kFdVRampe] = 2; // sin²
        r[kFdFolgesatz] = next;
        return r;
    }

    svxtest::CManualClock clock;
    CSimBus bus;
    CTestHost host;
    CPageFahrdaten page;
    CPageReferenz homing;
    CPageSystem system;
};

TEST_F(MotionSim, WrittenRecordStartsAndArrives) {
    Edit(5, Relative(8192, 3000));
    ASSERT_TRUE(page.OnStart());
    clock.Advance(50ms);
    SAxis a = Axis();
    EXPECT_EQ(a.status & (kRunning | kStanding | kReached), kRunning);
    EXPECT_EQ(a.record, 5);
    EXPECT_GT(a.position, 0);
    EXPECT_LT(a.position, 8192);
    clock.Advance(1s);
    a = Axis();
    EXPECT_EQ(a.position, 8192);
    EXPECT_EQ(a.speed, 0);
    EXPECT_EQ(a.status & (kRunning | kStanding | kReached), kStanding | kReached);
}

TEST_F(MotionSim, StopBrakesALongMoveWithItsDeceleration) {
    SFahrdatensatz r = Relative(4096 * 10000, 3000);
    r[kFdVerzoegerung] = 1000;
    r[kFdVRampe] = 0;
    Edit(6, r);
    ASSERT_TRUE(page.OnStart());
    clock.Advance(2s);
    EXPECT_EQ(Axis().speed, 3000);
    ASSERT_TRUE(page.OnStop());
    clock.Advance(1s);
    EXPECT_NEAR(Axis().speed, 2000, 2); // 1000 rpm/s, linear
    clock.Advance(2100ms);
    const SAxis a = Axis();
    EXPECT_EQ(a.speed, 0);
    EXPECT_EQ(a.status & (kRunning | kStanding | kReached), kStanding);
    EXPECT_LT(a.position, 4096 * 10000);
}

TEST_F(MotionSim, SingleStepChainWaitsForTheNextStep) {
    Edit(7, Relative(4096, 3000, 8));
    Edit(8, Relative(4096, 3000));
    ASSERT_TRUE(page.OnEinzelschritt(true));
    ASSERT_TRUE(page.SelectRecord(7));
    ASSERT_TRUE(page.OnStart());
    clock.Advance(1s);
    SAxis a = Axis();
    EXPECT_EQ(a.position, 4096);
    EXPECT_EQ(a.status & (kPause | kRunning | 0x2000), kPause | kRunning | 0x2000);
    clock.Advance(1s);
    EXPECT_EQ(Axis().position, 4096);    // it waits
    ASSERT_TRUE(host.m_conn.StepNext()); // "&Weiter"
    clock.Advance(1s);
    a = Axis();
    EXPECT_EQ(a.position, 8192);
    EXPECT_EQ(a.record, 8);
    EXPECT_EQ(a.status & (kPause | kRunning), 0);
}

TEST_F(MotionSim, HomingSetsTheReference) {
    ASSERT_TRUE(homing.Notify(4 + 0x100));
    homing.Edited()[kRefArt] = 1; // "Marke": the next zero mark
    homing.Edited()[kRefMaximalDrehzahl] = 600;
    ASSERT_TRUE(homing.UpdateDrive(1, -1));
    Edit(1, Relative(1000, 3000));
    ASSERT_TRUE(page.OnStart());
    clock.Advance(1s);
    ASSERT_EQ(Axis().position, 1000);

    ASSERT_TRUE(homing.OnStart());
    clock.Advance(100ms);
    SAxis a = Axis();
    EXPECT_EQ(a.status & (kHoming | kReferenced), kHoming);
    EXPECT_GT(a.position, 1000);
    clock.Advance(2s);
    a = Axis();
    EXPECT_EQ(a.status & (kHoming | kReferenced), kReferenced);
    EXPECT_EQ(a.position, 0); // the mark at 4096 now reads the reference offset, 0

    // "Berechnen": the present position is to read 1000; the offset moves with it.
    homing.SetReferenzposition(1000);
    ASSERT_TRUE(homing.OnBerechnen());
    EXPECT_EQ(Axis().position, 1000);
    EXPECT_EQ(system.Active()[kReferenzOffset], 1000);
}

// The menu of the main window: "Star&t #%d" names and starts the record the page shows, and
// is greyed while a single-step chain is being processed.
TEST(MotionMenu, StartsTheRecordThePageShows) {
    svxtest::CManualClock clock;
    CSimBus bus(MotionSim::Options(clock));
    CSvxApp app;
    svxtest::CScriptedPerson ui;
    app.Dlg().SetUi(&ui);
    app.Link().SetPort(std::make_unique<CSimLinePort>(bus));
    app.Link().SetBusAddress(1);
    ASSERT_TRUE(app.Link().Open(3, ""));
    ASSERT_TRUE(app.RefreshFromDrive(false, 3));
    EXPECT_EQ(app.Dlg().StatusText(), "Fahrdatensatz 99"); // the read showed its progress
    app.Dlg().SetAccessLevel(3);

    auto* page = dynamic_cast<CPageFahrdaten*>(app.Pages()[CSvxApp::kPageFahrdaten]);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->SelectRecord(2));
    page->Buffer() = MotionSim::Relative(4096, 1000);
    ASSERT_TRUE(page->UpdateDrive(1, -1)); // "Ja": written
    EXPECT_EQ(app.Dlg().Menu(svx::menu::kStart).caption, "Star&t #2");
    ASSERT_TRUE(app.OnCommand(svx::menu::kStart));
    EXPECT_TRUE(ui.m_asMessages.empty());
    clock.Advance(100ms);
    EXPECT_EQ(bus.StatusWord(1) & kRunning, kRunning);
    EXPECT_GT(bus.Position(1), 0);

    // While a single-step chain is processed the next record comes with "&Weiter" only.
    app.Dlg().SetDriveState(0x2004);
    EXPECT_FALSE(app.Dlg().Menu(svx::menu::kStart).enabled);
    app.Dlg().SetDriveState(0x0004);
    EXPECT_TRUE(app.Dlg().Menu(svx::menu::kStart).enabled);
    ASSERT_TRUE(app.OnCommand(svx::menu::kStop));
    clock.Advance(2s);
    EXPECT_EQ(bus.StatusWord(1) & (kRunning | kStanding), kStanding);
}

} // namespace
