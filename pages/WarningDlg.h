// The window of the resolver-offset warning (template 175): "Warnung", three lines, "Ja" as
// the accepting button, "Nein" and Escape as the refusing one.
#pragma once

#include <QDialog>

class QPushButton;

class WarningDlg : public QDialog {
    Q_OBJECT
public:
    explicit WarningDlg(QWidget* parent = nullptr);

    QPushButton* Ja() const { return m_pJa; }
    QPushButton* Nein() const { return m_pNein; }

    // Shows the warning modally; true = "Ja".
    static bool Ask(QWidget* parent);

private:
    QPushButton* m_pJa;
    QPushButton* m_pNein;
};
