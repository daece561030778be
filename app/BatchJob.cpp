// The batch job: log in at the level of the command line, read the drive, then save its
// configuration to the file (level 1) or load the file into the drive (levels 2 to 4).
// Nobody is asked; every failure ends with one line on stderr that says why.
#include "app/SvxApp.h"

#include <csignal>
#include <cstdio>

#include "app/BatchUiHost.h"
#include "drivelink/StringTable.h"
#include "drivelink/UiHost.h"
#include "platform/Encoding.h"
#include "platform/ProfileFile.h"
#include "platform/SysError.h"

namespace {

// A name from outside (a file, a port) in one of our lines: its control characters are shown,
// not obeyed by the terminal.
std::string Quoted(const std::string& text) {
    return "„" + svx::PrintableText(text) + "“";
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIG" + std::to_string(signal);
    }
}

} // namespace

bool CSvxApp::ParseBatchArguments(std::string_view line) {
    CBatchArgs args;
    if (!svx::ParseBatchArguments(line, args)) return false;
    SetBatchJob(args);
    return true;
}

void CSvxApp::SetBatchJob(const CBatchArgs& args) {
    m_nBatchLevel = args.m_nLevel;
    m_bCompare = args.m_bCompare;
    m_strConfigFile = args.m_strFile;
    m_strPassword = args.m_strPassword;
    m_pSetup->SetPort(args.m_strPort);
    Link().SetPortName(args.m_strPort);
}

int CSvxApp::RunBatch() {
    CUiHost* ui = m_dlg.Ui();
    int lines = 0;
    // Our own lines; what they quote from outside is made printable where it is quoted.
    auto say = [ui, &lines](const std::string& text) {
        ++lines;
        if (ui) ui->MessageBox(text, EMsgIcon::Stop, kMsgOk, "pendravisor");
    };
    // Status-field errors (port, communication, the drive's refusals) are printed as they
    // come, where the safe answers to questions go; a drive's text is one line there.
    m_dlg.SetStatusSink([&say](const std::string& text) { say(svx::PrintableText(text)); });
    auto stopping = [this] { return m_pStopSignal && m_pStopSignal->load() != 0; };
    Link().SetStopCheck(stopping);
    std::string why;
    try {
        m_nExitCode = BatchJob(why);
    } catch (...) {
        EndBatchSession();
        m_dlg.SetStatusSink(nullptr);
        throw;
    }
    // A signal during the logout came after the job: it ended as it says.
    const bool stopped = stopping();
    EndBatchSession();
    if (stopped)
        say(svx::FormatString(svx::kIdBatchStopped, m_pStopSignal->load()) + " (" +
            SignalName(m_pStopSignal->load()) + ").");
    else if (m_nExitCode != kExitOk && m_nExitCode != kExitDifferent)
        say(why + " (Rückgabewert " + std::to_string(m_nExitCode) + ")");
    else if (lines > 0)
        say("Der Auftrag selbst war erfolgreich (Rückgabewert " + std::to_string(m_nExitCode) +
            ").");
    m_dlg.SetStatusSink(nullptr);
    return m_nExitCode;
}

// The job logged in, so it logs out, whatever became of the job: at its level, or before the
// level was taken (the link knows whether a login succeeded).
void CSvxApp::EndBatchSession() {
    m_dlg.OnClose();
    Link().Close();
}

int CSvxApp::BatchJob(std::string& why) {
    const std::string port = Link().GetPortName();
    const bool opened = Link().Open(m_nBatchLevel, CPageMain::ToUpper(m_strPassword));
    m_strPassword.assign(m_strPassword.size(), '\0'); // not kept longer than needed
    m_strPassword.clear();
    if (auto* batch = dynamic_cast<CBatchUiHost*>(m_dlg.Ui());
        batch && batch->DriveChoiceRefused()) {
        why = "Mehrere Antriebe am Bus und niemand, der einen wählt: kein Antrieb wurde gelesen "
              "oder beschrieben.";
        return kExitLink;
    }
    if (!opened) {
        why = Link().IsOpen()
                  ? "Verbindung oder Anmeldung am Antrieb über " + Quoted(port) + " fehlgeschlagen."
                  : "Die Schnittstelle " + Quoted(port) + " ist nicht verfügbar.";
        return kExitLink;
    }
    if (!RefreshFromDrive(false, m_nBatchLevel)) {
        why = "Lesen aus dem Antrieb fehlgeschlagen.";
        return kExitLink;
    }
    if (m_dlg.HasFeature(svx::feature::kIoBus)) {
        if (!IoBusRequest(0)) {
            why = "Lesen der I/O-Bus-Konfiguration fehlgeschlagen.";
            return kExitLink;
        }
        if (CPageSvx* page = Link().GetPage(ESvxPage::IoBus)) page->UpdateDrive(0, -1);
    }
    m_dlg.SetAccessLevel(m_nBatchLevel);
    const std::string file = Quoted(m_strConfigFile);
    if (m_nBatchLevel == 1) {
        if (m_config.Save(m_strConfigFile)) return kExitOk;
        why = std::string(svx::LoadString(216)) + " " + file;
        if (m_config.GetErrno() != 0) why += ": " + svx::SysErrorText(m_config.GetErrno());
        why += ".";
        return kExitSave;
    }
    if (int error = svx::ReadableFileError(m_strConfigFile)) {
        why = file + " kann nicht geöffnet werden: " + svx::SysErrorText(error) + ".";
        return kExitOpen;
    }
    if (m_bCompare) return CompareJob(file, why);
    const bool loaded = m_config.Load(m_strConfigFile);
    if (AfterLoad() && loaded) return kExitOk;
    why = std::string(svx::LoadString(215)) + " " + file + ": ";
    if (m_config.VersionRefused())
        why += "Dateiformat unbekannt, das Laden wurde nicht bestätigt.";
    else if (m_config.GetErrno() != 0)
        why += svx::SysErrorText(m_config.GetErrno()) + ".";
    else
        why += "nicht alle Werte wurden übernommen.";
    return kExitLoad;
}
