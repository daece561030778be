// The batch jobs end to end against virtual drives over real pseudo-terminals: saving from one
// drive and loading into another, the exit codes, byte-stable files and a file written by
// another program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BatchRun.h"
#include "app/BatchUiHost.h"
#include "app/SvxApp.h"
#include "drivelink/Intelhex.h"
#include "drivelink/UiHost.h"
#include "pages/PageHard.h"
#include "pages/PageSystem.h"
#include "pages/SimLinePort.h"
#include "platform/Encoding.h"
#include "sim/SimBus.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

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

// 100 motion records, each different, and a homing set that differ from a new drive's.
std::string MotionParameters() {
    std::string text = "Referenz.Art=1\nReferenz.Start=2\nReferenz.StartPosition=3\n"
                       "Referenz.MaximalDrehzahl=-750\nReferenz.MaximalMoment=321\n"
                       "Referenz.AbsoluteResolverlage=77\n";
    for (int r = 0; r < 100; ++r) {
        // Memory order: Sollwert, Wartezeit, Moment, Drehzahl, Folgesatz, Reglerart, Richtung,
        // Bremse, Verzoegerung, Beschleunigung, ramps, sources.
        const int values[] = {r * 1000 + 1, r,     100 + r,     1000 + r, (r + 1) % 100,
                              r % 7,        r % 2, (r / 2) % 2, 2000 + r, 3000 + r,
                              r % 3,        2,     0,           0};
        text += "Fahrdatensatz." + std::to_string(r) + "=";
        for (size_t i = 0; i < std::size(values); ++i)
            text += std::to_string(values[i]) + (i + 1 < std::size(values) ? "," : "\n");
    }
    return text;
}

TEST_F(BatchTest, MotionRecordsAndHomingTravelToAnotherDrive) {
    auto a = Drive("a", MotionParameters());
    auto b = Drive("b");
    const std::string file = File("motion.mkd");
    ASSERT_EQ(RunBatch("-s " + file + " " + a->Pty()).code, 0);
    const std::string saved = ReadBytes(file);
    EXPECT_NE(saved.find("[Fahrdaten]\r\n0=Schleppfehler,Positiv,1,1000,100,3000,Linear,2000,"
                         "SinQuadrat,0,1,Nein,0,0\r\n1=Drehzahl,Negativ,1001,1001,101,3001,Sin,"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Referenz]\r\nArt=Marke\r\nStart=Manuell\r\n"
                         "StartPosition=Referenzoffset\r\nMaximalMoment=321\r\n"
                         "MaximalDrehzahl=-750\r\nAbsoluteResolverlage=77\r\n"),
              std::string::npos)
        << saved;

    CBatchRun load = RunBatch("-o4 -l " + file + " -p vier " + b->Pty());
    ASSERT_EQ(load.code, 0) << load.said;
    const auto valuesA = a->Stop(), valuesB = b->Stop();
    for (int r = 0; r < 100; ++r) {
        const std::string key = "Fahrdatensatz." + std::to_string(r);
        EXPECT_EQ(valuesB.at(key), valuesA.at(key)) << key;
    }
    for (const char* key :
         {"Referenz.Art", "Referenz.Start", "Referenz.StartPosition", "Referenz.MaximalDrehzahl",
          "Referenz.MaximalMoment", "Referenz.AbsoluteResolverlage"})
        EXPECT_EQ(valuesB.at(key), valuesA.at(key)) << key;
}

