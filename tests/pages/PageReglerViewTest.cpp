// The Regler page's window: what it shows in which units, which controls the drive's set and
// the options make appear, enabling by level, and an edit that travels to the virtual drive.
#include "QtTestApp.h"
#include "SimLinePort.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "pages/PageRegler.h"
#include "pages/PageReglerView.h"
#include "pages/ReglerOptionDlg.h"
#include "pages/Umrechnung.h"
#include "sim/SimBus.h"
#include "sim/SimCommands.h"

namespace {

using namespace svx;
using C = EReglerControl;

// Fills all sixteen values of a set in order; the flags argument becomes the sixteenth value, so
// each test picks the flag bits while the other fifteen values stay the same.
SReglerSet Sample(int32_t flags) {
    SReglerSet s;
    const int32_t values[] = {3277, 1920, 8000, 4500,  800,   3000, 2000, 4096,
                              8192, 1000, 9000, 12000, 30000, 5,    3,    flags};
    std::copy(std::begin(values), std::end(values), s.m_anValue.begin());
    return s;
}

struct PageReglerViewTest : ::testing::Test {
    CTestHost host;
    CPageRegler page;
    CUmrechnung units;

    // The page is attached before any view is built. The host gets a conversion recomputed from
    // kMotorumdrehung, so the expected texts are in revolutions and rpm. The option mask enables
    // the position controller, the extended controls and the signal selection that the later tests
    // rely on.
    void SetUp() override {
        host.Attach(page);
        // 1 Motorumdrehung = 1 Umdrehung: positions in revolutions, speeds in rpm.
        SSystemSettings s;
        s[kAntriebEinheit] = kMotorumdrehung;
        units.Recompute(s);
        host.m_context.SetUmrechnung(&units);
        host.nOptions = opt::kLageRegler | opt::kReglerExtended | opt::kSignalSelection;
    }
    // Puts a set into the page through its edited copy and TakeOver(false); a view built after
    // this call reads its fields from that set.
    void Receive(const SReglerSet& s) {
        page.SetEdited(s);
        page.TakeOver(false);
    }
    // isVisibleTo judges visibility relative to the view, so the answer holds even though the view
    // is never shown on screen.
    static bool Shown(PageReglerView& view, QWidget* w) { return w->isVisibleTo(&view); }
};

TEST_F(PageReglerViewTest, ShowsTheSetInTheUserUnits) {
    // Both flags are on, so KL, the ramps and the stop options are all present and one table can
    // check them.
    Receive(Sample(kReglerLage | kReglerErweitert));
    PageReglerView view(page);
    const struct {
        EReglerControl id;
        const char* text;
        const char* unit;
    } fields[] = {
        {C::KP, "15.00", ""},
        {C::KL, "0.200", ""},
        {C::TN, "8000", "µs"},
        {C::MaxDrehzahl, "3000", "1/min"},
        {C::PosFenster, "1.0000", ""},
        {C::SchleppFenster, "2.0000", ""},
        {C::Endzeit, "1000", "ms"},
        {C::RampePositiv, "9000", "1/min*1/s"},
        {C::RampeStopp, "30000", "1/min*1/s"},
    };
    // SCOPED_TRACE tags each failure with the expected text, because the same two expectations run
    // for every row.
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(view.Edit(f.id)->text(), QString::fromUtf8(f.text));
        EXPECT_EQ(view.UnitLabel(f.id)->text(), QString::fromUtf8(f.unit));
    }
    // Option 5: "BremsRampe" holding at standstill.
    EXPECT_EQ(view.StoppOption()->currentText(), "BremsRampe");
    EXPECT_FALSE(view.Stromlos()->isChecked());
    EXPECT_EQ(view.Stoerung()->currentText(), "MaxMoment");

    // Ticking "Stromlos im Stillstand" makes it the option without holding.
    view.Stromlos()->setChecked(true);
    // TakeFields copies the window's controls into the edited set; the ticked box must turn the
    // stored stop option into 1.
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Edited()[kReglerStoppOption], 1);
}

TEST_F(PageReglerViewTest, OptionsDialogShowsAndHidesTheTwoGainAndExtendedControls) {
    // With only kReglerLage, KL shows while the ramps and the fault combo stay hidden until the
    // options dialog turns on the extended set.
    Receive(Sample(kReglerLage));
    PageReglerView view(page);
    EXPECT_TRUE(Shown(view, view.Edit(C::KL)));
    EXPECT_FALSE(Shown(view, view.Edit(C::RampePositiv)));
    EXPECT_FALSE(Shown(view, view.Stoerung()));

    // Each pushed pair answers one options dialog. The checks after CanOptions show that {false,
    // true} hides the second gain KL and shows the extended controls.
    host.m_ui.m_reglerAnswers.push_back({false, true});
    ASSERT_EQ(page.CanOptions(1), 1);
    EXPECT_FALSE(Shown(view, view.Edit(C::KL)));
    EXPECT_TRUE(Shown(view, view.Edit(C::RampePositiv)));
    EXPECT_TRUE(Shown(view, view.StoppOption()));
    EXPECT_TRUE(Shown(view, view.Stromlos()));
    // Text typed before the dialog is kept.
    view.Edit(C::TN)->setText("9000");
    // setModified marks the text as typed by the user; the second CanOptions must carry it into
    // the edited set before it rebuilds the window, so kReglerTn reads 9000 afterwards.
    view.Edit(C::TN)->setModified(true);
    host.m_ui.m_reglerAnswers.push_back({true, true});
    ASSERT_EQ(page.CanOptions(1), 1);
    EXPECT_TRUE(Shown(view, view.Edit(C::KL)));
    EXPECT_EQ(page.Edited()[kReglerTn], 9000);
}

