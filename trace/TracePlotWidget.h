// The plot of both trace pages: the curves of a scene on their background, the scale columns
// left of the plot and the zero marks, painted once into a cached layer; the cursor line that
// follows the mouse and the marker lines t1/t2 are inverted over it, so moving the mouse
// repaints two one-pixel columns and never the curves.
#pragma once

#include "trace/TracePlot.h"

#include <QPixmap>
#include <QWidget>

#include <array>

class QProgressBar;

// The progress of a read beside a plot: shown while samples come, hidden with total 0.
void ShowReadProgress(QProgressBar* bar, int done, int total);

class TracePlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit TracePlotWidget(QWidget* parent = nullptr);

    void SetScene(svx::SPlotScene scene);
    const svx::SPlotScene& Scene() const { return m_scene; }
    // The plot rectangle in the widget's coordinates.
    const svx::SPlotRect& PlotRect() const { return m_rc; }
    // Marker 1 (t1) or 2 (t2) on a sample, -1 = none.
    void SetMarker(int which, int sample);
    int CursorX() const { return m_nCursorX; }
    // How often the curve layer was painted (a cursor move must not paint it).
    int CurveRenders() const { return m_nRenders; }
    // The plot with its scales, as the window shows it (without cursor and markers).
    QImage Image();

    QSize sizeHint() const override { return {640, 360}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

signals:
    // The sample under the mouse; -1 when it left the plot.
    void SampleHovered(int sample);
    // A left (which 1) or right (which 2) click on a sample.
    void SampleClicked(int which, int sample);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    void RenderLayer();
    void PaintLayer(QPainter& p);
    void MoveCursor(int x);
    QRect LineRect(int x) const;
    int ColumnWidth() const;

    svx::SPlotScene m_scene;
    svx::SPlotRect m_rc;
    QPixmap m_layer;
    bool m_bDirty = true;
    int m_nCursorX = -1; // the line is at x − 1; -1 = none
    std::array<int, 2> m_anMarker{-1, -1};
    int m_nRenders = 0;
};
