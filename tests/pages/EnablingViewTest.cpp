// Which controls each page window enables, at every access level: the rules written out per
// level here, checked against the widgets the user actually gets.
#include "QtTestApp.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "drivelink/PageMain.h"
#include "drivelink/PageMainView.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageFahrdatenView.h"
#include "pages/PageHard.h"
#include "pages/PageHardView.h"
#include "pages/PageReferenz.h"
#include "pages/PageReferenzView.h"
#include "pages/PageSystem.h"
#include "pages/PageSystemView.h"

namespace {

// Levels as a string of six flags, level 0 first: "x" enabled, "." greyed.
bool At(const char* levels, int level) {
    // At reads one character per level, so level must be 0 to 5 for a six-flag string. For
    // example, At("..xxxx", 2) is true and At("..xxxx", 1) is false.
    return levels[level] == 'x';
}

// One view is reused across all levels; ShowFields after each change of host.nLevel re-applies the
// enabling. Changing the password is allowed from level 2 up, and the port list only at level 0.
TEST(EnablingByLevel, SetupPage) {
    CTestHost host;
    CPageMain page;
    page.SetMainDlg(&host);
    CPageMainView view(page);
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        host.nLevel = level;
        view.ShowFields();
        EXPECT_EQ(view.ChangePasswordButton()->isEnabled(), At("..xxxx", level));
        EXPECT_EQ(view.PortList()->isEnabled(), At("x.....", level));
    }
}

TEST(EnablingByLevel, ServicePage) {
    CTestHost host;
    host.nHardware = 0x1; // Profibus-DP: every fieldbus control is shown
    CPageHard page;
    page.SetMainDlg(&host);
    PageHardView view(page);
    const struct {
        EHardControl control;
        const char* levels;
    } rules[] = {
        // The hardware block goes out at the service level only.
        {EHardControl::MaxMoment, "x....x"},
        {EHardControl::Resolveroffset, "x....x"},
        {EHardControl::Stromfaktor, "x....x"},
        {EHardControl::Bremse, "x....x"},
        {EHardControl::Richtungsumkehr, "x....x"},
        // The fieldbus settings go out above level 3; the kind comes from the drive online.
        {EHardControl::Adresse, "x...xx"},
        {EHardControl::Baudrate, "x...xx"},
        {EHardControl::Diagnose, "x...xx"},
        {EHardControl::Betriebsart, "x...xx"},
        {EHardControl::FuehrungSperren, "x...xx"},
        {EHardControl::Endgeraet, "x...xx"},
        {EHardControl::Feldbus, "x....."},
        {EHardControl::Justieren, ".....x"},
        {EHardControl::Anzeige, ".xxxxx"},
    };
    for (int level = 0; level <= 5; ++level) {
        host.nLevel = level;
        view.ShowFields();
        for (const auto& r : rules) {
            // The trace carries both the level and the control's enum number, because one failed
            // expectation would otherwise not say which rule broke.
            SCOPED_TRACE(testing::Message() << "level " << level << " control " << int(r.control));
            QWidget* w = view.Control<QWidget>(r.control);
            // ASSERT_NE stops the test if the view has no widget for a rule's control, before the
            // null pointer would be dereferenced.
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->isEnabled(), At(r.levels, level));
        }
    }
}

// All fourteen widgets share the single rule "x...xx". The failure message names only the widget's
// class, and several widgets share one class.
TEST(EnablingByLevel, SystemPage) {
    CTestHost host;
    CPageSystem page;
    page.SetMainDlg(&host);
    PageSystemView view(page);
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        host.nLevel = level;
        view.ShowFields();
        // Every setting is editable offline and at levels 4 and 5.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 view.Ohne(), view.Mit(), view.Modulo(), view.Rechts(), view.Links(),
                 view.Einheit(), view.Zeit(), view.EndschalterLinks(), view.EndschalterRechts(),
                 view.ReferenzOffset(), view.AnwenderMenge(), view.AnwenderEinheit(),
                 view.AntriebMenge(), view.AntriebEinheit()})
            EXPECT_EQ(w->isEnabled(), At("x...xx", level)) << w->metaObject()->className();
    }
}

