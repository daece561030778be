// The IO windows offscreen: what the IO box page shows and enables by its flags, the local IO
// page's lists and state lamps, the monitor's lamps and the "Modul" dialog.
#include "QtTestApp.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/ControlsWidget.h"
#include "drivelink/Protocol.h"
#include "io/IoOptionsDlg.h"
#include "io/ModulDefDlg.h"
#include "io/PageIO3Local.h"
#include "io/PageIO3LocalView.h"
#include "io/PageIOBox.h"
#include "io/PageIOBoxView.h"
#include "io/PageShowIO.h"
#include "io/PageShowIOView.h"

using namespace svx;
using C = EIoBoxControl;

namespace {

// Fixture: a test host with the IO and IO-bus hardware flags, the SV1030 option and level 4, with
// the IO box page attached. Tests change these host fields before they build a view or call
// ShowFields, so the widgets reflect the changed values.
struct IoBoxView : ::testing::Test {
    IoBoxView() {
        host.Attach(page);
        host.nHardware = hw::kIo | hw::kIoBus;
        host.nOptions = opt::kSv1030;
        host.nLevel = 4;
    }
    // Shown checks isHidden rather than isVisible because these views are never shown. For a
    // widget whose window is not shown, isVisible is always false, while isHidden reports only the
    // widget's own hidden flag.
    bool Shown(PageIOBoxView& v, C id) { return !v.Get<QWidget>(id)->isHidden(); }
    bool Enabled(PageIOBoxView& v, C id) { return v.Get<QWidget>(id)->isEnabled(); }
    CTestHost host;
    CPageIOBox page;
};

// The fixture's page starts with the second IO as an output, so the drive-output function combo is
// shown and the group is titled "Output". Clicking the input radio stores 1 in the edited record's
// kSecondInput and swaps both the shown combo and the title.
TEST_F(IoBoxView, TheSecondIoShowsWhatItIs) {
    PageIOBoxView view(page);
    EXPECT_TRUE(Shown(view, C::BoxGroup));
    EXPECT_TRUE(Shown(view, C::ShowBox));
    EXPECT_FALSE(Shown(view, C::ShowDrive));
    EXPECT_TRUE(Shown(view, C::DriveOutFunction));
    EXPECT_FALSE(Shown(view, C::SecondInFunction));
    EXPECT_EQ(view.Get<QGroupBox>(C::SecondGroup)->title(), "Output");

    view.Get<QRadioButton>(C::SecondInput)->click();
    EXPECT_EQ(page.Edited()[kSecondInput], 1);
    EXPECT_FALSE(Shown(view, C::DriveOutFunction));
    EXPECT_TRUE(Shown(view, C::SecondInFunction));
    EXPECT_EQ(view.Get<QGroupBox>(C::SecondGroup)->title(), "Input");
    EXPECT_EQ(view.Get<QComboBox>(C::SecondInFunction)->count(), 13);

    // Without the IO box its group goes and the drive's button takes its place.
    host.nHardware = hw::kIo;
    // Only host.nHardware changes here. ShowFields re-reads the host on the same view, so no new
    // view is needed to see the box group replaced by the drive button.
    view.ShowFields();
    EXPECT_FALSE(Shown(view, C::BoxGroup));
    EXPECT_TRUE(Shown(view, C::ShowDrive));
}

// By the cases, level 0 enables the same settings as level 4, and level 2 enables neither the
// settings nor the second IO's kind. Without the SV1030 option the settings stay enabled but the
// kind radio does not. ShowBox is enabled at every nonzero level.
TEST_F(IoBoxView, EnablingByLevelAndSv1030) {
    struct Case {
        int level;
        uint32_t options;
        bool settings, kind;
    };
    for (const Case& c : {Case{4, opt::kSv1030, true, true}, Case{0, opt::kSv1030, true, true},
                          Case{4, 0, true, false}, Case{2, opt::kSv1030, false, false}}) {
        host.nLevel = c.level;
        host.nOptions = c.options;
        // A new view is built per case after its host fields are set, so each case's enabling
        // comes from that case's values only.
        PageIOBoxView view(page);
        EXPECT_EQ(Enabled(view, C::DriveInFunction), c.settings) << c.level;
        EXPECT_EQ(Enabled(view, C::Debounce), c.settings) << c.level;
        EXPECT_EQ(Enabled(view, C::SecondInput), c.kind) << c.level << " " << c.options;
        EXPECT_EQ(Enabled(view, C::ShowBox), c.level != 0) << c.level;
    }
}

// 300 lies above 255, so TakeFields returns false and the host's UI receives exactly one message.
// With 12 and the start-disabled box checked, TakeFields succeeds and the edited record holds 12
// and 1.
TEST_F(IoBoxView, ARefusedDebounceKeepsThePage) {
    PageIOBoxView view(page);
    view.Get<QLineEdit>(C::Debounce)->setText("300");
    EXPECT_FALSE(view.TakeFields());
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asMessages[0], "Geben Sie bitte eine ganze Zahl zwischen 0 und 255 ein.");
    view.Get<QLineEdit>(C::Debounce)->setText("12");
    view.Get<QCheckBox>(C::StartDisabled)->setChecked(true);
    EXPECT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Edited()[kDebounce], 12);
    EXPECT_EQ(page.Edited()[kStartDisabled], 1);
}

