// The main window: tab bar with the page list, the current page's window, the status field
// and the online indicator, menu 139 and the one-second status poll. The rules live in
// CSvxMain and CSvxApp; this class shows them and passes the user's commands on.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

#include "app/SvxApp.h"
#include "app/SvxMain.h"

class QAction;
class QLabel;
class QLineEdit;
class QTabBar;
class QTimer;
class QVBoxLayout;
class CQtUiHost;
class CWireLogDlg;

class CSvxDlg : public QMainWindow, public CSvxMainView, public CMonitorWindows {
    Q_OBJECT
public:
    CSvxDlg(CSvxApp& app, CQtUiHost& ui, QWidget* parent = nullptr);
    ~CSvxDlg() override;

    // CSvxMainView
    void ShowStatus(const std::string& text, bool error) override;
    void ShowOnline(bool online) override;
    void SyncTabs() override;
    void MenuChanged() override;
    bool CreatePageWindow(int index) override;
    void DestroyPageWindow(int index) override;
    void PostPollReady() override;
    void PostCommand(unsigned id) override;

    bool OpenPopup(CPageSvx& popup) override;
    void RaisePopup(CPageSvx& popup) override;
    void ClosePopup(CPageSvx& popup) override;
    // The window of a page's pop-up while it is open; null otherwise.
    QWidget* Popup(CPageSvx& popup) const;

    // CMonitorWindows
    void Open(CPolledPageSvx& monitor) override;
    void Raise(CPolledPageSvx& monitor) override;
    void Close(CPolledPageSvx& monitor) override;

    // Runs a menu command by its id, as a click on the entry does.
    void RunCommand(unsigned id);
    QAction* Action(unsigned id) const;
    QTabBar* Tabs() const { return m_pTabs; }
    QWidget* PageWindow() const { return m_pPage; }
    QLabel* OnlineIndicator() const { return m_pOnline; }
    // The status field; a long text shows its beginning, the whole text is its tooltip.
    QLineEdit* StatusField() const { return m_pStatus; }

    // Opens the help document.
    void OpenHelp();
    // The wire log window while it is open (it goes when closed).
    CWireLogDlg* WireLogWindow() const;

    // Where "&Laden..." and "Speichern &unter..." get their file name: the file dialog unless
    // replaced (tests). Called with the kind, the caption, the start folder and the filter;
    // an empty result is a cancelled dialog.
    enum class EFileDialog { Open, Save };
    using FileChooser = std::function<QString(EFileDialog kind, const QString& caption,
                                              const QString& dir, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }
    // The name as the file dialog completes it: a name without extension gets ".mkd"; when
    // opening, only if the name as typed does not exist.
    static QString WithDefaultExtension(const QString& name, bool open);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void OnTick();
    void OnLaden();
    void OnSpeichern();
    void OnSpeichernUnter();
    void OnVergleichen();
    void OnProtokoll();
    void OnAbout();
    void FitToPage();
    QString FileDir() const;
    QString ChooseFile(EFileDialog kind, const QString& caption);

    CSvxApp& m_app;
    CSvxMain& m_main;
    CQtUiHost& m_ui;
    QTabBar* m_pTabs;
    QWidget* m_pPageArea;
    QVBoxLayout* m_pPageLayout;
    QPointer<QWidget> m_pPage;
    QLineEdit* m_pStatus;
    QLabel* m_pOnline;
    QTimer* m_pTimer;
    std::map<unsigned, QAction*> m_actions;
    std::map<CPolledPageSvx*, QPointer<QWidget>> m_monitors;
    std::map<CPageSvx*, QPointer<QWidget>> m_popups;
    bool m_bSyncing = false;
    QSize m_sizeChosen{760, 520}; // the window's size as the user chose it
    bool m_bFitting = false;
    FileChooser m_fnChooseFile;
    QPointer<CWireLogDlg> m_pWireLog;
};

// Where the help document is found: an absolute setting as it is; a plain name next to the
// program, in the installed data folder, or in the build tree.
QString FindHelpFile(const QString& setting);
