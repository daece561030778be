// What the logic of both trace pages asks of its window beyond showing and taking its fields.
#pragma once

#include "drivelink/PageSvx.h"

class CTraceWindow : public CPageView {
public:
    // Samples read so far of `total`; total 0 ends the progress display.
    virtual void ShowProgress(int done, int total) = 0;
    // The plot has something new to show (a read, a load, a zoom, a check box).
    virtual void Redraw() = 0;
};
