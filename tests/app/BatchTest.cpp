// The batch jobs end to end against virtual drives over real pseudo-terminals: saving from one
// drive and loading into another, the exit codes, byte-stable files and a file written by
// another program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/BatchUiHost.h"
#include "app/SvxApp.h"
#include "drivelink/UiHost.h"
#include "pages/PageHard.h"
#include "pages/PageSystem.h"
#include "platform/Encoding.h"
#include "sim/SimBus.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file without its save date line, which is the only line a second save may change.
std::string WithoutSaveDate(const std::string& bytes) {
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
           int drives = 1) {
        m_state = dir / (name + ".state");
        WriteBytes(m_state, "[Antrieb 1]\n" + parameters);
        CSimOptions options;
        options.m_nDrives = drives;
        options.m_astrPassword[2] = "ZWEI";
        options.m_astrPassword[3] = "DREI";
        options.m_astrPassword[4] = "VIER";
        options.m_strStateFile = m_state.string();
        m_pSim = std::make_unique<CSimBus>(options);
    }
    bool Start(std::string* error) { return m_pSim->Start(error); }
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
    std::string said; // what went to stderr
};

CBatchRun RunBatch(const std::string& line) {
    CBatchRun run;
    FILE* err = std::tmpfile();
    {
        CSvxApp app;
        CBatchUiHost ui(err);
        app.Dlg().SetUi(&ui);
        app.Dlg().SetStatusSink([err](const std::string& text) {
            std::fprintf(err, "pendravisor: %s\n", text.c_str());
        });
        if (app.ParseBatchArguments(line)) run.code = app.RunBatch();
    }
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;)
        run.said += char(c);
    std::fclose(err);
    return run;
}

// The person at the keyboard, answering the version question from a script.
class CScriptUi : public CUiHost {
public:
    int answer = kIdYes;
    std::vector<std::string> questions, messages;
    int MessageBox(const std::string& text, EMsgIcon, int buttons, const std::string&) override {
        if (buttons == kMsgYesNo) {
            questions.push_back(text);
            return answer;
        }
        messages.push_back(text);
        return kIdOk;
    }
};

// Written by another program: Windows-1252, CR LF, an older version, keys left out, a value
// list cut short.
const char kForeignFile[] = "[Version]\r\n"
                            "Speicherdatum= 3.05.2019  9:14:02\r\n"
                            "Konfigurator=MKD-Editor 1.4\r\n"
                            "Version=2.1.9.9\r\n"
                            "Ger\xE4tekennung=Achse 7\r\n"
                            "[Service]\r\n"
                            "Maximaldrehzahl=4200\r\n"
                            "BremseVorhanden=Ja\r\n"
                            "Verkn\xFCpfzeit=250\r\n"
                            "[sV-Bus]\r\n"
                            "Busadresse=17\r\n"
                            "[System]\r\n"
                            "Achse=Rund\r\n"
                            "EndschalterLinks=-2500\r\n"
                            "Umrechnung=5,Motorumdrehung\r\n";

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("svx_batch_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string File(const std::string& name) const { return (m_dir / name).string(); }
    std::unique_ptr<CDrive> Drive(const std::string& name, const std::string& parameters = {}) {
        auto drive = std::make_unique<CDrive>(m_dir, name, parameters);
        std::string error;
        EXPECT_TRUE(drive->Start(&error)) << error;
        return drive;
    }

    fs::path m_dir;
};

// Axis settings and bus settings that differ from a new drive's.
const char kDriveAParameters[] = "System.Achse=0\n"
                                 "System.RichtungPositiv=0\n"
                                 "System.EndschalterLinks=-5000\n"
                                 "System.EndschalterRechts=7000\n"
                                 "System.ReferenzOffset=123\n"
                                 "System.Anwendermenge=10\n"
                                 "System.Antriebsmenge=3\n"
                                 "Feldbus.Adresse=17\n"
                                 "Feldbus.Baudrate=1\n";

