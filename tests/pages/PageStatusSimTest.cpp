// The Status page against the virtual drive: values that follow the moving axis, quick stop
// from outside and under the PC's control with the quick-stop window and the level, "Aus".
#include "SimLinePort.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "drivelink/Protocol.h"
#include "pages/PageStatus.h"
#include "pages/Schnellstopp.h"
#include "sim/SimBus.h"

namespace {

// The virtual drive's line, with every request kept.
class CRecordingSimPort : public CSimLinePort {
public:
    using CSimLinePort::CSimLinePort;
    bool Transfer(std::string& text, int budget) override {
        CIntelHex rec;
        if (rec.Parse(text)) m_requests.push_back(rec);
        return CSimLinePort::Transfer(text, budget);
    }
    std::vector<CIntelHex> m_requests;
};

bool Lamp(const CPageStatus& page, EStatusGroup group, int bit, SLampState state) {
    for (size_t i = 0; i < kStatusLamps.size(); ++i)
        if (kStatusLamps[i].group == group && kStatusLamps[i].bit == bit)
            return page.Lamps()[i] == state;
    return false;
}

TEST(PageStatusSim, LiveValuesQuickStopWindowLevelAndAus) {
    CSimOptions options;
    options.m_astrPassword[5] = "GEHEIM";
    CSimBus bus(options);
    CTestHost host;
    auto port = std::make_unique<CRecordingSimPort>(bus);
    CRecordingSimPort* wire = port.get();
    host.m_conn.SetPort(std::move(port));
    host.m_conn.SetBusAddress(1);
    ASSERT_TRUE(host.m_conn.Open(2, ""));
    host.nLevel = 2;
    host.nOptions = svx::opt::kRecords | svx::opt::kQuickStop;
    host.nFeatures |= svx::feature::kStatusBlock;
    CPageStatus page;
    host.Attach(page);
    host.m_context.SetPage(ESvxPage::Status, &page);
    const SLampState set{true, false};

    ASSERT_TRUE(host.PollStatus());
    EXPECT_EQ(wire->m_requests.back().GetCode(), svx::cmd::kStatus);
    EXPECT_EQ(page.Values()[kZwischenkreis], 565);
    EXPECT_TRUE(Lamp(page, EStatusGroup::Status, 15, set)) << "Referenz gesetzt";
    EXPECT_TRUE(Lamp(page, EStatusGroup::Status, 8, set)) << "Antrieb steht";
    EXPECT_EQ(page.Values()[kGeschwindigkeit], 0);

    // Record 0 turns the axis ten revolutions forward: the values follow it.
    CIntelHex start;
    start.SetCode(svx::cmd::kMotion1002);
    start.SetAddress(1);
    start.AddByte(0);
    ASSERT_EQ(bus.Exchange(start.Format()).substr(0, 7), ":001002");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(host.PollStatus());
    EXPECT_GT(page.Values()[kPositionIst], 0);
    EXPECT_NE(page.Values()[kGeschwindigkeit], 0);
    EXPECT_NE(page.Values()[kRegeldifferenz], 0);
    EXPECT_EQ(page.Values()[kFahrdatensatz], 0);
    EXPECT_TRUE(Lamp(page, EStatusGroup::Status, 2, set)) << "Bearb. Datensatz";
    EXPECT_FALSE(Lamp(page, EStatusGroup::Status, 8, set)) << "Antrieb steht";
    EXPECT_EQ(host.nDriveState & 0x0004, 0x0004u);

    // Quick stop from outside (the simulator's stdin): the window, no level.
    bus.Command("quickstop on");
    ASSERT_TRUE(host.PollStatus());
    EXPECT_NE(page.QuickStopWindow(), nullptr);
    EXPECT_TRUE(Lamp(page, EStatusGroup::Status, 7, set)) << "Schnellstopp";
    EXPECT_EQ(host.nLevel, 2);
    bus.Command("quickstop off");
    ASSERT_TRUE(host.PollStatus());
    EXPECT_EQ(page.QuickStopWindow(), nullptr);

    // "Schnellstopp" with the service password: the drive stops under the PC's control, the
    // window opens and the level rises to 4.
    host.m_ui.m_passwords = {"geheim"};
    ASSERT_TRUE(page.OnSchnellstopp());
    ASSERT_TRUE(host.PollStatus());
    ASSERT_NE(page.QuickStopWindow(), nullptr);
    EXPECT_EQ(page.QuickStopBits(), 0x40);
    EXPECT_EQ(host.nLevel, 4);

    // "Aus" sends 0x25 with 02; the drive leaves quick stop and the window closes.
    ASSERT_TRUE(page.QuickStopWindow()->OnAus());
    const CIntelHex& aus = wire->m_requests.back();
    EXPECT_EQ(aus.GetCode(), 0x25);
    ASSERT_EQ(aus.GetCount(), 1);
    EXPECT_EQ(aus.Data()[0], 2);
    ASSERT_TRUE(host.PollStatus());
    EXPECT_EQ(page.QuickStopWindow(), nullptr);
    EXPECT_EQ(host.m_asPopups, (std::vector<std::string>{"open", "close", "open", "close"}));
}

} // namespace
