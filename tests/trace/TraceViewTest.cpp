// The trace windows: the cursor follows the mouse without repainting the curves, clicks set
// the markers and bring up "Aufzeichnungsdaten", files through the buttons, the trigger dialog's
// "+", enabling, and the DSP window.
#include "QtTestApp.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "trace/PageDSPTrace.h"
#include "trace/PageDSPTraceView.h"
#include "trace/PageTrace.h"
#include "trace/PageTraceView.h"
#include "trace/TracePlotWidget.h"
#include "trace/TracevaluesDlg.h"
#include "trace/TriggerDlg.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace svx;
using C = ETraceControl;

// Builds a mouse event at a point local to the widget and delivers it at once through sendEvent. A
// move carries no held buttons, while a press carries the given button as both the cause and the
// held button.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Each test gets a level-1 host with the trace page attached, plus its own temporary directory,
// which TearDown deletes with everything in it.
struct TraceViewTest : ::testing::Test {
    CTestHost host;
    CPageTrace page;
    std::string dir;

    void SetUp() override {
        host.nLevel = 1;
        host.Attach(page);
        // mkdtemp rewrites the six X's in place, so the template must be a writable array and not
        // a string literal.
        char d[] = "/tmp/svxtraceviewXXXXXX";
        ASSERT_NE(::mkdtemp(d), nullptr);
        dir = d;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TraceViewTest, CursorAndMarkersLeaveTheCurvesAlone) {
    ASSERT_TRUE(page.LoadFile(std::string(SVX_TRACE_DATA) + "/with-kl.mtr"));
    QWidget top;
    auto* view = new PageTraceView(page, &top);
    top.resize(900, 600);
    view->resize(900, 600);
    top.show();
    TracePlotWidget* plot = view->Plot();
    // The grab forces a paint, so the count read next is the baseline that every later check
    // compares against.
    plot->grab();
    const int renders = plot->CurveRenders();
    const SPlotRect r = plot->PlotRect();
    ASSERT_FALSE(r.Empty());
    const int y = (r.top + r.bottom) / 2;

    // The pointer goes one pixel right of where PlotX places samples 10, 11 and 200 of 256. Only
    // the cursor line may move, so the curve count must stay the same.
    for (int k : {10, 11, 200}) {
        Mouse(plot, QEvent::MouseMove, {PlotX(r, k, 256) + 1, y});
        plot->grab();
    }
    EXPECT_EQ(plot->CurveRenders(), renders);
    EXPECT_EQ(plot->CursorX(), PlotX(r, 200, 256) + 1);
    // Sample 200 under the cursor gives 200 × 800 × 2 = 320000 in the time field.
    EXPECT_EQ(view->Field(C::ReadTime)->text(), QString::number(200 * 800 * 2));
    Mouse(plot, QEvent::MouseMove, {r.left - 3, y}); // leaving the plot removes the line
    EXPECT_EQ(plot->CursorX(), -1);

    // A left click sets marker 1 and a right click sets marker 2. The second click also brings up
    // the values dialog.
    Mouse(plot, QEvent::MouseButtonPress, {PlotX(r, 10, 256) + 1, y}, Qt::LeftButton);
    Mouse(plot, QEvent::MouseButtonPress, {PlotX(r, 30, 256) + 1, y}, Qt::RightButton);
    EXPECT_EQ(page.Marker(1), 10);
    EXPECT_EQ(page.Marker(2), 30);
    auto* values = top.findChild<TracevaluesDlg*>();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->isVisible());
    EXPECT_EQ(values->windowTitle(), "Aufzeichnungsdaten");
    // Column 3 spans the markers: 30 − 10 = 20 samples, times 1600, gives 32000.
    EXPECT_EQ(values->List()->topLevelItem(0)->text(3), QString::number(20 * 1600));
    EXPECT_EQ(values->List()->headerItem()->text(3), "t1..t2");
    plot->grab();
    EXPECT_EQ(plot->CurveRenders(), renders);

    // A check box redraws the curves.
    view->Check(C::ShowSpeed)->setChecked(false);
    // Unchecking a curve must cost exactly one new curve render.
    plot->grab();
    EXPECT_EQ(plot->CurveRenders(), renders + 1);
}