// The IO settings of a drive that uses its X4 IOs and an IO box: terms, outputs, polarities
// and functions all arrive in the second drive.
TEST_F(BatchTest, IoSectionsTravelFromOneDriveToAnother) {
    std::vector<int> x4 = {1, 0x8F, 0x40, 5, 0x81, 3, 0, 20, 0x83, 1, 23, 2, 9, 30, 4, 0, 30};
    x4.resize(50, 0);
    std::string x4Line = "X4=";
    for (size_t i = 0; i < x4.size(); ++i)
        x4Line += (i ? "," : "") + std::to_string(x4[i]);
    auto a = Drive("a", x4Line + "\nIoBox.Entprellzeit=40\nIoBox.BoxEingang=2\n"
                                 "IoBox.AntriebEingang=3\nIoBox.AntriebIO=130\n"
                                 "IoBox.AntriebIOPolaritaet=1\nIoBox.BoxAusgang=1024\n"
                                 "IoBox.StoerungPolaritaet=1\n");
    auto b = Drive("b");
    const std::string fromA = File("a.mkd"), fromB = File("b.mkd");
    ASSERT_EQ(RunBatch("-s " + fromA + " " + a->Pty()).code, 0);
    const std::string saved = ReadBytes(fromA);
    for (const char* line :
         {"[3IOs]\r\nO1=AktivLow,Referenz gesetzt\r\nO2=AktivHigh,Unbenutzt\r\n"
          "O4=AktivHigh,Endschalter links\r\n",
          "Referenzfahrt_starten=I1\r\n", "Zwischenhalt=/I2\r\n",
          "Zwischenhalt_stromlos.Set=(3,9)\r\nZwischenhalt_stromlos.Reset=1(4)\r\n",
          "[Tessaronyx]\r\n", "Stoerung=AktivLow\r\n", "Output=AktivHigh,Regelfehler\r\n",
          "EingangStart=freigeben,40\r\n",
          "[Servalonix]\r\nInputmultiplexer=SV1030\r\nInput=AktivHigh,Schnellstop\r\n"
          "Output=AktivLow,EndstufeAus\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;

    CBatchRun load = RunBatch("-o4 -l " + fromA + " -p vier " + b->Pty());
    ASSERT_EQ(load.code, 0) << load.said;
    ASSERT_EQ(RunBatch("-s " + fromB + " " + b->Pty()).code, 0);
    EXPECT_EQ(WithoutSaveDate(ReadBytes(fromB)), WithoutSaveDate(saved));

    const auto valuesA = a->Stop(), valuesB = b->Stop();
    EXPECT_EQ(valuesB.at("X4"), valuesA.at("X4"));
    for (const char* key :
         {"IoBox.Entprellzeit", "IoBox.BoxEingang", "IoBox.AntriebEingang", "IoBox.AntriebIO",
          "IoBox.AntriebIOPolaritaet", "IoBox.BoxAusgang", "IoBox.StoerungPolaritaet"})
        EXPECT_EQ(valuesB.at(key), valuesA.at(key)) << key;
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

    // A FIFO where the file should be: its open or read would wait for a writer for ever.
    const std::string fifo = File("rohr.mkd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string big = File("gross.mkd");
    WriteBytes(big, text);
    fs::resize_file(big, (64u << 20) + 1); // one byte over the limit, without writing it

    // Every failure ends with one line that says why; a clean job says nothing.
    struct CCase {
        const char* what;
        std::string line;
        int code;
        std::string why; // part of the last line on stderr
    };
    const CCase cases[] = {
        {"save", "-s " + File("new.mkd") + " " + pty, 0, ""},
        {"load at level 4", "-o4 -l " + ours + " -p vier " + pty, 0, ""},
        {"load at level 3", "-o3 -l " + ours + " -p drei " + pty, 0, ""},
        {"load at level 2", "/O2 /L " + ours + " /P zwei " + pty, 0, ""},
        {"no such port", "-s " + File("x.mkd") + " /dev/svx-keine-schnittstelle", 100,
         "Die Schnittstelle „/dev/svx-keine-schnittstelle“ ist nicht verfügbar."},
        {"wrong password", "-o4 -l " + ours + " -p falsch " + pty, 100,
         "Verbindung oder Anmeldung am Antrieb über „" + pty + "“ fehlgeschlagen."},
        {"folder missing", "-s " + File("fehlt/x.mkd") + " " + pty, 200,
         "Fehler beim Speichern der Konfiguration aufgetreten! „" + File("fehlt/x.mkd") +
             "“: Datei oder Verzeichnis nicht gefunden (2)."},
        {"a file where the folder should be", "-s " + ours + "/x.mkd " + pty, 200,
         "Kein Verzeichnis (20)."},
        {"no such file", "-o4 -l " + File("fehlt.mkd") + " -p vier " + pty, 300,
         "„" + File("fehlt.mkd") +
             "“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden (2)."},
        {"a folder", "-o4 -l " + File("ordner.mkd") + " -p vier " + pty, 300,
         "kann nicht geöffnet werden: Ist ein Verzeichnis (21)."},
        {"older version: question answered No", "-o4 -l " + older + " -p vier " + pty, 301,
         "Fehler beim Laden der Konfiguration aufgetreten! „" + older +
             "“: Dateiformat unbekannt, das Laden wurde nicht bestätigt."},
        {"another program's file", "-o4 -l " + File("foreign.mkd") + " -p vier " + pty, 301,
         "Dateiformat unbekannt"},
        {"values the drive refuses", "-o4 -l " + File("refused.mkd") + " -p vier " + pty, 301,
         "nicht alle Werte wurden übernommen."},
        {"over the size limit", "-o4 -l " + big + " -p vier " + pty, 301, "Datei zu groß (27)."},
        {"saving into a FIFO", "-s " + fifo + " " + pty, 200,
         "„" + fifo + "“: Keine reguläre Datei (FIFO, Gerätedatei oder Socket)."},
        {"loading a FIFO", "-o4 -l " + fifo + " -p vier " + pty, 300,
         "„" + fifo +
             "“ kann nicht geöffnet werden: Keine reguläre Datei (FIFO, Gerätedatei "
             "oder Socket)."},
    };
    for (const CCase& c : cases) {
        CBatchRun run = RunBatch(c.line);
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.said;
        if (c.code == 0) {
            EXPECT_EQ(run.said, "") << c.what;
            continue;
        }
        const std::string last = run.LastLine();
        EXPECT_NE(last.find(c.why), std::string::npos) << c.what << "\n" << run.said;
        EXPECT_EQ(last.rfind("pendravisor: ", 0), 0u) << last;
        const std::string tail = " (Rückgabewert " + std::to_string(c.code) + ")\n";
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), tail.size())), tail) << last;
    }
    EXPECT_EQ(ReadBytes(ours), text); // the failed saves left it alone
    EXPECT_FALSE(fs::exists(m_dir / "fehlt"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A file saved from one drive, set against that drive and against another one: the keys
// that differ on stdout, the verdict in the exit code, and the drive left as it was.
TEST_F(BatchTest, CompareSaysWhetherTheFileWouldChangeTheDrive) {
    auto a = Drive("a", kDriveAParameters);
    auto b = Drive("b");
    const std::string fromA = File("a.mkd");
    ASSERT_EQ(RunBatch("-s " + fromA + " " + a->Pty()).code, 0);

    struct CCase {
        const char* what;
        std::string line;
        int code;
        std::string printed;
        std::string why = {}; // part of the last line on stderr
    };
    const CCase cases[] = {
        {"the drive it came from", "--compare " + fromA + " -o4 -p vier " + a->Pty(), 0, ""},
        {"another drive", "-o4 --compare " + fromA + " -p vier " + b->Pty(), 1,
         "sV-Bus/Busadresse: file=17 drive=3\n"
         "sV-Bus/Baudrate: file=19k2 drive=187k5\n"
         "System/Achse: file=Rund drive=Linear\n"
         "System/RichtungPositiv: file=Rechts drive=Links\n"
         "System/EndschalterLinks: file=-5000 drive=0\n"
         "System/EndschalterRechts: file=7000 drive=0\n"
         "System/ReferenzOffset: file=123 drive=0\n"
         "System/Umrechnung: file=3,Motorumdrehung,10,Umdrehung "
         "drive=1,Motorumdrehung,1,Umdrehung\n"},
        {"level 3 loads neither System nor the bus",
         "--compare " + fromA + " -o3 -p drei " + b->Pty(), 0, ""},
        {"no such file", "--compare " + File("fehlt.mkd") + " -o4 -p vier " + b->Pty(), 300, "",
         "kann nicht geöffnet werden"},
        {"wrong password", "--compare " + fromA + " -o4 -p falsch " + b->Pty(), 100, "",
         "Anmeldung am Antrieb"},
    };
    for (const CCase& c : cases) {
        CBatchRun run = RunBatch(c.line);
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.said;
        EXPECT_EQ(run.printed, c.printed) << c.what;
        if (c.why.empty())
            EXPECT_EQ(run.said, "") << c.what;
        else
            EXPECT_NE(run.LastLine().find(c.why), std::string::npos) << c.what << run.said;
    }
    EXPECT_EQ(b->Stop().at("System.EndschalterLinks"), "0"); // nothing was loaded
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

// The drive in-process, which no longer answers when the job logs out.
class CNoLogoutPort : public CSimLinePort {
public:
    using CSimLinePort::CSimLinePort;
    bool Transfer(std::string& text, int count) override {
        if (text.rfind(":00FE00", 0) != 0) return CSimLinePort::Transfer(text, count);
        text.clear();
        return true;
    }
};

TEST_F(BatchTest, AMisbehavingPeerIsNamedAndALateFailureKeepsTheSuccess) {
    // The serial port gives up on a reply without "@" at its end, and on more than 400
    // characters of noise.
    struct {
        const char* what;
        std::string reply;
        bool ok;
    } const peers[] = {
        {"scan reply with @ in the middle", ":00100101EE@\r\n", true},
        {"endless line noise", std::string(401, '~'), false},
    };
    for (const auto& p : peers) {
        CBatchRun run = RunBatch("-s " + File("x.mkd") + " COM1", [&p](const std::string&) {
            return std::make_unique<CFixedPeer>(p.reply, p.ok);
        });
        EXPECT_EQ(run.code, 100) << p.what;
        EXPECT_EQ(run.said, "pendravisor: Übertragungsfehler aufgetreten.\n"
                            "pendravisor: Verbindung oder Anmeldung am Antrieb über „COM1“ "
                            "fehlgeschlagen. (Rückgabewert 100)\n")
            << p.what;
    }
    EXPECT_FALSE(fs::exists(File("x.mkd")));

    CSimBus bus;
    CBatchRun run = RunBatch("-s " + File("ok.mkd") + " COM1", [&bus](const std::string&) {
        return std::make_unique<CNoLogoutPort>(bus);
    });
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.said, "pendravisor: Keine Kommunikation mit dem Antrieb möglich!\n"
                        "pendravisor: Der Auftrag selbst war erfolgreich (Rückgabewert 0).\n");
    EXPECT_TRUE(fs::exists(File("ok.mkd")));
}

// A drive's own text on its way to the terminal: shown with its control characters escaped.
TEST_F(BatchTest, WhatTheDriveSaysReachesTheTerminalEscaped) {
    CIntelHex refusal;
    refusal.SetCode(0xFFFF);
    const std::string text = "\x1B]0;x\x07\x1B[2JFalsch";
    refusal.AddBytes("\x00\x05", 2);
    refusal.AddBytes(text.data(), int(text.size()));
    CBatchRun run =
        RunBatch("--compare " + File("a.mkd") + " -o4 -p x COM1", [&refusal](const std::string&) {
            return std::make_unique<CFixedPeer>(refusal.Format() + "\r@", true);
        });
    EXPECT_EQ(run.code, 100);
    EXPECT_NE(run.said.find("pendravisor: \\x1B]0;x\\x07\\x1B[2JFalsch\n"), std::string::npos)
        << run.said;
    EXPECT_EQ(run.said.find('\x1B'), std::string::npos);
    EXPECT_EQ(run.printed, "");
}

// A drive with an I/O bus: its identity gives the I/O-bus feature. Until the I/O-bus page
// exists the job has nothing of the bus to read or write, and saves and loads as any other.
TEST_F(BatchTest, DriveWithAnIoBusSavesAndLoads) {
    CDrive drive(m_dir, "veran", "Feldbus.Adresse=23\n", 1, ESimProfile::IoBus);
    std::string error;
    ASSERT_TRUE(drive.Start(&error)) << error;
    const std::string file = File("veran.mkd");
    CBatchRun save = RunBatch("-s " + file + " " + drive.Pty());
    ASSERT_EQ(save.code, 0) << save.said;
    EXPECT_EQ(save.said, "");
    const std::string text = ReadBytes(file);
    EXPECT_NE(text.find("SoftwareVersion=2.16a\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[sV-Bus]\r\nBusadresse=23\r\n"), std::string::npos) << text;

    CBatchRun load = RunBatch("-o4 -l " + file + " -p vier " + drive.Pty());
    EXPECT_EQ(load.code, 0) << load.said;
    EXPECT_EQ(load.said, "");
}

// The controller set of one drive, saved and loaded into another, is the same set there: gains,
// windows, ramps and reactions (values the file's decimals carry exactly).
TEST_F(BatchTest, ControllerSetTravelsIntoASecondDrive) {
    const char* const kRegler[][2] = {
        {"KL", "4096"},
        {"KP", "2112"},
        {"Tn", "9000"},
        {"Tv", "3000"},
        {"Ta", "500"},
        {"MaxDrehzahl", "4500"},
        {"MaxMoment", "2500"},
        {"Positionierfenster", "20"},
        {"Schleppfehlerfenster", "8000"},
        {"Lageregelungsendezeit", "750"},
        {"RampePositiv", "40000"},
        {"RampeNegativ", "45000"},
        {"SchnellstoppRampe", "120000"},
        {"SchnellstoppOption", "7"},
        {"Stoerung", "4"},
    };
    std::string parameters;
    for (const auto& [key, value] : kRegler)
        parameters += std::string("Regler.") + key + "=" + value + "\n";
    auto a = Drive("a", parameters);
    auto b = Drive("b");
    const std::string fromA = File("a.mkd"), fromB = File("b.mkd");
    ASSERT_EQ(RunBatch("-s " + fromA + " " + a->Pty()).code, 0);
    const std::string saved = ReadBytes(fromA);
    EXPECT_NE(saved.find("[LageRegler]\r\nKp=0.250\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Schnellstop=120000,MaxMoment,Halten\r\nStoerung=MaxRampe\r\n"),
              std::string::npos)
        << saved;

    CBatchRun load = RunBatch("-o4 -l " + fromA + " -p vier " + b->Pty());
    ASSERT_EQ(load.code, 0) << load.said;
    ASSERT_EQ(RunBatch("-s " + fromB + " " + b->Pty()).code, 0);
    EXPECT_EQ(WithoutSaveDate(ReadBytes(fromB)), WithoutSaveDate(saved));

    const auto valuesA = a->Stop(), valuesB = b->Stop();
    for (const auto& [key, value] : kRegler) {
        const std::string name = std::string("Regler.") + key;
        EXPECT_EQ(valuesA.at(name), value) << name;
        EXPECT_EQ(valuesB.at(name), value) << name;
    }
}

#ifdef SVX_PROGRAM
// Lines a script may write: each gives its exit code and its reason on stderr, none opens a
// window, and none touches the file it names to be loaded.
TEST_F(BatchTest, ProgramRefusesOrRunsEveryLineWithoutADisplay) {
    auto drive = Drive("d");
    const std::string pty = drive->Pty(), ours = File("ours.mkd");
    ASSERT_EQ(RunBatch("-s " + ours + " " + pty).code, 0);
    const std::string text = ReadBytes(ours);
    WriteBytes(File("foreign.mkd"), kForeignFile);
    const std::string odd = File("a \"b\", c.mkd");
    const char* usage = "Aufruf: pendravisor";

    struct CCase {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string said; // part of stderr
        std::string input = {};
        std::vector<std::string> env = {};
    };
    const CCase cases[] = {
        {"-o1 with -l would save into the file",
         {"-o1", "-l", ours, pty},
         2,
         "speichert aber in die Datei"},
        {"-s with -l", {"-s", ours, "-l", ours, pty}, 2, "speichert aber in die Datei"},
        {"no interface", {"-s", File("x.mkd")}, 2, "Die Schnittstelle fehlt"},
        {"level out of range", {"-o5", "-l", ours, pty}, 2, "Level 1 bis 4"},
        {"-h", {"-h"}, 2, "Unbekannte Option „-h“"},
        {"-x", {"-x"}, 2, "Unbekannte Option „-x“"},
        {"no options: the window, but no display", {}, 1, "Kein Bildschirm erreichbar"},
        {"a display that cannot be reached",
         {},
         1,
         "Kein Bildschirm erreichbar",
         "",
         {"DISPLAY=:97"}},
        {"version question answered No",
         {"-o4", "-l", File("foreign.mkd"), "-p", "vier", pty},
         301 % 256,
         "Trotzdem laden ? -> Nein"},
        {"a quote in the password",
         {"-o4", "-l", ours, "-p", "\"geh", pty},
         100,
         "Falsches Passwort"},
        {"quote and blank in the password",
         {"-o4", "-l", ours, "-p", "a\"b c", pty},
         100,
         "Falsches Passwort"},
        {"quote, blank and comma in the file name", {"-s", odd, pty}, 0, ""},
        {"password from standard input", {"-o4", "-l", ours, "-p", "-", pty}, 0, "", "vier\n"},
        {"no password on standard input",
         {"-o4", "-l", ours, "-p", "-", pty},
         2,
         "Kein Passwort auf der Standardeingabe"},
        {"password from the environment",
         {"-o4", "-l", ours, pty},
         0,
         "",
         "",
         {"PENDRAVISOR_PASSWORD=vier"}},
        {"compare with the drive the file came from",
         {"--compare", ours, "-o4", "-p", "vier", pty},
         0,
         ""},
        {"compare without a level", {"--compare", ours, pty}, 2, "braucht den Level"},
        {"compare with -l", {"--compare", ours, "-o4", "-l", ours, pty}, 2, "ohne -s, -l"},
    };
    for (const CCase& c : cases) {
        CProgramRun run = RunProgram(m_dir, c.args, c.input, c.env);
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.err;
        if (c.said.empty())
            EXPECT_EQ(run.err, "") << c.what;
        else
            EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
        // A line that forms no job shows the usage with its reason.
        const bool lineError = c.code == 2 && c.said.rfind("Kein Passwort", 0) != 0;
        EXPECT_EQ(run.err.find(usage) != std::string::npos, lineError) << c.what;
    }
    EXPECT_EQ(ReadBytes(ours), text);
    EXPECT_TRUE(fs::exists(odd));
}

// A password given with -p leaves the process list as soon as the program has read it, long
// before the job ends (here: waiting on a silent drive).
TEST_F(BatchTest, ProgramWipesThePasswordFromItsArguments) {
    auto drive = Drive("d");
    drive->Silent();
    bool wiped = false;
    RunProgram(m_dir, {"-o4", "-l", File("a.mkd"), "-p", "geheim7", drive->Pty()}, {}, {},
               [&wiped](pid_t pid) {
                   const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
                   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                   while (!wiped && std::chrono::steady_clock::now() < deadline) {
                       const std::string args = ReadBytes(cmdline);
                       // The program's own arguments, once it runs, without the password.
                       wiped = args.find("-o4") != std::string::npos &&
                               args.find("geheim7") == std::string::npos;
                       if (!wiped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   }
                   ::kill(pid, SIGKILL);
               });
    EXPECT_TRUE(wiped);
}

TEST_F(BatchTest, HelpPutsTheSaferPasswordFormsFirst) {
    const std::string help = File("help.txt");
    int status = std::system((std::string(SVX_PROGRAM) + " --help >" + help).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadBytes(help);
    EXPECT_NE(text.find("sicheren Wahl (Nein/Abbrechen)"), std::string::npos) << text;
    EXPECT_NE(text.find("300 als 44, 301 als 45"), std::string::npos) << text;
    const size_t stdinForm = text.find("  -p -"), direct = text.find("  -p PASSWORT");
    ASSERT_NE(direct, std::string::npos);
    EXPECT_LT(stdinForm, direct);
    EXPECT_LT(text.find("PENDRAVISOR_PASSWORD"), direct);
}
#endif

} // namespace
