// The IO pages and monitors against the virtual drive: what a page writes at level 4 is what
// a fresh page reads back, and the live states follow the drive's inputs and state.
#include "pages/SimLinePort.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "io/PageIO3Local.h"
#include "io/PageIOBox.h"
#include "io/PageShowIO.h"
#include "sim/SimBus.h"

using namespace svx;

namespace {

struct IoSim : ::testing::Test {
    IoSim() {
        host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
        host.m_conn.SetBusAddress(1);
        EXPECT_TRUE(host.m_conn.Open(4, ""));
        host.nLevel = 4;
        // What the modern drive reports in its option list.
        host.nHardware = hw::kSvBus | hw::kIo | hw::kIoBus;
        host.nOptions = opt::kSv1030 | opt::kIoOffered | opt::k3IOs;
    }
    // A page read as a login reads it.
    template <class Page> void Refresh(Page& page) {
        host.Attach(page);
        ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadFirst));
        ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadSecond));
    }

    CSimBus bus;
    CTestHost host;
};

TEST_F(IoSim, X4OutputsAndTermsReachTheDriveAndComeBack) {
    CPageIO3Local page;
    Refresh(page);
    EXPECT_EQ(host.n3IOs, 1); // the drive uses its X4 IOs
    EXPECT_EQ(page.Active().anOutputs[2], 0x81);

    page.SetOutput(1, 10, true); // X4.2: "Regelfehler", active low
    ASSERT_EQ(page.Query(2, 21), kTermCanInvert | kTermCanAdd);
    ASSERT_TRUE(page.Set(kTermInputInv, 2, 21)); // "Goto 99" while X4.4 is low
    ASSERT_TRUE(page.Apply(false));

    CPageIO3Local fresh;
    Refresh(fresh);
    EXPECT_EQ(fresh.Active(), page.Active());
    EXPECT_EQ(fresh.Active().anOutputs[1], 0x8A);
    EXPECT_EQ(fresh.Active().terms.InputTargets(2),
              (std::vector<std::string>{"/Schnellstop", "/Goto 99"}));

    // The states: inputs as set on the drive, outputs as its state and polarities give them.
    bus.Command("input x4.2 on");
    page.StartMonitoring();
    ASSERT_TRUE(page.PollState());
    EXPECT_FALSE(page.PollState()); // one request at a time
    EXPECT_EQ(page.InputState(), 0x2);
    // At rest: nothing running, no control error; "Störung" and "Regelfehler" active low.
    EXPECT_EQ(page.OutputState(), 0x6);
    bus.SetErrorBit(1, 3, true);
    page.StateDone();
    ASSERT_TRUE(page.PollState());
    EXPECT_EQ(page.OutputState(), 0x2);
}

TEST_F(IoSim, IoBoxSettingsAndTheMonitor) {
    CPageIOBox box;
    Refresh(box);
    EXPECT_EQ(box.DriveMask(), 0xFFE7u); // the drive offers "Referenzfahrt start/stop" too
    EXPECT_EQ(box.BoxMask(), 0x1BDFu);
    EXPECT_EQ(box.ThreeIOs(), 1); // the flag the drive keeps with its X4 block

    SIoBox b = box.Edited();
    b[kSecondInput] = 1, b[kSecondInPos] = 13, b[kPolDriveOut] = 1;
    b[kBoxOutCode] = 4, b[kPolBoxOut] = 1, b[kDebounce] = 25;
    box.SetEdited(b);
    ASSERT_TRUE(box.UpdateDrive(1, -1));
    CPageIOBox fresh;
    Refresh(fresh);
    EXPECT_EQ(fresh.Active(), box.Active());

    // The monitor: box inputs as set, the free output "Sollwert erreicht" active low.
    bus.Command("input start on");
    bus.Command("input schnellstop on");
    CPageShowIO monitor;
    monitor.SetMainDlg(&host);
    ASSERT_TRUE(host.m_conn.SendCommand(&monitor, CPageShowIO::kCode));
    EXPECT_EQ(monitor.BoxInputs(), 0x11);
    EXPECT_TRUE(monitor.BrakeReleased());
    EXPECT_EQ(monitor.BoxOutputs() & 0x2, 0); // "Störung", active high
    bus.Command("error 2 on");
    ASSERT_TRUE(host.m_conn.SendCommand(&monitor, CPageShowIO::kCode));
    EXPECT_EQ(monitor.BoxOutputs() & 0x2, 0x2);
    EXPECT_FALSE(monitor.BrakeReleased());
}

} // namespace