// This page is attached with host.Attach rather than SetMainDlg. The regulation mode is set to
// absolute position before the loop, and the Istposition rule depends on that mode.
TEST(EnablingByLevel, MotionRecordsPage) {
    CTestHost host;
    CPageFahrdaten page;
    host.Attach(page);
    PageFahrdatenView view(page);
    using C = EFahrdatenControl;
    const struct {
        C control;
        const char* levels;
    } rules[] = {
        {C::Start, "..xxxx"},          {C::Stop, "..xxxx"},    {C::Einzelschritt, "..xxxx"},
        {C::Position, "x..xxx"},       {C::Absolut, "x..xxx"}, {C::Negativ, "x..xxx"},
        {C::DrehzahlSlider, "x..xxx"}, {C::VRampe, "x..xxx"},  {C::Folgesatz, "x..xxx"},
        {C::Istposition, "...xxx"}, // absolute position shown below
    };
    page.Buffer()[kFdReglerart] = kArtAbsolutePosition;
    for (int level = 0; level <= 5; ++level) {
        host.nLevel = level;
        view.ShowFields();
        for (const auto& r : rules) {
            SCOPED_TRACE(testing::Message() << "level " << level << " control " << int(r.control));
            EXPECT_EQ(view.Control<QWidget>(r.control)->isEnabled(), At(r.levels, level));
        }
    }
    // What the drive and the axis lack is not shown at all; what they have, where editable.
    host.nLevel = 4;
    // isVisible is true only when the widget and all its ancestors are shown. Without show(),
    // every control would read invisible and the checks below would prove nothing.
    view.show();
    view.ShowFields();
    for (C c : {C::Modulo, C::Tippen, C::DrehzahlQuelle, C::MomentQuelle})
        EXPECT_FALSE(view.Control<QWidget>(c)->isVisible()) << int(c);
    // With only these two options set, Tippen and both source selectors appear while Modulo stays
    // hidden. Dropping to level 2 then hides Tippen again although kTippen is still set.
    host.nOptions = svx::opt::kTippen | svx::opt::kAnalogInput;
    view.ShowFields();
    for (C c : {C::Tippen, C::DrehzahlQuelle, C::MomentQuelle})
        EXPECT_TRUE(view.Control<QWidget>(c)->isVisible()) << int(c);
    EXPECT_FALSE(view.Control<QWidget>(C::Modulo)->isVisible());
    host.nLevel = 2;
    view.ShowFields();
    EXPECT_FALSE(view.Control<QWidget>(C::Tippen)->isVisible());
}

// The rules hold ints because Control is called with an int here. Two rules therefore address the
// controls six after C::Art and three after C::StartPosition, and which widgets those are depends
// on the enum's order.
TEST(EnablingByLevel, HomingPage) {
    CTestHost host;
    CPageReferenz page;
    page.SetMainDlg(&host);
    PageReferenzView view(page);
    using C = EReferenzControl;
    const struct {
        int control;
        const char* levels;
    } rules[] = {
        {int(C::Start), "..xxxx"},
        {int(C::Marke), "....xx"},
        {int(C::Position), "....xx"},
        {int(C::Berechnen), "....xx"},
        {int(C::Referenzposition), "....xx"},
        {int(C::Drehzahl), "x...xx"},
        {int(C::MomentSlider), "x...xx"},
        {int(C::Resolverlage), "x...xx"},
        {int(C::Art) + 6, "x...xx"},
        {int(C::StartPosition) + 3, "x...xx"},
    };
    // By the rules, Start is enabled from level 2; Marke, Position, Berechnen and Referenzposition
    // only at levels 4 and 5; the rest at levels 0, 4 and 5.
    for (int level = 0; level <= 5; ++level) {
        host.nLevel = level;
        view.ShowFields();
        for (const auto& r : rules) {
            SCOPED_TRACE(testing::Message() << "level " << level << " control " << r.control);
            EXPECT_EQ(view.Control<QWidget>(r.control)->isEnabled(), At(r.levels, level));
        }
    }
}

} // namespace
