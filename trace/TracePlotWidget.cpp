/*
 * Paints an SPlotScene into a cached pixmap and, on each paint, draws the cursor and markers over
 * it by inverting pixels. SetScene and resizes recompute the plot rectangle through Layout and
 * mark the cache dirty. The cache is re-rendered only at the next paint or Image call. Mouse
 * moves, clicks and leaving map x to a sample through PlotSampleAt and emit SampleHovered or
 * SampleClicked; -1 means none.
 */
#include "trace/TracePlotWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QProgressBar>

#include <algorithm>

using namespace svx;

namespace {

// Unpacks 0xRRGGBB into its red, green and blue bytes.
QColor Colour(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

constexpr int kMargin = 4;
constexpr int kLineGap = 4; // the scale line, right of a "min" label
constexpr int kPlotGap = 5; // the plot, right of the last "min" label

} // namespace

void ShowReadProgress(QProgressBar* bar, int done, int total) {
    // The bar is hidden whenever total is 0 or negative.
    bar->setVisible(total > 0);
    if (total <= 0) return;
    bar->setRange(0, total);
    bar->setValue(done);
}

TracePlotWidget::TracePlotWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Layout();
}

// All columns share one width: the widest of a fixed sample text and every column's unit, max and
// min texts, so that the labels line up.
int TracePlotWidget::ColumnWidth() const {
    const QFontMetrics fm = fontMetrics();
    int w = fm.horizontalAdvance(QStringLiteral("-00000.000"));
    for (const SPlotColumn& c : m_scene.columns)
        for (const std::string* t : {&c.unit, &c.max, &c.min})
            w = std::max(w, fm.horizontalAdvance(QString::fromStdString(*t)));
    return w;
}

void TracePlotWidget::Layout() {
    const QFontMetrics fm = fontMetrics();
    if (m_scene.columns.empty()) {
        // The plot fills the frame.
        m_rc = {1, 1, width() - 1, height() - 1};
        return;
    }
    const int n = int(m_scene.columns.size());
    // Each column takes its width plus kLineGap plus 6; the last column's gaps are removed. E.g. 3
    // columns of width 60 end at 4 + 210 − 10 = 204, so the plot starts at 209.
    const int labelRight = kMargin + n * (ColumnWidth() + kLineGap + 6) - kLineGap - 6;
    // The plot runs from the middle of the "max" labels to the middle of the "min" labels.
    m_rc.top = kMargin + fm.height() + fm.height() / 2;
    m_rc.bottom = height() - kMargin - fm.height() / 2;
    m_rc.left = labelRight + kPlotGap;
    m_rc.right = width() - kPlotGap;
}

void TracePlotWidget::SetScene(SPlotScene scene) {
    m_scene = std::move(scene);
    Layout();
    // The cursor line of a plot without a recording would point at nothing.
    if (!m_scene.valid) m_nCursorX = -1;
    m_bDirty = true;
    update();
}

void TracePlotWidget::SetMarker(int which, int sample) {
    // Only markers 1 and 2 exist. Only the one-pixel strips at the old and new positions are
    // repainted; the +1 matches paintEvent.
    if (which < 1 || which > 2 || m_anMarker[size_t(which - 1)] == sample) return;
    const int before = m_anMarker[size_t(which - 1)];
    m_anMarker[size_t(which - 1)] = sample;
    if (before >= 0) update(LineRect(PlotX(m_rc, before, m_scene.nSlots) + 1));
    if (sample >= 0) update(LineRect(PlotX(m_rc, sample, m_scene.nSlots) + 1));
}

void TracePlotWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
    m_bDirty = true;
}

void TracePlotWidget::RenderLayer() {
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels and reallocated only when that size changes; the ratio
    // lets painting use logical coordinates.
    if (m_layer.size() != size() * dpr) m_layer = QPixmap(size() * dpr);
    m_layer.setDevicePixelRatio(dpr);
    QPainter p(&m_layer);
    PaintLayer(p);
    m_bDirty = false;
    ++m_nRenders;
}

