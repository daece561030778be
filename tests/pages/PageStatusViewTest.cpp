// The windows of the Status page and of the status monitor.
#include "QtTestApp.h"
#include "StatusReply.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/ControlsWidget.h"
#include "drivelink/Protocol.h"
#include "pages/PageStatus.h"
#include "pages/PageStatusView.h"

namespace {

// Returns the position in kStatusLamps of the lamp for this group and bit, which the panel's
// Lamp() takes as its index; returns -1 when no lamp has that group and bit.
int LampIndex(EStatusGroup group, int bit) {
    for (size_t i = 0; i < kStatusLamps.size(); ++i)
        if (kStatusLamps[i].group == group && kStatusLamps[i].bit == bit) return int(i);
    return -1;
}

TEST(PageStatusView, ValuesIndicatorsAndButtons) {
    CTestHost host;
    CPageStatus page;
    host.Attach(page);
    host.nLevel = 1;
    PageStatusView view(page);
    CStatusPanel* panel = view.Panel();
    for (int i = 0; i < kStatusLampCount; ++i)
        EXPECT_FALSE(panel->Lamp(i)->isEnabled()) << "the drive has said nothing yet";
    EXPECT_FALSE(view.Schnellstopp()->isEnabled()) << "no option bit 0x4000";
    EXPECT_FALSE(view.Anzeigen()->icon().isNull());

    host.nOptions = svx::opt::kQuickStop;
    // Status word 0x8105 has bits 0, 2, 8 and 15 set and bit 1 clear; the two lamp checks below
    // depend on this.
    CIntelHex rec = StatusReply(0x1000, 34, 0, 0x8105);
    ASSERT_EQ(page.ExchangeRecord(rec), 0x1000u);
    EXPECT_TRUE(view.Schnellstopp()->isEnabled());
    EXPECT_EQ(panel->Value(kZwischenkreis)->text(), "565");
    EXPECT_EQ(panel->Value(kTempMotor)->text(), "31");
    EXPECT_EQ(panel->Value(kFahrdatensatz)->text(), "3");
    EXPECT_EQ(panel->Unit(kZwischenkreis)->text(), "V");
    EXPECT_EQ(panel->SpeedLabel()->text(), "Drehzahl:");
    EXPECT_EQ(panel->TorqueLabel()->text(), "Moment:");
    // The position text and unit come from the page's own conversion, so the view is compared with
    // the page rather than with a fixed string.
    EXPECT_EQ(panel->Value(kPositionIst)->text().toStdString(), page.ValueText(kPositionIst));
    EXPECT_EQ(panel->Unit(kPositionIst)->text().toStdString(), page.Labels().positionUnit);
    // A set bit: enabled, unlit; a clear bit: lit, greyed.
    CIndicator* running = panel->Lamp(LampIndex(EStatusGroup::Status, 2));
    CIndicator* fault = panel->Lamp(LampIndex(EStatusGroup::Status, 1));
    EXPECT_EQ(running->Text(), "Bearb. Datensatz");
    EXPECT_TRUE(running->isEnabled());
    EXPECT_FALSE(running->State());
    EXPECT_FALSE(fault->isEnabled());
    EXPECT_TRUE(fault->State());

    view.Anzeigen()->click();
    EXPECT_EQ(host.m_anMonitors, std::vector<int>{CSvxHost::kMonitorStatus});
    // Dropping to level 0 and calling OnShowPage evaluates the button again, which then greys it
    // even though the quick-stop option is set.
    host.nLevel = 0;
    page.OnShowPage();
    EXPECT_FALSE(view.Schnellstopp()->isEnabled());
}

TEST(PageShowStatusView, ShowsChangedBitsEnabledAndLit) {
    CTestHost host;
    CPageShowStatus monitor;
    monitor.SetMainDlg(&host);
    PageShowStatusView view(monitor);
    EXPECT_EQ(view.windowTitle(), "Status");
    EXPECT_EQ(monitor.GetView(), &view);
    CStatusPanel* panel = view.Panel();
    EXPECT_EQ(panel->Lamp(LampIndex(EStatusGroup::Status, 6))->Text(), "Referenzfahrt");

    // 0xFFFF sets all sixteen status bits. The monitor starts with everything off, so each bit
    // counts as changed and its lamp turns enabled and lit.
    CIntelHex rec = StatusReply(0x1000, 34, 0, 0xFFFF);
    ASSERT_EQ(monitor.ExchangeRecord(rec), 0x1000u);
    view.ShowFields(); // the refresh the monitor posts itself
    for (int bit = 0; bit < 16; ++bit) {
        CIndicator* lamp = panel->Lamp(LampIndex(EStatusGroup::Status, bit));
        EXPECT_TRUE(lamp->isEnabled() && lamp->State()) << bit;
    }
    // The error lamp for bit 0 is still as the monitor started it: disabled and unlit.
    CIndicator* error = panel->Lamp(LampIndex(EStatusGroup::Stoerung, 0));
    EXPECT_FALSE(error->isEnabled() || error->State());
    EXPECT_EQ(panel->Value(kZwischenkreis)->text(), "565");
}

} // namespace
