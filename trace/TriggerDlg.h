// The trigger dialogs: "Trigger" (184) with the status and the motion record, and "Trigger"
// (220) with edges, delay and the recording length, "+" and "-" stepping it by blocks.
#pragma once

#include <QDialog>

class CTrigger;
class CTrigger1;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CTriggerDlg : public QDialog {
    Q_OBJECT
public:
    CTriggerDlg(CTrigger& trigger, QWidget* parent = nullptr);
    void accept() override;

    QComboBox* State() const { return m_pState; }
    QSpinBox* Record() const { return m_pRecord; }

private:
    void ShowRecord();

    CTrigger& m_trigger;
    QComboBox* m_pState;
    QLabel* m_pRecordLabel;
    QSpinBox* m_pRecord;
};

class CTrigger1Dlg : public QDialog {
    Q_OBJECT
public:
    // `trigger` is already within its ranges (CPageTrace::PrepareTrigger1).
    CTrigger1Dlg(CTrigger1& trigger, QWidget* parent = nullptr);
    void accept() override;

    QComboBox* State() const { return m_pState; }
    QSpinBox* Record() const { return m_pRecord; }
    QSpinBox* Delay() const { return m_pDelay; }
    QSpinBox* Duration() const { return m_pDuration; }
    QPushButton* Plus() const { return m_pPlus; }
    QPushButton* Minus() const { return m_pMinus; }
    QCheckBox* Rising() const { return m_pRising; }
    QCheckBox* Falling() const { return m_pFalling; }
    QCheckBox* Und() const { return m_pUnd; }

private:
    void Step(bool more);
    void DurationChanged();

    CTrigger1& m_trigger;
    QComboBox* m_pState;
    QSpinBox* m_pRecord;
    QCheckBox* m_pRising;
    QCheckBox* m_pFalling;
    QCheckBox* m_pUnd;
    QSpinBox* m_pDelay;
    QSpinBox* m_pDuration;
    QPushButton* m_pPlus;
    QPushButton* m_pMinus;
};