TEST_F(PageReglerViewTest, OptionDialogGreysRampsOnline) {
    bool lage = true, rampen = false;
    // WhenShown runs the handler once the dialog is open, since Ask blocks while the dialog runs;
    // the handler unticks Lageregler and accepts.
    WhenShown<CReglerOptionDlg>([](CReglerOptionDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Option");
        EXPECT_EQ(dlg.LageRegler()->text(), "Lageregler");
        EXPECT_EQ(dlg.Rampen()->text(), "Max. Rampenwerte");
        EXPECT_FALSE(dlg.Rampen()->isEnabled());
        dlg.LageRegler()->setChecked(false);
        dlg.accept();
    });
    // Ask returns true on accept and writes the boxes back: lage becomes false through the
    // handler, and rampen stays false because its box was greyed.
    ASSERT_TRUE(CReglerOptionDlg::Ask(lage, rampen, false, nullptr));
    EXPECT_FALSE(lage);
    EXPECT_FALSE(rampen);
}

TEST_F(PageReglerViewTest, EnablingByLevel) {
    Receive(Sample(kReglerLage | kReglerErweitert));
    PageReglerView view(page);
    // Levels as six flags, level 0 first: "x" enabled, "." greyed.
    const struct {
        EReglerControl id;
        const char* levels;
        const char* shown;
    } rules[] = {
        {C::KP, "x...xx", "xxxxxx"},
        {C::KL, "x...xx", "xxxxxx"},
        {C::Endzeit, "x...xx", "xxxxxx"},
        {C::RampeStopp, "x...xx", "xxxxxx"},
        {C::Stoerung, "x...xx", "xxxxxx"},
        // The signal is chosen while watching a drive: only online.
        {C::Signal, ".xxxxx", ".xxxxx"},
    };
    // The row strings are indexed by level. KP's "x...xx" means enabled at levels 0, 4 and 5 and
    // greyed at levels 1 to 3, while "xxxxxx" keeps it shown at every level. ShowFields must run
    // after each level change to apply the rules again.
    for (int level = 0; level <= 5; ++level) {
        host.nLevel = level;
        view.ShowFields();
        for (const auto& r : rules) {
            SCOPED_TRACE(testing::Message() << "level " << level << " control " << int(r.id));
            QWidget* w = view.Control<QWidget>(r.id);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->isEnabled(), r.levels[level] == 'x');
            EXPECT_EQ(Shown(view, w), r.shown[level] == 'x');
        }
    }
    // Without the drive's signal selection the combo is never there.
    host.nOptions &= ~opt::kSignalSelection;
    view.ShowFields();
    EXPECT_FALSE(Shown(view, view.Signal()));
}

TEST_F(PageReglerViewTest, RefusedInputIsShownAndLeavesTheSet) {
    Receive(Sample(kReglerLage));
    PageReglerView view(page);
    // 150 is above the allowed 100, so UpdateDrive refuses: one message, the bad text selected for
    // retyping, and the edited set left equal to the sample.
    view.Edit(C::KP)->setText("150");
    view.Edit(C::KP)->setModified(true);
    EXPECT_FALSE(page.UpdateDrive(1, -1));
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asMessages[0], "Geben Sie bitte eine Zahl zwischen 0.25 und 100 ein.");
    EXPECT_EQ(view.Edit(C::KP)->selectedText(), "150");
    EXPECT_EQ(page.Edited(), Sample(kReglerLage));
}

// End to end: KP typed in the window, the page left, the block read back from the drive.
TEST(PageReglerViewSim, KpTypedInTheViewReachesTheDrive) {
    // Runs the whole chain: simulated bus, line port, connection at bus address 1, page reading
    // both phases, an edit in the view, and a raw read of the block from the bus.
    CSimBus bus;
    CTestHost host;
    host.m_conn.SetPort(std::make_unique<CSimLinePort>(bus));
    host.m_conn.SetBusAddress(1);
    host.nOptions = SimProfileOptions(ESimProfile::Modern);
    host.nLevel = 4;
    ASSERT_TRUE(host.m_conn.Open(4, ""));
    CPageRegler page;
    host.Attach(page);
    // The two Notify calls read the page's blocks, first phase then second; the view built
    // afterwards shows what the simulated drive sent.
    ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadFirst));
    ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadSecond));
    {
        // The inner scope destroys the view after UpdateDrive, as happens when the page is left.
        PageReglerView view(page);
        EXPECT_EQ(view.Edit(C::KP)->text(), "15.00");
        EXPECT_EQ(view.Signal()->currentText(), "iq");
        view.Edit(C::KP)->setText("16.5");
        view.Edit(C::KP)->setModified(true);
        ASSERT_TRUE(page.UpdateDrive(1, -1)); // leaving the page; the prompt answers "Ja"
    }
    // Reads the controller block straight from the bus without going through the page, so the
    // check sees what the drive itself holds.
    const std::string reply = bus.Exchange(":00001E01E1");
    CIntelHex rec;
    ASSERT_TRUE(rec.Parse(reply.substr(0, reply.find('\r'))));
    ASSERT_EQ(rec.GetCount(), kReglerBlockSizeErweitert);
    // Bytes 2 and 3 hold KP big-endian, scaled by 128: 16.5 * 128 = 2112.
    EXPECT_EQ((rec.Data()[2] << 8) | rec.Data()[3], 2112); // 16.5 * 128
}

} // namespace
