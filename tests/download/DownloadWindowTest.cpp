// "Remote" in the real window against the virtual bus: the click logs out, goes online through
// the module and reads every page again, which rebuilds the window around the page that asked;
// the page is shown again afterwards with "Remote" ticked.
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTabBar>

#include "app/SvxApp.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "download/PageBusDLView.h"
#include "sim/SimBus.h"

namespace {

// Lets the window run until `done` holds, at most a few seconds.
template <class Pred> bool RunUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(DownloadWindow, RemoteGoesOnlineThroughTheModuleAndShowsThePageAgain) {
    CSimOptions options;
    options.m_aModules = {{5, 48012}};
    CSimBus sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    CSvxApp app;
    CQtUiHost ui("Pendravisor");
    {
        CSvxDlg dlg(app, ui);
        app.Setup().OnPortChanged(sim.PtyPath());
        app.Setup().OnLevelClicked(1);
        ASSERT_EQ(app.Dlg().GetAccessLevel(), 1);

        int tab = -1;
        for (int i = 0; i < dlg.Tabs()->count(); ++i)
            if (dlg.Tabs()->tabText(i) == "sV-Bus") tab = i;
        ASSERT_GE(tab, 0);
        dlg.Tabs()->setCurrentIndex(tab);
        auto* view = qobject_cast<PageBusDLView*>(dlg.PageWindow());
        ASSERT_NE(view, nullptr);
        view->Adresse()->setValue(5);
        view->RemoteBox()->click();

        ASSERT_TRUE(RunUntil([&] { return app.Link().GetBusAddress() == 0x85; }));
        ASSERT_TRUE(RunUntil([&] { return qobject_cast<PageBusDLView*>(dlg.PageWindow()); }));
        EXPECT_EQ(app.Dlg().GetAccessLevel(), 1);
        view = qobject_cast<PageBusDLView*>(dlg.PageWindow());
        EXPECT_TRUE(view->RemoteBox()->isChecked());
        EXPECT_FALSE(view->RemoteBox()->isEnabled()); // a bus address is set now
        EXPECT_FALSE(view->Adresse()->isEnabled());

        app.Setup().OnLevelClicked(0);
    }
    sim.Stop();
}

} // namespace
