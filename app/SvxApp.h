// The application: version block, settings, batch job, the refresh from the drive, the save
// question and the menu commands. Toolkit-free; the Qt program (SvxDlg) and the batch mode
// both drive it.
#pragma once

#include <array>
#include <cstdio>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/PageRegistry.h"
#include "app/Settings.h"
#include "app/SvxMain.h"
#include "config/Config.h"
#include "drivelink/DriveContext.h"
#include "drivelink/MonitorHolder.h"
#include "drivelink/PageMain.h"
#include "platform/VersionInfo.h"

class CSvxApp : public CSetupHost {
public:
    // Exit codes of the batch job.
    // kExitDifferent: the comparison (--compare) found keys that differ.
    enum EExit {
        kExitOk = 0,
        kExitDifferent = 1,
        kExitLink = 100,
        kExitSave = 200,
        kExitOpen = 300,
        kExitLoad = 301,
    };
    // Page list positions (the page registry's order).
    using enum EPage;
    static constexpr int kAttempts = 3;

    CSvxApp();
    ~CSvxApp() override;
    CSvxApp(const CSvxApp&) = delete;
    CSvxApp& operator=(const CSvxApp&) = delete;

    CSvxMain& Dlg() { return m_dlg; }
    CPageMain& Setup() { return *m_pSetup; }
    CConfig& Config() { return m_config; }
    const CVersionInfo& Version() const { return m_version; }
    std::vector<CPageSvx*> Pages() const;

    // Settings file (CSettings::DefaultPath unless set).
    void SetIniPath(const std::string& path) { m_strIniPath = path; }
    const std::string& IniPath() const { return m_strIniPath; }
    void ReadSettings();
    bool WriteSettings();
    const std::string& HelpFile() const { return m_strHelpFile; }

    // Batch mode.
    bool ParseBatchArguments(std::string_view line);
    void SetBatchJob(const CBatchArgs& args);
    int BatchLevel() const { return m_nBatchLevel; }
    // Runs the job with the host's questions answered and its messages printed; every
    // failure ends with one line saying why. Returns the exit code.
    int RunBatch();
    // The signal that asks the program to end (0 = none), set by a signal handler: the job
    // stops at its next exchange and logs out.
    void SetStopSignal(const std::atomic<int>* signal) { m_pStopSignal = signal; }
    int ExitCode() const { return m_nExitCode; }
    // Where the comparison prints the keys that differ (standard output unless set).
    void SetBatchOutput(FILE* out) { m_pBatchOut = out; }

    // CSetupHost
    CSvxConnection& Link() override { return m_dlg.Link(); }
    bool RefreshFromDrive(bool keepLevel, int level) override;
    void SetAccessLevel(int level) override { m_dlg.SetAccessLevel(level); }
    void ShowPage(CPageSvx& page) override;

    bool QuerySaveModified();
    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    bool HasFile() const { return m_bHasFile; }
    const std::string& ConfigFile() const { return m_strConfigFile; }

    // File commands once the file is chosen. False after showing the failure.
    bool LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);
    bool AfterLoad();

    // Menu commands that need no dialog of the window; false when the id is not one.
    bool OnCommand(unsigned id);

    // Monitors: their windows and holders (the Qt program supplies the windows).
    void CreateMonitors(CMonitorWindows* windows);
    void DestroyMonitors();
    bool ShowMonitor(int monitor);
    // Which monitor (CSvxHost::EMonitor) this is; -1 when none of ours.
    int MonitorKind(const CPolledPageSvx* monitor) const;

private:
    int BatchJob(std::string& why);
    int CompareJob(const std::string& quotedFile, std::string& why);
    void EndBatchSession();
    bool IoBusRequest(int flag);
    void MotionDone(bool ok);
    void OnStop();
    void OnStart();
    void OnStepOn();
    void OnStepOff();
    void OnStepNext();
    void OnToggleIO();
    void OnToggleIOErweiterung();
    void OnToggleIOBus();
    void OnClipboard(unsigned id);
    void OnSaveCommand();

    CSvxMain m_dlg;
    CDriveContext m_context;
    CConfig m_config;
    CVersionInfo m_version;
    std::vector<std::unique_ptr<CPageSvx>> m_apPages;
    CPageMain* m_pSetup = nullptr;
    std::array<std::unique_ptr<CMonitorHolder>, 5> m_apMonitors; // by CSvxHost::EMonitor

    std::string m_strIniPath;
    std::string m_strStoredPort; // the interface as the settings hold it
    std::string m_strAutoPort;   // preselected in its place, empty = none
    std::string m_strHelpFile;
    std::string m_strConfigFile;
    std::string m_strPassword;
    int m_nBatchLevel = 0;
    bool m_bCompare = false;
    FILE* m_pBatchOut = stdout;
    const std::atomic<int>* m_pStopSignal = nullptr;
    int m_nExitCode = -1;
    bool m_bModified = false;
    bool m_bHasFile = false;
};
