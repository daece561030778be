// The wire log window ("Verbindung" -> "Protokoll..."): the last exchanges with the drive as
// the link notes them, with time, direction, command code and record, a password masked. It
// reads the link's log on a timer, between exchanges, and only what is new; closed, it does
// nothing at all. Pause holds the view (the log goes on), clear empties the log, copy and
// save give the lines as text.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class CWireLog;
class CWireLogModel;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

class CWireLogDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollPeriod_ms = 200;

    CWireLogDlg(CWireLog& log, QWidget* parent = nullptr);
    ~CWireLogDlg() override;

    // Takes what is new in the log (the timer does this while not paused).
    void Update();
    void SetPaused(bool paused);
    bool Paused() const { return m_bPaused; }
    void Clear();
    // The lines shown (the selected ones when `selectedOnly` and any are), as text.
    QString LinesText(bool selectedOnly) const;
    bool SaveTo(const QString& path, QString& error) const;

    QTableView* View() const { return m_pView; }
    int Rows() const;

    // Where "Speichern..." gets its file name (tests replace the dialog): empty = cancelled.
    using FileChooser = std::function<QString()>;
    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }

private:
    void OnCopy();
    void OnSave();

    CWireLog& m_log;
    CWireLogModel* m_pModel;
    QTableView* m_pView;
    QLabel* m_pCount;
    QPushButton* m_pPause;
    QTimer* m_pTimer;
    bool m_bPaused = false;
    uint64_t m_nNext = 0; // the first entry of the log not taken yet
    FileChooser m_fnChooseFile;
};