// ExchangeRecord returns the page's code when it takes the record. The view is built only after
// that, so its lists, combos and checkboxes show what the record put into the page.
TEST(IoLocalView, TargetsOutputsAndStateLamps) {
    CTestHost host;
    CPageIO3Local page;
    host.Attach(page);
    CIntelHex rec;
    rec.InitCode(CPageIO3Local::kCode);
    const uint8_t block[] = {1, 3, 0x40, 0x81, 0x81, 0x83, 1, 17, 3, 1, 9, 3, 0, 10};
    rec.AddBytes(block, sizeof block);
    ASSERT_EQ(page.ExchangeRecord(rec), CPageIO3Local::kCode);

    PageIO3LocalView view(page);
    ASSERT_EQ(view.Targets(1)->count(), 2); // bit 10 has no name
    EXPECT_EQ(view.Targets(1)->item(0)->text(), "/Referenz");
    EXPECT_EQ(view.Targets(1)->item(1)->text(), "Stop");
    EXPECT_EQ(view.Targets(0)->count(), 0);
    EXPECT_EQ(view.Function(0)->currentText(), "Sollwert erreicht");
    // An index of -1 means the combo for output 1 has no selection.
    EXPECT_EQ(view.Function(1)->currentIndex(), -1);
    EXPECT_TRUE(view.Low(2)->isChecked());
    EXPECT_TRUE(view.InputLamp(0)->parentWidget()->isHidden()); // offline: no states

    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Edited(), page.Active()); // nothing selected stays "Unbenutzt"
    view.Function(1)->setCurrentIndex(view.Function(1)->findText("Warnung"));
    view.Low(1)->setChecked(true);
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Edited().anOutputs[1], 0x80);
}

// The view is built before any reply arrives. ShowFields after ExchangeRecord pushes the monitor's
// decoded state into the lamps, and the expected array holds one state per lamp index up to
// kLamps.
TEST(IoMonitorView, LampsFollowTheReply) {
    CPageShowIO monitor;
    PageShowIOView view(monitor, nullptr);
    CIntelHex rec;
    rec.InitCode(0x11);
    const uint8_t data[] = {0x00, 0x01, 0x24, 0x19, 0x00, 0x00, 0x00, 0x05};
    rec.AddBytes(data, sizeof data);
    ASSERT_EQ(monitor.ExchangeRecord(rec), 0x11u);
    view.ShowFields();
    const bool expected[PageShowIOView::kLamps] = {true,  false, true, false, false, true, false,
                                                   false, true,  true, false, true,  false};
    for (int i = 0; i < PageShowIOView::kLamps; ++i)
        EXPECT_EQ(view.Lamp(i)->State(), expected[i]) << i;
    EXPECT_EQ(view.Bcd()->text(), "19");
}

// setCurrentIndex does not emit activated, which Qt emits only on user choice. The test therefore
// emits it itself to run the dialog's handler, which re-enables the layout fields.
TEST(IoDialogs, ModulTypeAndOptions) {
    CModulDef def;
    def.m_nNummer = 48515; // SV515
    def.m_nAdresse = 7;
    CModulDefDlg dlg(def);
    EXPECT_EQ(dlg.windowTitle(), "Modul");
    EXPECT_EQ(dlg.Type()->currentText(), "SV515");
    EXPECT_EQ(dlg.Field(CModulDefDlg::kEA)->text(), "1");
    EXPECT_FALSE(dlg.Field(CModulDefDlg::kE)->isEnabled()); // a catalogue type fixes its layout
    dlg.Type()->setCurrentIndex(0);
    emit dlg.Type()->activated(0);
    EXPECT_TRUE(dlg.Field(CModulDefDlg::kE)->isEnabled());
    dlg.Field(CModulDefDlg::kE)->setText("3");
    dlg.accept();
    // accept writes the dialog back into def: index 0 gives the name "unbekannt", the typed 3
    // lands in m_nE, and the address set beforehand survives.
    EXPECT_EQ(def.m_strName, "unbekannt");
    EXPECT_EQ(def.m_nE, 3);
    EXPECT_EQ(def.m_nAdresse, 7);

    // With k3IOs as the only active flag, only the three-IO box is enabled. The IO-bus box is
    // greyed but still checked from nIoBus, and Options() reads the checked three-IO box back as
    // b3IOs.
    SIoOptions o;
    o.nActive = SIoOptions::k3IOs;
    o.nIoBus = 1;
    CIoOptionsDlg options(o);
    EXPECT_FALSE(options.Sv1030()->isEnabled());
    EXPECT_TRUE(options.ThreeIOs()->isEnabled());
    EXPECT_FALSE(options.IoBus()->isEnabled());
    EXPECT_TRUE(options.IoBus()->isChecked());
    options.ThreeIOs()->setChecked(true);
    EXPECT_TRUE(options.Options().b3IOs);
}

} // namespace
