// "Werkseinstellung wiederherstellen": the view of CDefaults. One check box per group slot,
// enabled when the drive offers that group; OK sends the reset and closes only when the drive
// replied to it.
#pragma once

#include <array>

#include <QDialog>

#include "config/Defaults.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class CSvxConnection;

class CDefaultsDlg : public QDialog, public CPageView {
    Q_OBJECT
public:
    CDefaultsDlg(CDefaults& defaults, CSvxConnection& link, QWidget* parent = nullptr);
    ~CDefaultsDlg() override;

    void ShowFields() override;
    bool TakeFields() override;

    QCheckBox* Box(int slot) const;
    QPushButton* SelectAllButton() const { return m_pSelectAll; }
    QPushButton* OkButton() const { return m_pOk; }
    // Why the drive refused the reset (hidden until it did).
    QLabel* Message() const { return m_pMessage; }

public slots:
    void accept() override;

private:
    CDefaults& m_defaults;
    CSvxConnection& m_link;
    std::array<QCheckBox*, CDefaults::kSlots> m_apBox{};
    QPushButton* m_pSelectAll = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pMessage = nullptr;
};

// Command 32793: asks the drive, shows the dialog and sends the chosen resets. `level` is the
// current access level (the service group only above 4), `motionRecord` the record selected on
// the motion records page (0..99). True when the drive took the reset request, so the caller
// re-reads the drive keeping the level.
bool RunFactoryDefaults(QWidget* parent, CSvxConnection& link, int motionRecord = 0);
