/*
 * Qt widget tests for PageHardView and the warning and quick-stop dialogs. The fixture gives the
 * page a CANOpen drive (nHardware 0x2), a current factor of 2000, a torque value of 1500 and
 * fieldbus address 12, then calls TakeOver(false). Tests find widgets by EHardControl, type into
 * edits and mark them modified, and drive modal dialogs by queueing keys or clicks with
 * QTimer::singleShot before exec.
 */
#include "support/PageFixture.h"
#include "QtTestApp.h"

#include "pages/PageHard.h"
#include "pages/PageHardView.h"
#include "pages/Schnellstopp.h"
#include "pages/SchnellstoppDlg.h"
#include "pages/WarningDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// The key event is delivered synchronously to the given widget.
void PressEscape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

struct PageHardViewTest : ::testing::Test {
    PageHardViewTest() {
        drive = new CTestDrive;
        host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
        page.SetMainDlg(&host);
        host.nHardware = 0x2; // CANOpen
        page.Hard()[kHardStromfaktor] = 2000;
        page.Hard()[kHardMaxMoment] = 1500;
        page.Feldbus().m_nAdresse = 12;
        page.TakeOver(false);
    }
    CTestHost host;
    CTestDrive* drive;
    CPageHard page;
};

TEST_F(PageHardViewTest, ShowsValuesAndTheControlsOfTheFieldbus) {
    host.nLevel = 0;
    PageHardView view(page);
    // Value 1500 at factor 2000 shows as 3000 mNm. CANOpen gets the Node-ID label, nine baud
    // rates, the Endgeraet check and no Diagnose check.
    EXPECT_EQ(view.Edit(EHardControl::MaxMoment)->text(), "3000"); // mNm
    EXPECT_EQ(view.Edit(EHardControl::Adresse)->text(), "12");
    EXPECT_EQ(view.AdresseLabel()->text(), "Node-ID:");
    EXPECT_EQ(view.Combo(EHardControl::Feldbus)->currentText(), "CANOpen");
    EXPECT_EQ(view.Combo(EHardControl::Baudrate)->count(), 9);
    EXPECT_TRUE(view.Check(EHardControl::Diagnose)->isHidden());
    EXPECT_FALSE(view.Check(EHardControl::Endgeraet)->isHidden());
    EXPECT_TRUE(view.Kennung()->isReadOnly());

    host.nLevel = 4;
    // ShowFields applies the new level: at level 4 the resolver offset and the kind combo are
    // disabled, and the address stays enabled.
    view.ShowFields();
    EXPECT_FALSE(view.Edit(EHardControl::Resolveroffset)->isEnabled());
    EXPECT_TRUE(view.Edit(EHardControl::Adresse)->isEnabled());
    EXPECT_FALSE(view.Combo(EHardControl::Feldbus)->isEnabled());
}

TEST_F(PageHardViewTest, TypedValuesAreCheckedAndTaken) {
    PageHardView view(page);
    view.Edit(EHardControl::Adresse)->setText("128");
    view.Edit(EHardControl::Adresse)->setModified(true);
    // 128 lies outside CANOpen's range of 1 to 127, so TakeFields fails and the host shows the
    // range message. A second try with 127 and 4000 mNm stores address 127 and value 2000.
    EXPECT_FALSE(view.TakeFields());
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asMessages[0], "Geben Sie bitte eine ganze Zahl zwischen 1 und 127 ein.");

    view.Edit(EHardControl::Adresse)->setText("127");
    view.Edit(EHardControl::Adresse)->setModified(true);
    view.Edit(EHardControl::MaxMoment)->setText("4000");
    view.Edit(EHardControl::MaxMoment)->setModified(true);
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 127u);
    EXPECT_EQ(page.GetHard(kHardMaxMoment), 2000u);

    // Shown values are not read back: a rounded torque does not replace the exact one.
    page.Hard()[kHardMaxMoment] = 1501; // 3002 mNm
    view.ShowFields();
    // After ShowFields no edit is marked modified, so TakeFields keeps the exact value 1501 and
    // does not store the rounded text.
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.GetHard(kHardMaxMoment), 1501u);
}

TEST_F(PageHardViewTest, ChoosingAnotherFieldbusShowsItsControls) {
    PageHardView view(page);
    // The combo index is the kind minus 1. Emitting activated, as a click does, sets nHardware 0x1
    // and rebuilds the labels and lists for Profibus.
    view.Combo(EHardControl::Feldbus)->setCurrentIndex(kFeldbusProfibus - 1);
    emit view.Combo(EHardControl::Feldbus)->activated(kFeldbusProfibus - 1);
    EXPECT_EQ(host.nHardware, 0x1u);
    EXPECT_EQ(view.AdresseLabel()->text(), "Busadresse:");
    EXPECT_EQ(view.Combo(EHardControl::Baudrate)->count(), 6);
    EXPECT_FALSE(view.Check(EHardControl::Diagnose)->isHidden());
}

TEST_F(PageHardViewTest, WarningEscapeIsNein) {
    WarningDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Warnung");
    EXPECT_EQ(dlg.Ja()->text(), "Ja");
    // The zero-delay timer fires once exec has started its event loop. Escape rejects the dialog,
    // and clicking Ja accepts it.
    QTimer::singleShot(0, &dlg, [&dlg] { PressEscape(&dlg); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.Ja()->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

TEST_F(PageHardViewTest, QuickStopEscapeSendsTheCodeAndStays) {
    CSchnellstopp stop;
    stop.SetMainDlg(&host);
    SchnellstoppDlg dlg(stop);
    dlg.show();
    dlg.Aus()->click();
    PressEscape(&dlg);
    dlg.close();
    // Neither Escape nor close hides the dialog. After the Aus record, each of them sends the
    // cancel record, and the Schnellstopp button remains the default.
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(drive->m_asRequests.size(), 3u);
    EXPECT_EQ(drive->m_asRequests[0], ":0100250002D8");
    EXPECT_EQ(drive->m_asRequests[1], ":00002500DB");
    EXPECT_EQ(drive->m_asRequests[2], ":00002500DB");
    EXPECT_TRUE(dlg.Schnellstopp()->isDefault());
}

} // namespace