// With no trace loaded, saving and reading are off, while loading and the trigger dialog stay
// available.
TEST_F(TraceViewTest, FilesThroughTheButtonsAndEnabling) {
    PageTraceView view(page);
    EXPECT_FALSE(view.Button(C::Speichern)->isEnabled());
    EXPECT_FALSE(view.Button(C::Lesen)->isEnabled());
    EXPECT_TRUE(view.Button(C::Laden)->isEnabled());
    EXPECT_TRUE(view.Button(C::Trigger)->isEnabled());

    std::vector<std::pair<PageTraceView::EFile, QString>> asked;
    QString answer = QString::fromStdString(std::string(SVX_TRACE_DATA) + "/without-kl.mtr");
    // The chooser lambda records each kind and filter it is asked for and returns `answer`, so no
    // file dialog opens. It captures `answer` by reference, so changing `answer` before each call
    // picks the next file.
    view.SetFileChooser([&](PageTraceView::EFile kind, const QString& filter) {
        asked.emplace_back(kind, filter);
        return answer;
    });
    view.OnLaden();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, "Tracedatei (*.mtr)");
    EXPECT_TRUE(page.Trace().m_bValid);
    EXPECT_TRUE(view.Button(C::Speichern)->isEnabled());
    EXPECT_TRUE(view.Field(C::KL)->isHidden()); // the file had no Kl

    answer = QString::fromStdString(dir + "/b.mtr");
    view.OnSpeichern();
    EXPECT_TRUE(std::filesystem::exists(dir + "/b.mtr"));
    answer = QString::fromStdString(dir + "/b.png");
    // The same export call runs with a .png name and then a .csv name. The checks expect a
    // readable image the first time and more than 256 × 10 = 2560 bytes of text the second.
    view.OnExportieren();
    QImage png(answer);
    EXPECT_FALSE(png.isNull());
    answer = QString::fromStdString(dir + "/b.csv");
    view.OnExportieren();
    EXPECT_GT(std::filesystem::file_size(dir + "/b.csv"), 256u * 10);
}

// With a sample period of 100, the duration starts at 25 with a maximum of 6528. "+" raises it to
// 51, and the delay's lower bound follows to −51. accept writes state, edge and duration back into
// `t`.
TEST(TriggerDlgTest, PlusStepsByBlocksAndOkTakesTheValues) {
    CTrigger1 t;
    t.SetSamplePeriod(100);
    t.Clamp();
    CTrigger1Dlg dlg(t);
    EXPECT_EQ(dlg.Duration()->value(), 25);
    EXPECT_EQ(dlg.Duration()->maximum(), 6528);
    dlg.Plus()->click();
    EXPECT_EQ(dlg.Duration()->value(), 51);
    EXPECT_EQ(dlg.Delay()->minimum(), -51);
    dlg.State()->setCurrentIndex(2);
    dlg.Falling()->setChecked(true);
    dlg.accept();
    EXPECT_EQ(t.m_nDuration_ms, 51);
    EXPECT_EQ(t.m_nState, 2);
    EXPECT_TRUE(t.m_bFalling);

    CTrigger simple;
    CTriggerDlg first(simple);
    first.show();
    EXPECT_TRUE(first.Record()->isVisible());
    first.State()->setCurrentIndex(1);
    EXPECT_FALSE(first.Record()->isVisible()); // the record only without a status
    EXPECT_EQ(first.State()->itemText(2), QString::fromUtf8("Störung"));
}

// At level 4 with the DSP option, a lower-case address typed into channel 1 is parsed as 0x1A2F
// and written back as "1A2F".
TEST(DspViewTest, AddressShownAgainInUpperCase) {
    CTestHost host;
    host.nLevel = 4;
    host.nOptions = opt::kDsp;
    CPageDSPTrace page;
    host.Attach(page);
    PageDSPTraceView view(page);
    QLineEdit* address = view.Edit(kDspChannelIds[0].address);
    address->setText("1a2f");
    // Emitting editingFinished directly runs the channel slot, just as leaving the field would.
    emit address->editingFinished();
    EXPECT_EQ(page.Channel(0).nAddress, 0x1A2F);
    EXPECT_EQ(address->text(), "1A2F");
    EXPECT_EQ(view.Plot()->Scene().background, colour::kWhite);
    EXPECT_TRUE(view.Button(int(EDspControl::Trigger))->isEnabled());
}

} // namespace
