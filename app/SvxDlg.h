// The main window: tab bar with the page list, the current page's window, the status field
// and the online indicator, menu 139 and the one-second status poll. The rules live in
// CSvxMain and CSvxApp; this class shows them and passes the user's commands on.
#pragma once

#include <QMainWindow>
#include <QPointer>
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
    QLineEdit* StatusField() const { return m_pStatus; }

    // Opens the help document.
    void OpenHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void OnTick();
    void OnLaden();
    void OnSpeichern();
    void OnSpeichernUnter();
    void OnAbout();
    QString FileDir() const;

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
    bool m_bSyncing = false;
};

// Where the help document is found: an absolute setting as it is; a plain name next to the
// program, in the installed data folder, or in the build tree.
QString FindHelpFile(const QString& setting);
