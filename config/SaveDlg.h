// The save prompt "Änderungen speichern": Ja (1) saves, Nein (3) discards, Abbrechen (2)
// keeps everything as it is. Closing the window counts as Abbrechen.
#pragma once

#include <string>

#include <QDialog>

class QPushButton;
class QWidget;

class CSaveDlg : public QDialog {
    Q_OBJECT
public:
    enum EResult { kYes = 1, kCancel = 2, kNo = 3 };

    // A non-empty caption (UTF-8) replaces "Änderungen speichern".
    explicit CSaveDlg(QWidget* parent = nullptr, const std::string& caption = {});

    QPushButton* Button(EResult result) const;

public slots:
    void reject() override;

private:
    QPushButton* m_pYes = nullptr;
    QPushButton* m_pNo = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// Shows the prompt modally and returns 1, 3 or 2 (CUiHost::ESaveAnswer).
int RunSavePrompt(QWidget* parent, const std::string& caption);
