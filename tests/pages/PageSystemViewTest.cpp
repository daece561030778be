/*
 * Tests the view of the system settings page against a page holding a spindle setup, where 4096
 * increments are 10 mm. Before each test the fixture gives the page a test host, sets its edited
 * settings and takes them over, and then the test builds a PageSystemView on that page. The tests
 * check four things: the fields show the settings in user units, TakeFields reads back only the
 * position fields the user changed, a refused entry gives one message and keeps its text selected,
 * and which fields are enabled follows the host level and the Modulo box.
 */
#include "support/PageFixture.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "pages/PageSystem.h"
#include "pages/PageSystemView.h"

namespace {

// 1 Motorumdrehung = 10 mm, shown in mm: 4096 increments are 10 mm.
SSystemSettings Spindle() {
    SSystemSettings s;
    s[kEinheit] = kMillimeter;
    s[kAntriebEinheit] = kMotorumdrehung;
    s[kAnwenderMenge] = 10;
    s[kAnwenderEinheit] = 4;
    s[kEndschalterLinks] = -4096;
    s[kEndschalterRechts] = 40960;
    s[kReferenzOffset] = 1;
    s[kRichtung] = 1;
    return s;
}

// The page needs its host before settings are set, because messages and the level come from the
// host; the refusal test expects Edited to still equal Active after a failed TakeFields.
struct PageSystemViewTest : ::testing::Test {
    CTestHost host;
    CPageSystem page;

    void SetUp() override {
        page.SetMainDlg(&host);
        page.SetEdited(Spindle());
        page.TakeOver(false);
    }
};

TEST_F(PageSystemViewTest, ShowsTheSettingsInTheUserUnits) {
    // With 4096 increments per 10 mm, the limits -4096 and 40960 give -10.000 and 100.000, and the
    // offset of 1 increment gives 10/4096 = 0.00244, shown as 0.002.
    PageSystemView view(page);
    EXPECT_EQ(view.EndschalterLinks()->text(), "-10.000");
    EXPECT_EQ(view.EndschalterRechts()->text(), "100.000");
    EXPECT_EQ(view.ReferenzOffset()->text(), "0.002");
    EXPECT_TRUE(view.Mit()->isChecked());
    EXPECT_TRUE(view.Rechts()->isChecked());
    EXPECT_EQ(view.Einheit()->currentText(), "mm");
    EXPECT_EQ(view.AnwenderMenge()->text(), "10");
    EXPECT_EQ(view.AnwenderEinheit()->currentText(), "mm");
    EXPECT_EQ(view.AntriebMenge()->text(), "1");
    EXPECT_EQ(view.AntriebEinheit()->currentText(), "Motorumdrehung");
    EXPECT_EQ(page.GetView(), &view);
}

TEST_F(PageSystemViewTest, OnlyPositionsTypedByTheUserAreReadBack) {
    PageSystemView view(page);
    // The text alone is not enough: without setModified the field counts as untouched, and the
    // shown value must not replace the exact increments. For example -2.5 mm is -2.5 * 4096 / 10 =
    // -1024.
    view.EndschalterLinks()->setText("-2.5");
    view.EndschalterLinks()->setModified(true);
    ASSERT_TRUE(view.TakeFields());
    EXPECT_EQ(page.Edited()[kEndschalterLinks], -1024);
    // Shown as 0.002 mm, the exact single increment stays.
    EXPECT_EQ(page.Edited()[kReferenzOffset], 1);
}

TEST_F(PageSystemViewTest, RefusalIsShownAndTheFieldKeepsTheFocus) {
    PageSystemView view(page);
    // The quantity is checked even though it is not marked modified; the message and the selection
    // show that the field is refused.
    view.AntriebMenge()->setText("0");
    EXPECT_FALSE(view.TakeFields());
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asMessages[0],
              "Geben Sie bitte eine ganze Zahl zwischen 1 und 65000 ein.");
    EXPECT_EQ(view.AntriebMenge()->selectedText(), "0"); // ready to be typed over
    EXPECT_EQ(page.Edited(), page.Active());
}

TEST_F(PageSystemViewTest, LeavingWithARefusedQuantityWarnsOnce) {
    PageSystemView view(page);
    view.AnwenderMenge()->setText("70000");
    view.AnwenderMenge()->setModified(true);
    // The message takes the focus from the edit, which then finishes its editing.
    host.m_ui.m_fnWhileShown = [&view, lost = false]() mutable {
        if (!lost) emit view.AnwenderMenge()->editingFinished();
        lost = true;
    };
    EXPECT_FALSE(view.TakeFields());
    EXPECT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(view.AnwenderMenge()->selectedText(), "70000");
}

TEST_F(PageSystemViewTest, UserUnitUmdrehungShowsIncrement) {
    PageSystemView view(page);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would; user
    // unit 0 forces the display unit to Increment, and the limit then shows raw increments.
    view.AnwenderEinheit()->setCurrentIndex(0);
    emit view.AnwenderEinheit()->activated(0);
    EXPECT_EQ(view.Einheit()->currentText(), "Increment");
    EXPECT_EQ(view.EndschalterLinks()->text(), "-4096");
}

TEST_F(PageSystemViewTest, EnablingByLevelAndModulo) {
    PageSystemView view(page);
    host.nLevel = 3;
    view.ShowFields();
    EXPECT_FALSE(view.Ohne()->isEnabled());
    EXPECT_FALSE(view.EndschalterLinks()->isEnabled());
    EXPECT_FALSE(view.AnwenderEinheit()->isEnabled());

    // ShowFields is called again because enabling is worked out there and not when the host level
    // changes; checking Modulo on its own then updates the fields.
    host.nLevel = 4;
    view.ShowFields();
    EXPECT_TRUE(view.Mit()->isEnabled());
    view.Modulo()->setChecked(true);
    EXPECT_TRUE(view.Ohne()->isEnabled());
    EXPECT_TRUE(view.AnwenderMenge()->isEnabled());
    EXPECT_FALSE(view.Mit()->isEnabled());
    EXPECT_FALSE(view.AnwenderEinheit()->isEnabled());
    EXPECT_FALSE(view.AntriebEinheit()->isEnabled());
}

} // namespace