TEST_F(BatchTest, SavedFromOneDriveLoadsIntoAnotherAndSavesTheSameBytes) {
    auto a = Drive("a", kDriveAParameters);
    auto b = Drive("b");
    const std::string fromA = File("a.mkd"), fromB = File("b.mkd");

    ASSERT_EQ(RunBatch("-s " + fromA + " " + a->Pty()).code, 0);
    const std::string saved = ReadBytes(fromA);
    EXPECT_NE(saved.find("[System]\r\nAchse=Rund\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Ger\xE4tekennung="), std::string::npos); // Windows-1252 on disk
    EXPECT_EQ(saved.find('\n'), saved.find("\r\n") + 1);           // CR LF throughout
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'),
              std::count(saved.begin(), saved.end(), '\r'));

    CBatchRun load = RunBatch("-o4 -l " + fromA + " -p vier " + b->Pty());
    ASSERT_EQ(load.code, 0) << load.said;
    EXPECT_EQ(load.said, ""); // our own file: no question

    // Read back from the second drive: its file is the first one, save date aside.
    ASSERT_EQ(RunBatch("-s " + fromB + " " + b->Pty()).code, 0);
    const std::string again = ReadBytes(fromB);
    EXPECT_NE(again.find("\r\nSpeicherdatum="), std::string::npos);
    EXPECT_EQ(WithoutSaveDate(again), WithoutSaveDate(saved));

    const auto valuesA = a->Stop(), valuesB = b->Stop();
    for (const char* key :
         {"System.Achse", "System.RichtungPositiv", "System.EndschalterLinks",
          "System.EndschalterRechts", "System.ReferenzOffset", "System.Anwendermenge",
          "System.Antriebsmenge", "Feldbus.Adresse", "Feldbus.Baudrate"})
        EXPECT_EQ(valuesB.at(key), valuesA.at(key)) << key;
    EXPECT_EQ(valuesB.at("System.EndschalterLinks"), "-5000");
}

TEST_F(BatchTest, ExitCodes) {
    auto drive = Drive("d");
    const std::string pty = drive->Pty(), ours = File("ours.mkd"), older = File("older.mkd");
    ASSERT_EQ(RunBatch("-s " + ours + " " + pty).code, 0);
    std::string text = ReadBytes(ours);
    const size_t version = text.find("\r\nVersion=") + 10;
    WriteBytes(older, text.substr(0, version) + "2.1.9.9" + text.substr(text.find('\r', version)));
    // The page takes a quantity of 65100 (it fits 16 bits); the drive refuses it (above 65000).
    const size_t umrechnung = text.find("Umrechnung=") + 11;
    WriteBytes(File("refused.mkd"),
               text.substr(0, umrechnung) + "65100" + text.substr(text.find(',', umrechnung)));
    WriteBytes(File("foreign.mkd"), kForeignFile);
    fs::create_directories(m_dir / "ordner.mkd");

    struct CCase {
        const char* what;
        std::string line;
        int code;
    };
    const CCase cases[] = {
        {"save", "-s " + File("new.mkd") + " " + pty, 0},
        {"load at level 4", "-o4 -l " + ours + " -p vier " + pty, 0},
        {"load at level 3", "-o3 -l " + ours + " -p drei " + pty, 0},
        {"load at level 2", "/O2 /L " + ours + " /P zwei " + pty, 0},
        {"no such port", "-s " + File("x.mkd") + " /dev/svx-keine-schnittstelle", 100},
        {"wrong password", "-o4 -l " + ours + " -p falsch " + pty, 100},
        {"folder missing", "-s " + File("fehlt/x.mkd") + " " + pty, 200},
        {"a file where the folder should be", "-s " + ours + "/x.mkd " + pty, 200},
        {"no such file", "-o4 -l " + File("fehlt.mkd") + " -p vier " + pty, 300},
        {"a folder", "-o4 -l " + File("ordner.mkd") + " -p vier " + pty, 300},
        {"older version: question answered No", "-o4 -l " + older + " -p vier " + pty, 301},
        {"another program's file", "-o4 -l " + File("foreign.mkd") + " -p vier " + pty, 301},
        {"values the drive refuses", "-o4 -l " + File("refused.mkd") + " -p vier " + pty, 301},
    };
    for (const CCase& c : cases) {
        CBatchRun run = RunBatch(c.line);
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.said;
    }
    EXPECT_EQ(ReadBytes(ours), text); // the failed saves left it alone
    EXPECT_FALSE(fs::exists(m_dir / "fehlt"));
}

