// Small controls the pages use: a lamp per bit, an edit field with its own background and a
// slider bound to a value with its text field.
#pragma once

#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

// A lamp for one bit. SetState shows bit 0 and passes the rest, shifted right by one, to the
// next lamp of its row, so a row of lamps shows consecutive bits of one value. A lamp is also
// an indicator in the way of a radio button: lit (checked) and enabled independently; a
// disabled lamp is drawn greyed, its text too.
class CIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CIndicator(QWidget* parent = nullptr, const QString& text = {});
    void SetState(uint32_t bits);
    bool State() const { return m_bOn; }
    // One lamp alone, as the status indicators use it: lit or not, enabled or greyed.
    void SetLamp(bool enabled, bool lit);
    const QString& Text() const { return m_strText; }
    // The next lamp of the row; a lamp that starts a new group ends the chain.
    void SetNext(CIndicator* next) { m_pNext = next; }
    void SetGroupStart(bool start) { m_bGroupStart = start; }
    bool IsGroupStart() const { return m_bGroupStart; }
    void SetOnColor(const QColor& color);
    QSize sizeHint() const override;
    // A lamp's text is never cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bOn = false;
    bool m_bGroupStart = false;
    CIndicator* m_pNext = nullptr;
    QColor m_onColor{0, 160, 0};
    QString m_strText;
};

class CMyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void SetBkColor(const QColor& color);
};

// A slider bound to a 32-bit value, a scale, a text field and a formatter. When the person
// moves it (mouse, keys, wheel) it writes its value and the text itself.
class CSvxSliderCtrl : public QSlider {
    Q_OBJECT
public:
    using Formatter = std::function<std::string(int32_t value, double scale)>;
    explicit CSvxSliderCtrl(QWidget* parent = nullptr);
    void Bind(int32_t* value, double scale, QLineEdit* text, Formatter formatter);
    // flag 1: slider position -> value; flag 0: value -> slider position. Then the text.
    void Update(int flag);
    // Shows `value` on the slider alone: the bound value and the text stay (the person is
    // typing the text).
    void MoveTo(int32_t value);

protected:
    void sliderChange(SliderChange change) override;

private:
    int32_t* m_pValue = nullptr;
    double m_dScale = 1.0;
    QLineEdit* m_pText = nullptr;
    Formatter m_fnFormat;
    bool m_bMoved = false; // the person's action changes the value next
};
