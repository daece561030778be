#include "app/ControlsWidget.h"

#include <QPainter>
#include <QStyleOptionFrame>

#include <utility>

CIndicator::CIndicator(QWidget* parent, const QString& text) : QWidget(parent), m_strText(text) {
    // The size hint is the least size: the lamp and its whole text.
}

QSize CIndicator::sizeHint() const {
    // The text starts 6 pixels after the lamp; a little room at its end keeps it whole.
    int w = 16 + (m_strText.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_strText) + 10);
    return {w, std::max(16, fontMetrics().height())};
}

void CIndicator::SetOnColor(const QColor& color) {
    m_onColor = color;
    update();
}

void CIndicator::SetState(uint32_t bits) {
    bool on = (bits & 1) != 0;
    if (on != m_bOn) {
        m_bOn = on;
        update();
    }
    if (m_pNext && !m_pNext->IsGroupStart()) m_pNext->SetState(bits >> 1);
}

void CIndicator::SetLamp(bool enabled, bool lit) {
    setEnabled(enabled);
    if (lit != m_bOn) {
        m_bOn = lit;
        update();
    }
}

void CIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    int side = std::min(height(), 16);
    QRect lamp(0, (height() - side) / 2, side, side);
    // Sunken frame: dark upper-left, light lower-right.
    p.setPen(palette().color(group, QPalette::Dark));
    p.drawLine(lamp.topLeft(), lamp.topRight());
    p.drawLine(lamp.topLeft(), lamp.bottomLeft());
    p.setPen(palette().color(group, QPalette::Light));
    p.drawLine(lamp.bottomLeft(), lamp.bottomRight());
    p.drawLine(lamp.topRight(), lamp.bottomRight());
    if (m_bOn)
        p.fillRect(lamp.adjusted(3, 3, -2, -2),
                   isEnabled() ? m_onColor : palette().color(QPalette::Disabled, QPalette::Mid));
    if (!m_strText.isEmpty()) {
        p.setPen(palette().color(group, QPalette::WindowText));
        p.drawText(rect().adjusted(side + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_strText);
    }
}

void CMyEdit::SetBkColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

CSvxSliderCtrl::CSvxSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // An action of the person is announced before the value follows it.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { m_bMoved = true; });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (std::exchange(m_bMoved, false)) Update(1);
    });
}

void CSvxSliderCtrl::sliderChange(SliderChange change) {
    // A new range may move the value: that is no choice of the person's.
    if (change == SliderRangeChange) m_bMoved = false;
    QSlider::sliderChange(change);
}

void CSvxSliderCtrl::MoveTo(int32_t value) {
    m_bMoved = false;
    setValue(value);
}

void CSvxSliderCtrl::Bind(int32_t* value, double scale, QLineEdit* text, Formatter formatter) {
    m_pValue = value;
    m_dScale = scale;
    m_pText = text;
    m_fnFormat = std::move(formatter);
}

void CSvxSliderCtrl::Update(int flag) {
    if (!m_pValue) return;
    m_bMoved = false;
    if (flag == 1)
        *m_pValue = value();
    else
        setValue(*m_pValue);
    if (m_pText && m_fnFormat)
        m_pText->setText(QString::fromStdString(m_fnFormat(*m_pValue, m_dScale)));
}
