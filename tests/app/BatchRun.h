// The batch jobs as the tests run them: in this process as main() runs them, or the program
// itself as a script starts it; virtual drives that keep their parameters in a state file.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/BatchUiHost.h"
#include "app/SvxApp.h"
#include "drivelink/BusPort.h"
#include "sim/SimBus.h"

namespace batchtest {

namespace fs = std::filesystem;

// A folder of the test's own in the temporary folder, removed with all it holds.
class CTestFolder {
public:
    explicit CTestFolder(const std::string& name)
        : m_path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~CTestFolder() { fs::remove_all(m_path); }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // The names of what it holds.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_path))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    fs::path m_path;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file without its save date line, which is the only line a second save may change.
inline std::string WithoutSaveDate(const std::string& bytes) {
    std::string out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Speicherdatum=", 0) != 0) out += line + "\n";
    return out;
}

// A simulated drive whose parameters start from a state file, where they are found again
// when it stops.
class CDrive {
public:
    CDrive(const fs::path& dir, const std::string& name, const std::string& parameters,
           int drives = 1, ESimProfile profile = ESimProfile::Modern) {
        m_state = dir / (name + ".state");
        WriteBytes(m_state, "[Antrieb 1]\n" + parameters);
        CSimOptions options;
        options.m_nDrives = drives;
        options.m_eProfile = profile;
        options.m_astrPassword[2] = "ZWEI";
        options.m_astrPassword[3] = "DREI";
        options.m_astrPassword[4] = "VIER";
        options.m_strStateFile = m_state.string();
        m_pSim = std::make_unique<CSimBus>(options);
    }
    bool Start(std::string* error) { return m_pSim->Start(error); }
    void Silent() { m_pSim->SetSilent(true); }
    std::string Pty() const { return m_pSim->PtyPath(); }
    // The drive's parameters as it holds them now (it stops to write them out).
    std::map<std::string, std::string> Stop() {
        m_pSim->Stop();
        std::map<std::string, std::string> values;
        std::istringstream in(ReadBytes(m_state));
        for (std::string line; std::getline(in, line);)
            if (size_t eq = line.find('='); eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        return values;
    }

private:
    fs::path m_state;
    std::unique_ptr<CSimBus> m_pSim;
};

// The batch program as main() runs it, its questions and messages caught.
struct CBatchRun {
    int code = -1;
    std::string said;    // what went to stderr
    std::string printed; // what went to stdout (the comparison's lines)
    std::string LastLine() const {
        size_t end = said.size() > 0 ? said.size() - 1 : 0;
        size_t begin = said.rfind('\n', end > 0 ? end - 1 : 0);
        return said.substr(begin == std::string::npos ? 0 : begin + 1);
    }
};

inline std::string TakeText(FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += char(c);
    std::fclose(f);
    return text;
}

// `ports`, when given, replaces the real ports (a peer that misbehaves on purpose).
inline CBatchRun RunBatch(const std::string& line, CSvxConnection::PortFactory ports = {}) {
    CBatchRun run;
    FILE* err = std::tmpfile();
    FILE* out = std::tmpfile();
    {
        CSvxApp app;
        CBatchUiHost ui(err);
        app.Dlg().SetUi(&ui);
        app.SetBatchOutput(out);
        if (ports) app.Link().SetPortFactory(ports);
        if (app.ParseBatchArguments(line)) run.code = app.RunBatch();
    }
    run.said = TakeText(err);
    run.printed = TakeText(out);
    return run;
}

// A peer that answers every line with the same bytes; `ok` is what the transfer reports.
class CFixedPeer : public CBusPort {
public:
    CFixedPeer(std::string reply, bool ok) : m_strReply(std::move(reply)), m_bOk(ok) {}
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        text = m_strReply;
        return m_bOk;
    }

private:
    std::string m_strReply;
    bool m_bOk;
};

#ifdef SVX_PROGRAM
// The program itself, as a script starts it: no display at all, the arguments exactly as
// given, `input` on its standard input and `env` added to its environment. `whileRunning`
// gets the process before it is waited for.
struct CProgramRun {
    int code = -1;  // the exit status as the shell sees it; -1 = did not exit
    int signal = 0; // the signal that ended it, 0 = none
    std::string err;
};

inline CProgramRun RunProgram(const fs::path& dir, const std::vector<std::string>& args,
                              const std::string& input = {},
                              const std::vector<std::string>& env = {},
                              const std::function<void(pid_t)>& whileRunning = {}) {
    const std::string in = (dir / "stdin.txt").string(), err = (dir / "stderr.txt").string();
    WriteBytes(in, input);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        bool ours = false;
        for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                                 "PENDRAVISOR_INI=", "PENDRAVISOR_PASSWORD="})
            ours = ours || v.rfind(name, 0) == 0;
        if (!ours) envText.push_back(v);
    }
    envText.push_back("PENDRAVISOR_INI=" + (dir / "Pendravisor.ini").string());
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> argv = {const_cast<char*>(SVX_PROGRAM)}, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int inFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    CProgramRun run;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(errFd, 2);
        ::execve(SVX_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(inFd);
    ::close(errFd);
    ::close(nullFd);
    if (pid > 0) {
        if (whileRunning) whileRunning(pid);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.err = ReadBytes(err);
    fs::remove(in);
    fs::remove(err);
    return run;
}
#endif

} // namespace batchtest
