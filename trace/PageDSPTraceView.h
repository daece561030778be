// The window of the DSP trace page (template 251): the white plot in its frame, the four
// channels with address, range, "visible" and "signed" boxes and the value under the mouse,
// the signal processor's controller values, "Trigger" and "Lesen".
#pragma once

#include "drivelink/PageSvxView.h"
#include "trace/TraceWindow.h"

class CPageDSPTrace;
class QLineEdit;
class QCheckBox;
class QProgressBar;
class QPushButton;
class TracePlotWidget;

class PageDSPTraceView : public CPageSvxView, public CTraceWindow {
    Q_OBJECT
public:
    explicit PageDSPTraceView(CPageDSPTrace& page, QWidget* parent = nullptr);

    void ShowFields() override;
    bool TakeFields() override;
    void ShowProgress(int done, int total) override;
    void Redraw() override;

    TracePlotWidget* Plot() const { return m_pPlot; }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    QCheckBox* Check(int id) const { return Control<QCheckBox>(id); }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }

private:
    // A channel's fields into the page; false after a refusal.
    bool TakeChannel(int c, bool& changed);
    void ChannelEdited(int c);
    void OnHover(int sample);

    CPageDSPTrace& m_dsp;
    TracePlotWidget* m_pPlot;
    QProgressBar* m_pProgress;
    bool m_bShowing = false;
};