void TracePlotWidget::PaintLayer(QPainter& p) {
    // The pixmap is reused between renders, so the whole area is painted over first.
    p.fillRect(rect(), palette().window());
    const QRect plot(m_rc.left, m_rc.top, m_rc.right - m_rc.left, m_rc.bottom - m_rc.top);
    if (plot.isEmpty()) return;
    p.fillRect(plot, Colour(m_scene.background));
    // Without columns, Layout insets the plot by 1 pixel, leaving room for this frame.
    if (m_scene.columns.empty()) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    // Scale columns: unit on top, maximum at the plot top, minimum at its bottom.
    const QFontMetrics fm = fontMetrics();
    const int columnWidth = ColumnWidth();
    int x = kMargin;
    for (const SPlotColumn& c : m_scene.columns) {
        p.setPen(palette().color(QPalette::WindowText));
        const int half = fm.height() / 2;
        p.drawText(QRect(x, kMargin, columnWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(c.unit));
        p.drawText(QRect(x, m_rc.top - half, columnWidth, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(c.max));
        p.drawText(QRect(x, m_rc.bottom - half, columnWidth, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(c.min));
        // Labels are always drawn; the coloured scale line appears only for a drawn channel of a
        // valid scene.
        if (c.line && m_scene.valid) {
            p.setPen(QPen(Colour(c.colour), 1));
            const int lx = x + columnWidth + kLineGap;
            p.drawLine(lx, m_rc.bottom, lx, m_rc.top);
        }
        x += columnWidth + kLineGap + 6;
    }
    if (!m_scene.valid) return;

    // The clip keeps values beyond the displayed range, which PlotY maps outside the rectangle,
    // from drawing into the scale columns.
    p.setClipRect(plot);
    p.setPen(QPen(Colour(colour::kGray), 1));
    for (int i : m_scene.zeroMarks) {
        const int mx = PlotX(m_rc, i, m_scene.nSlots);
        p.drawLine(mx, m_rc.top, mx, m_rc.bottom - 1);
    }
    for (const SPlotCurve& c : m_scene.curves) {
        p.setPen(QPen(Colour(c.colour), 1));
        for (const auto& piece : CurvePieces(m_rc, c, m_scene.nSlots)) {
            // A lone sample between two breaks is drawn as a single point.
            if (piece.size() == 1) {
                p.drawPoint(piece.front().x, piece.front().y);
                continue;
            }
            QPolygon line;
            line.reserve(int(piece.size()));
            for (const SPlotPoint& pt : piece)
                line << QPoint(pt.x, pt.y);
            p.drawPolyline(line);
        }
    }
}

QImage TracePlotWidget::Image() {
    if (m_bDirty || m_layer.isNull()) RenderLayer();
    return m_layer.toImage();
}

// Covers the column x − 1, which is why callers pass PlotX + 1 to hit the sample's own column.
QRect TracePlotWidget::LineRect(int x) const {
    return QRect(x - 1, m_rc.top, 1, m_rc.bottom - m_rc.top);
}

void TracePlotWidget::paintEvent(QPaintEvent* event) {
    if (m_bDirty || m_layer.isNull()) RenderLayer();
    QPainter p(this);
    const QRect area = event->rect();
    // The area is in logical pixels and the pixmap in device pixels, so the source rectangle is
    // scaled by the ratio.
    p.drawPixmap(area, m_layer,
                 QRectF(area.topLeft() * m_layer.devicePixelRatio(),
                        area.size() * m_layer.devicePixelRatio()));
    if (!m_scene.valid) return;
    // Cursor and markers are the screen inverted, so they show on any background and curve.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    const auto invert = [&](int lx) {
        const QRect line = LineRect(lx);
        if (line.intersects(area)) p.fillRect(line, Qt::white);
    };
    if (m_nCursorX >= 0) invert(m_nCursorX);
    for (int m : m_anMarker)
        if (m >= 0) invert(PlotX(m_rc, m, m_scene.nSlots) + 1);
}

void TracePlotWidget::MoveCursor(int x) {
    if (x == m_nCursorX) return;
    // Repaints only the old and new cursor strips.
    if (m_nCursorX >= 0) update(LineRect(m_nCursorX));
    m_nCursorX = x;
    if (m_nCursorX >= 0) update(LineRect(m_nCursorX));
}

void TracePlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    // PlotSampleAt checks only x, so y is tested separately. Without a valid scene there is never
    // a sample.
    const int k = m_scene.valid ? PlotSampleAt(m_rc, x, m_scene.nSlots) : -1;
    const int y = event->position().toPoint().y();
    const bool inside = k >= 0 && y >= m_rc.top && y < m_rc.bottom;
    MoveCursor(inside ? x : -1);
    emit SampleHovered(inside ? k : -1);
}

void TracePlotWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int k = m_scene.valid ? PlotSampleAt(m_rc, pos.x(), m_scene.nSlots) : -1;
    if (k < 0 || pos.y() < m_rc.top || pos.y() >= m_rc.bottom) return;
    // The left button sets marker 1 and the right button marker 2; other buttons are ignored.
    if (event->button() == Qt::LeftButton) emit SampleClicked(1, k);
    if (event->button() == Qt::RightButton) emit SampleClicked(2, k);
}

void TracePlotWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving clears both the cursor line and the read-out.
    MoveCursor(-1);
    emit SampleHovered(-1);
}
