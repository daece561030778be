// The save prompt: what each button returns, and the caption.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtTestApp.h"
#include "config/SaveDlg.h"
#include "drivelink/UiHost.h"

namespace {

// Each case looks for the button with its caption and clicks it. The empty caption finds no
// button, so the loop falls through to the Escape key.
TEST(SaveDlg, ButtonsEndTheDialogWithTheirResults) {
    struct {
        const char* button; // empty: the Escape key
        int result;
    } cases[] = {
        {"Ja", CUiHost::kSaveYes},
        {"Nein", CUiHost::kSaveNo},
        {"Abbrechen", CUiHost::kSaveCancel},
        {"", CUiHost::kSaveCancel},
    };
    for (auto c : cases) {
        QString shown;
        WhenShown<CSaveDlg>([&](CSaveDlg& dlg) {
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(c.button)) {
                    shown = b->text();
                    b->click();
                    return;
                }
            shown = QStringLiteral("Escape");
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(RunSavePrompt(nullptr, {}), c.result) << c.button;
        // A non-empty value proves the callback ran and did something before the prompt returned.
        EXPECT_FALSE(shown.isEmpty()) << c.button;
    }
}

TEST(SaveDlg, EnterSaves) {
    // Return triggers the dialog's default button, which ends the prompt with kSaveYes.
    WhenShown<CSaveDlg>([](CSaveDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Return); });
    EXPECT_EQ(RunSavePrompt(nullptr, {}), CUiHost::kSaveYes);
}

TEST(SaveDlg, CaptionReplacesTheTitleOnlyWhenGiven) {
    // Without a caption the default title stays; with one it replaces the title entirely.
    EXPECT_EQ(CSaveDlg(nullptr).windowTitle(), QStringLiteral("Änderungen speichern"));
    EXPECT_EQ(CSaveDlg(nullptr, "Konfiguration speichern").windowTitle(),
              QStringLiteral("Konfiguration speichern"));
}

} // namespace
