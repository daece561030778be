// The motion records page's window: the target between time and position, the sliders bound
// to speed and torque, ramps brought back into their limits, and the record number.
#include "QtTestApp.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/ControlsWidget.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageFahrdatenView.h"
#include "pages/PageSystem.h"

namespace {

using C = EFahrdatenControl;

// 1 Motorumdrehung = 10 mm, shown in mm: 4096 increments are 10 mm, 1 rpm is 10 mm/min.
struct PageFahrdatenViewTest : ::testing::Test {
    PageFahrdatenViewTest() {
        host.Attach(system);
        host.Attach(page);
        host.m_context.SetPage(ESvxPage::System, &system);
        SSystemSettings s;
        s[kEinheit] = kMillimeter;
        s[kAntriebEinheit] = kMotorumdrehung;
        s[kAnwenderMenge] = 10;
        s[kAnwenderEinheit] = 4;
        system.SetEdited(s);
        SFahrdatensatz r;
        r[kFdReglerart] = kArtGeschwindigkeit;
        r[kFdSollwert] = 2500;
        r[kFdDrehzahl] = 1000;
        r[kFdMoment] = 500;
        r[kFdBeschleunigung] = r[kFdVerzoegerung] = 1000;
        page.SetRecord(0, r);
        page.OnInitPage(0);
        host.nLevel = 3;
    }
    CTestHost host;
    CPageSystem system;
    CPageFahrdaten page;
};

TEST_F(PageFahrdatenViewTest, TargetIsATimeOrAPositionByTheMode) {
    PageFahrdatenView view(page);
    EXPECT_EQ(view.PositionLabel()->text(), "Zeit/ms");
    EXPECT_EQ(view.Position()->text(), "2500");
    EXPECT_EQ(view.Mode(kArtGeschwindigkeit)->text(), "Geschwindigkeit"); // metric: not "Drehzahl"

    view.Mode(kArtAbsolutePosition)->click();
    EXPECT_EQ(view.PositionLabel()->text(), "Positionmm");
    EXPECT_EQ(view.Position()->text(), "6.104");
    EXPECT_TRUE(view.Control<QPushButton>(C::Istposition)->isEnabled());
    view.Position()->setText("10");
    view.Position()->setModified(true);
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Buffer()[kFdSollwert], 4096);

    view.Mode(kArtRelativePosition)->click();
    EXPECT_FALSE(view.Control<QPushButton>(C::Istposition)->isEnabled());
    EXPECT_EQ(view.PositionLabel()->text(), "Positionmm");
}

TEST_F(PageFahrdatenViewTest, SlidersTypedValuesAndRampLimits) {
    PageFahrdatenView view(page);
    EXPECT_EQ(view.Edit(C::Drehzahl)->text(), "10000");
    EXPECT_EQ(view.DrehzahlSlider()->maximum(), 6000);
    view.DrehzahlSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(page.Buffer()[kFdDrehzahl], 1500);
    EXPECT_EQ(view.Edit(C::Drehzahl)->text(), "15000");

    // A value typed moves the slider; it is taken with the fields.
    view.Edit(C::Drehzahl)->setText("20000");
    emit view.Edit(C::Drehzahl)->textEdited("20000");
    EXPECT_EQ(view.DrehzahlSlider()->value(), 2000);
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Buffer()[kFdDrehzahl], 2000);

    // A ramp beyond its maximum (250000 rpm/s) is written back as the maximum.
    QLineEdit* ramp = view.Edit(C::Beschleunigung);
    ramp->setText("99999999");
    ramp->setModified(true);
    emit ramp->editingFinished();
    EXPECT_EQ(ramp->text(), "2.5e+06");
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Buffer()[kFdBeschleunigung], 250000);

    // Out of range elsewhere: the framework's message, nothing taken.
    view.Edit(C::Wartezeit)->setText("1000001");
    EXPECT_FALSE(view.TakeFields());
    EXPECT_EQ(host.m_ui.m_asMessages.back(),
              "Geben Sie bitte eine ganze Zahl zwischen 0 und 1000000 ein.");
}

TEST_F(PageFahrdatenViewTest, RecordNumberTypedAndSpun) {
    PageFahrdatenView view(page);
    // Typed key by key: every change selects.
    for (const char* typed : {"1", "15", "150"}) {
        view.Nummer()->setText(typed);
        emit view.Nummer()->textEdited(typed);
    }
    EXPECT_EQ(page.Current(), 99);
    EXPECT_EQ(view.Nummer()->text(), "99");
    view.Down()->click();
    EXPECT_EQ(view.Nummer()->text(), "98");
    EXPECT_EQ(host.nStartRecord, 98);
}

} // namespace
