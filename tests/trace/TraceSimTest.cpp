// Both trace pages against the virtual drive, with the drive's time passed in: arm, move the
// axis, read; the position channel shows the move. The DSP records four channels.
#include "pages/SimLinePort.h"
#include "support/ManualClock.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "pages/PageRegler.h"
#include "sim/SimBus.h"
#include "sim/SimCommands.h"
#include "trace/PageDSPTrace.h"
#include "trace/PageTrace.h"

namespace {

using namespace svx;
using namespace std::chrono_literals;

struct CVirtualDrive {
    explicit CVirtualDrive(ESimProfile profile)
        : bus([this, profile] {
              CSimOptions o;
              o.m_eProfile = profile;
              o.m_pClock = &clock;
              return o;
          }()) {
        host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
        host.m_conn.SetBusAddress(1);
        host.nOptions = SimProfileOptions(profile);
        // As the Service page derives them from the identity.
        host.nFeatures = profile == ESimProfile::Classic ? 0x7 : 0x3B;
        host.nLevel = 4;
        for (CPageSvx* p : {static_cast<CPageSvx*>(&trace), static_cast<CPageSvx*>(&regler),
                            static_cast<CPageSvx*>(&dsp)})
            host.Attach(*p);
        host.m_context.SetPage(ESvxPage::Trace, &trace);
        host.m_context.SetPage(ESvxPage::Regler, &regler);
        host.m_context.SetPage(ESvxPage::DspTrace, &dsp);
    }
    bool LogIn() {
        return host.m_conn.Open(4, "") && regler.Notify(4 + CPageSvx::kReadSecond) &&
               dsp.Notify(4 + CPageSvx::kReadSecond);
    }
    // Motion record 0: ten revolutions forward.
    std::string Start() {
        CIntelHex rec;
        rec.SetCode(cmd::kMotion1002);
        rec.SetAddress(1);
        rec.AddByte(0);
        return bus.Exchange(rec.Format());
    }

    svxtest::CManualClock clock;
    CSimBus bus;
    CTestHost host;
    CPageTrace trace;
    CPageRegler regler;
    CPageDSPTrace dsp;
};

TEST(TraceSim, ArmMoveReadShowsTheMove) {
    const struct {
        const char* what;
        ESimProfile profile;
        uint16_t header;
        uint32_t flags;
    } cases[] = {
        {"classic: code 10, header 11", ESimProfile::Classic, cmd::kTraceHeader11, 0},
        {"modern: code 28, header 31", ESimProfile::Modern, cmd::kTraceHeader31,
         kTraceKlValid | kTraceHasCh4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVirtualDrive d(c.profile);
        ASSERT_TRUE(d.LogIn());
        // Trigger on "Bearb. Datensatz", the axis running a record.
        d.trace.Trigger().m_nState = 3;
        d.trace.Trigger1().m_nState = 3;
        d.trace.Trigger1().m_nDuration_ms = 400;
        ASSERT_TRUE(d.trace.Arm());
        d.clock.Advance(50ms);
        // Before the trigger the drive has nothing to give: reading is offered again.
        EXPECT_FALSE(d.trace.Read());
        EXPECT_TRUE(d.trace.ReadEnabled());
        ASSERT_NE(d.Start().find(":00100201"), std::string::npos);
        d.clock.Advance(1000ms);
        ASSERT_TRUE(d.trace.Read());

        const TraceBuffer& t = d.trace.Trace();
        EXPECT_EQ(t.m_header.nFlags, c.flags);
        EXPECT_EQ(t.m_header.nTa, 800);
        const int32_t first = t.Sample(kTracePosition, 0);
        const int32_t last = t.Sample(kTracePosition, kTraceSamples - 1);
        EXPECT_GT(last - first, 1000); // the axis accelerated forward all the time
        for (int i = 1; i < kTraceSamples; ++i)
            ASSERT_GE(t.Sample(kTraceSpeed, i), 0) << i;
        EXPECT_GT(t.Channel(kTraceCurrent).nDataMax, 0);
        if (c.flags & kTraceHasCh4) {
            EXPECT_NE(t.Channel(kTraceCh4).nDataMax, 0);
        }
    }
}

TEST(TraceSim, DelayReachesBackBeforeTheTrigger) {
    CVirtualDrive d(ESimProfile::Modern);
    ASSERT_TRUE(d.LogIn());
    CTrigger1& t1 = d.trace.Trigger1();
    t1.m_nState = 3;
    t1.m_nDuration_ms = 204; // one block
    t1.m_nDelay_ms = -102;   // half of it before the start
    ASSERT_TRUE(d.trace.Arm());
    d.clock.Advance(500ms); // the axis stands meanwhile
    d.Start();
    d.clock.Advance(500ms);
    ASSERT_TRUE(d.trace.Read());
    const TraceBuffer& t = d.trace.Trace();
    EXPECT_EQ(t.Sample(kTracePosition, 0), t.Sample(kTracePosition, 100)); // still standing
    EXPECT_GT(t.Sample(kTracePosition, 255), t.Sample(kTracePosition, 140));
}

TEST(TraceSim, DspRecordsFourChannels) {
    CVirtualDrive d(ESimProfile::Modern);
    ASSERT_TRUE(d.LogIn());
    EXPECT_EQ(d.dsp.Active().anValue[kDspKP], 1200);
    ASSERT_TRUE(d.dsp.Trigger());
    ASSERT_TRUE(d.dsp.Read());
    EXPECT_EQ(d.dsp.BuildScene().curves.size(), 4u);
    for (int c = 0; c < kDspChannels; ++c)
        EXPECT_EQ(d.dsp.Channel(c).nReported, d.dsp.Channel(c).nAddress) << c;
    EXPECT_TRUE(d.host.m_ui.m_asMessages.empty());
}

} // namespace