TEST_F(BatchTest, VersionQuestionIsAnsweredNoOnStderr) {
    auto drive = Drive("d", "System.EndschalterLinks=-5000\n");
    WriteBytes(File("foreign.mkd"), kForeignFile);
    CBatchRun run = RunBatch("-o4 -l " + File("foreign.mkd") + " -p vier " + drive->Pty());
    EXPECT_EQ(run.code, 301);
    EXPECT_NE(run.said.find("Unbekanntes Dateiformat.\nKonfigurator: MKD-Editor 1.4\n"
                            "Version: 2.1.9.9\n"),
              std::string::npos)
        << run.said;
    EXPECT_NE(run.said.find("Trotzdem laden ? -> Nein\n"), std::string::npos) << run.said;
    // Nothing of the file reached the drive.
    EXPECT_EQ(drive->Stop().at("System.EndschalterLinks"), "-5000");
}

TEST_F(BatchTest, FileFromAnotherProgramLoadsWithDefaultsAfterYes) {
    WriteBytes(File("foreign.mkd"), kForeignFile);
    CSvxApp app;
    CScriptUi ui;
    app.Dlg().SetUi(&ui);
    app.SetModified(true);
    ASSERT_TRUE(app.LoadFile(File("foreign.mkd"))); // offline: every section is taken
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("Konfigurator: MKD-Editor 1.4\nVersion: 2.1.9.9"),
              std::string::npos);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(app.HasFile());
    EXPECT_FALSE(app.IsModified());
    EXPECT_EQ(app.ConfigFile(), File("foreign.mkd"));

    auto& hard = dynamic_cast<CPageHard&>(*app.Pages()[CSvxApp::kPageService]);
    EXPECT_EQ(hard.GetHard(kHardMaxDrehzahl), 4200u);
    EXPECT_EQ(hard.GetHard(kHardVerknuepfzeit), 250u); // key written in Windows-1252
    EXPECT_EQ(hard.GetHard(kHardBremseVorhanden), 1u);
    EXPECT_EQ(hard.GetHard(kHardStromfaktor), 1000u); // missing keys: defaults
    EXPECT_EQ(hard.GetHard(kHardMaxMoment), 1100u);
    EXPECT_EQ(hard.GetHard(kHardTrennzeit), 0u);
    EXPECT_EQ(app.Dlg().GetFieldbusKind(), 3); // the file's "sV-Bus" section
    EXPECT_EQ(hard.GetFeldbus().m_nAdresse, 17u);

    auto& system = dynamic_cast<CPageSystem&>(*app.Pages()[CSvxApp::kPageSystem]);
    const SSystemSettings& s = system.Active();
    EXPECT_EQ(s[kAchse], 0);
    EXPECT_EQ(s[kEndschalterLinks], -2500);
    EXPECT_EQ(s[kEndschalterRechts], 0);
    EXPECT_EQ(s[kAntriebMenge], 5);
    EXPECT_EQ(s[kAntriebEinheit], 1); // "Motorumdrehung"
    EXPECT_EQ(s[kAnwenderMenge], 1);  // cut short: the defaults
    EXPECT_EQ(s[kAnwenderEinheit], 0);

    // Answered No: the load fails with message 215 and the file is not taken as current.
    CSvxApp second;
    CScriptUi no;
    no.answer = kIdNo;
    second.Dlg().SetUi(&no);
    EXPECT_FALSE(second.LoadFile(File("foreign.mkd")));
    ASSERT_EQ(no.messages.size(), 1u);
    EXPECT_EQ(no.messages[0], "Fehler beim Laden der Konfiguration aufgetreten!");
    EXPECT_FALSE(second.HasFile());
    EXPECT_EQ(second.ConfigFile(), "");
}

