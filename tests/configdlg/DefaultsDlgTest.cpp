// The factory-defaults dialog run the way the main window runs it, against a scripted drive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "QtTestApp.h"
#include "config/DefaultsDlg.h"
#include "drivelink/Intelhex.h"
#include "drivelink/ScriptedLink.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"

namespace {

// The main window's status field as far as the dialog reads it: the last error shown.
class CStatusHost : public CRecordingHost {
public:
    // Still records the call in the base class, then keeps the text. A null text leaves an empty
    // string, the same as no error.
    void ShowError(int number, const std::string* text) override {
        CRecordingHost::ShowError(number, text);
        m_strLast = text ? *text : std::string();
    }
    // Messages go to the same field as the string loaded for the id, so LastErrorText returns
    // whichever of the two came last.
    void ShowMessage(unsigned id) override {
        CRecordingHost::ShowMessage(id);
        m_strLast = svx::LoadString(id);
    }
    std::string LastErrorText() const override { return m_strLast; }
    std::string m_strLast;
};

class DefaultsDlg : public ::testing::Test {
protected:
    // The link takes ownership of the port, and the raw pointer is kept so tests can queue replies
    // and inspect what went out. The reply queued here answers the opening question with the codes
    // 0x23, 5 and 6.
    DefaultsDlg() : m_link(&m_host) {
        auto port = std::make_unique<CScriptPort>();
        m_pPort = port.get();
        m_link.SetPort(std::move(port));
        // The drive offers Service, System and Referenz.
        m_pPort->replies.push_back(ReplyLine(0x24, 0, {0x00, 0x23, 0x00, 0x05, 0x00, 0x06}));
    }

    CStatusHost m_host;
    CSvxConnection m_link;
    CScriptPort* m_pPort = nullptr;
};

TEST_F(DefaultsDlg, BoxesFollowTheOfferAndOkSendsTheReset) {
    // This second reply is the drive's answer to the reset.
    m_pPort->replies.push_back(ReplyLine(0x24, 0));
    WhenShown<CDefaultsDlg>([](CDefaultsDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Werkseinstellung wiederherstellen"));
        const char* captions[] = {"Service",
                                  "Feldbus",
                                  "System",
                                  "Regler",
                                  "aktueller Fahrdatensatz",
                                  "alle Fahrdatensätze",
                                  "Tessaronyx",
                                  "Referenz"};
        // Only System (code 5) and Referenz (code 6) are enabled. Service is offered by the drive
        // but stays disabled because the level set below is 4.
        const bool enabled[] = {false, false, true, false, false, false, false, true};
        for (int slot = 0; slot < CDefaults::kSlots; ++slot) {
            EXPECT_EQ(dlg.Box(slot)->text(), QString::fromUtf8(captions[slot]));
            EXPECT_EQ(dlg.Box(slot)->isEnabled(), enabled[slot]) << captions[slot];
            EXPECT_FALSE(dlg.Box(slot)->isChecked()) << captions[slot];
        }
        // Select all ticks exactly the enabled boxes and leaves the disabled ones unticked.
        dlg.SelectAllButton()->click();
        for (int slot = 0; slot < CDefaults::kSlots; ++slot)
            EXPECT_EQ(dlg.Box(slot)->isChecked(), enabled[slot]) << captions[slot];
        dlg.OkButton()->click();
    });
    // The level is set after the callback is registered, because the callback only runs once
    // RunFactoryDefaults has shown the dialog.
    m_host.nLevel = 4;
    EXPECT_TRUE(RunFactoryDefaults(nullptr, m_link));
    // Two lines went out: the question and the reset.
    ASSERT_EQ(m_pPort->sent.size(), 2u);
    CIntelHex reset;
    ASSERT_TRUE(reset.Parse(m_pPort->sent[1]));
    EXPECT_EQ(reset.GetCode(), 0x24);
    std::string data;
    reset.TakeAll(data);
    // The two chosen codes travel as big-endian words in slot order, System's 5 before Referenz's
    // 6.
    EXPECT_EQ(data, std::string("\x00\x05\x00\x06", 4));
}

// A reset the drive refuses or leaves unanswered keeps the dialog open, and it says why.
TEST_F(DefaultsDlg, RefusedOrUnansweredResetKeepsTheDialogOpenAndSaysWhy) {
    const std::string refusal = "Zugriffsebene zu niedrig";
    // The error payload is two bytes followed by the text, and the dialog shows that text as its
    // message.
    std::vector<uint8_t> error = {0x00, 0x03};
    error.insert(error.end(), refusal.begin(), refusal.end());
    struct {
        std::string reply; // empty: the drive stays silent
        QString said;
    } const cases[] = {
        {ReplyLine(0xFFFF, 0, error), QString::fromStdString(refusal)},
        {"", QStringLiteral("Keine Kommunikation mit dem Antrieb möglich!")},
    };
    // The first case uses the question reply queued in the constructor. Later cases find the queue
    // emptied by the earlier run and queue the question reply again.
    for (const auto& c : cases) {
        if (m_pPort->replies.empty())
            m_pPort->replies.push_back(ReplyLine(0x24, 0, {0x00, 0x23, 0x00, 0x05, 0x00, 0x06}));
        m_pPort->replies.push_back(c.reply);
        // Clearing the sent lines makes the count of two per case mean one question plus one reset
        // attempt.
        m_pPort->sent.clear();
        bool stillOpen = false;
        QString shown;
        WhenShown<CDefaultsDlg>([&](CDefaultsDlg& dlg) {
            EXPECT_FALSE(dlg.Message()->isVisible());
            dlg.Box(2)->setChecked(true);
            dlg.OkButton()->click();
            // Read after the click, because a failed reset leaves the dialog shown. reject() then
            // closes it, so RunFactoryDefaults returns false.
            stillOpen = dlg.isVisible();
            shown = dlg.Message()->isVisible() ? dlg.Message()->text() : QString();
            EXPECT_TRUE(dlg.Box(2)->isChecked());
            dlg.reject();
        });
        m_host.nLevel = 4;
        EXPECT_FALSE(RunFactoryDefaults(nullptr, m_link));
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(shown, c.said);
        EXPECT_EQ(m_pPort->sent.size(), 2u);
    }
}

TEST_F(DefaultsDlg, OkWithNothingChosenCancels) {
    // Pressing OK with no box ticked sends no reset: only the question line goes out.
    WhenShown<CDefaultsDlg>([](CDefaultsDlg& dlg) { dlg.OkButton()->click(); });
    m_host.nLevel = 5;
    EXPECT_FALSE(RunFactoryDefaults(nullptr, m_link));
    EXPECT_EQ(m_pPort->sent.size(), 1u);
}

} // namespace