// Another tool converted the line ends of a saved file (CR only, or CR LF once more to CR CR LF)
// or saved it as Unicode: it loads with the same values as the file the program wrote.
TEST_F(BatchTest, FileConvertedByAnotherToolLoadsTheSameValues) {
    auto drive = Drive("a", kDriveAParameters);
    ASSERT_EQ(RunBatch("-s " + File("a.mkd") + " " + drive->Pty()).code, 0);
    const std::string saved = ReadBytes(File("a.mkd"));
    auto lineEnds = [&saved](const std::string& eol) {
        std::string out;
        for (size_t pos = 0, nl; (nl = saved.find("\r\n", pos)) != std::string::npos; pos = nl + 2)
            out += saved.substr(pos, nl - pos) + eol;
        return out;
    };
    // Loaded offline (every section is taken) and saved anew: what the pages hold.
    auto loadedAndSaved = [this](const std::string& bytes, const std::string& name) {
        WriteBytes(File(name), bytes);
        CSvxApp app;
        CScriptUi ui;
        app.Dlg().SetUi(&ui);
        EXPECT_TRUE(app.LoadFile(File(name))) << name;
        EXPECT_TRUE(ui.questions.empty() && ui.messages.empty()) << name; // no version question
        EXPECT_TRUE(app.SaveFile(File("wieder-" + name)));
        return WithoutSaveDate(ReadBytes(File("wieder-" + name)));
    };
    const std::string original = loadedAndSaved(saved, "original.mkd");
    ASSERT_NE(original.find("EndschalterLinks=-5000"), std::string::npos) << original;
    EXPECT_EQ(loadedAndSaved(lineEnds("\r"), "cr.mkd"), original);
    EXPECT_EQ(loadedAndSaved(lineEnds("\r\r\n"), "crcrlf.mkd"), original);
    const std::string unicode = svx::Utf8ToUtf16Le(svx::Cp1252ToUtf8(saved));
    EXPECT_EQ(loadedAndSaved("\xFF\xFE" + unicode, "unicode.mkd"), original);
}

// Nobody picks a drive on a bus of several: the question goes to stderr, and the job refuses
// the bus rather than save or load a drive nobody chose.
TEST_F(BatchTest, SeveralDrivesOnTheBusAreRefused) {
    CDrive bus(m_dir, "bus", "", 2);
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    CBatchRun run = RunBatch("-s " + File("bus.mkd") + " " + bus.Pty());
    EXPECT_EQ(run.code, 100) << run.said;
    EXPECT_NE(run.said.find("Antrieb wählen: [SVX 4030 PB  -S00001] [SVX 4030 PB  -S00002] -> "
                            "Abbrechen (mehrere Antriebe am Bus: kein Antrieb gewählt)\n"),
              std::string::npos)
        << run.said;
    EXPECT_FALSE(std::filesystem::exists(File("bus.mkd")));
}

#ifdef SVX_PROGRAM
// The program itself, without any display: the question on stderr, the exit status as the
// shell sees it (301 modulo 256), and --help saying how questions are answered.
TEST_F(BatchTest, ProgramAnswersTheVersionQuestionNo) {
    auto drive = Drive("d");
    WriteBytes(File("foreign.mkd"), kForeignFile);
    const std::string err = File("stderr.txt");
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= ") +
                      SVX_PROGRAM + " -o4 -l " + File("foreign.mkd") + " -p vier " + drive->Pty() +
                      " 2>" + err;
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 301 % 256);
    EXPECT_NE(ReadBytes(err).find("Trotzdem laden ? -> Nein"), std::string::npos);

    const std::string help = File("help.txt");
    status = std::system((std::string(SVX_PROGRAM) + " --help >" + help).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadBytes(help);
    EXPECT_NE(text.find("sicheren Wahl (Nein/Abbrechen)"), std::string::npos) << text;
    EXPECT_NE(text.find("300 als 44, 301 als 45"), std::string::npos) << text;
}
#endif

} // namespace
