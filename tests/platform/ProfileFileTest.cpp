#include "platform/ProfileFile.h"
#include "platform/SysError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file "saved as Unicode": the byte order mark, then UTF-16LE.
std::string Utf16(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "svxprofileXXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }
    size_t Entries() const {
        return size_t(std::distance(fs::directory_iterator(m_path), fs::directory_iterator()));
    }

private:
    fs::path m_path;
};

// A file as another program might have left it: LF line ends, a comment, blanks around the
// equals sign, a quoted value, a line without "=", and a second section of the same name.
const char kFile[] = "; Kopf\n"
                     "[Antrieb]\n"
                     "Options=5\n"
                     "Hardware = 0x40 \n"
                     "Pfad=/home/technik/anlage.mkd\n"
                     "Zitat=\"a b\"\n"
                     "ohne Gleichheitszeichen\n"
                     "\n"
                     "[COM]\n"
                     "COMNR=2\n"
                     "[antrieb]\n"
                     "Options=9\n";

TEST(ProfileFile, ReadsWithTheWindowsSemantics) {
    CProfileDoc doc;
    doc.SetBytes(kFile);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        size_t size;
        std::string text;
        size_t count;
    } cases[] = {
        {"ANTRIEB", "options", "x", 100, "5", 1},       // case-insensitive, first section wins
        {"Antrieb", "Hardware", "x", 100, "0x40", 4},   // blanks around name and value dropped
        {"Antrieb", "Zitat", "x", 100, "a b", 3},       // a quoted value loses its quotes
        {"Antrieb", "Fehlt", "dflt  ", 100, "dflt", 4}, // default without trailing blanks
        {"Fehlt", "Options", nullptr, 100, "", 0},      // no default: empty
        {"Antrieb", "Pfad", "x", 5, "/hom", 4},         // cut to size - 1
        {"Antrieb", "Pfad", "x", 1, "", 0},
        {"Antrieb", "Pfad", "x", 0, "", 0},
        {"Fehlt", "x", "lang", 3, "la", 2}, // the default is cut as well
        {"Antrieb", nullptr, "x", 100, std::string("Options\0Hardware\0Pfad\0Zitat\0", 28), 28},
        {"Antrieb", nullptr, "x", 12, std::string("Options\0Har", 10), 10}, // list: size - 2
        {nullptr, nullptr, "x", 100, std::string("Antrieb\0COM\0antrieb\0", 20), 20},
        {"Fehlt", nullptr, "x", 100, "", 0},
    };
    for (const Case& c : cases) {
        std::string out = "vorher";
        size_t n = doc.GetString(c.section, c.key, c.def, out, c.size);
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" +
                     (c.key ? c.key : "(null)") + " size " + std::to_string(c.size));
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(n, c.count);
    }
}

// Files as other tools leave them (line ends converted, saved as Unicode, empty numbers) and
// their neighbours: what Windows gives for each, a read's text and count, or a write's bytes.
TEST(ProfileFile, FilesFromOtherToolsGiveWhatWindowsGives) {
    using Op = std::function<std::string(CProfileDoc&)>;
    auto read = [](const char* section, const char* key, const char* def, size_t size = 256) -> Op {
        return [=](CProfileDoc& doc) {
            std::string out;
            size_t n = doc.GetString(section, key, def, out, size);
            return out + "|" + std::to_string(n);
        };
    };
    auto readInt = [](const char* section, const char* key, int def) -> Op {
        return [=](CProfileDoc& doc) { return std::to_string(doc.GetInt(section, key, def)); };
    };
    auto write = [](const char* section, const char* key, const char* value) -> Op {
        return [=](CProfileDoc& doc) {
            doc.WriteString(section, key, value);
            return doc.Bytes();
        };
    };
    const Op achse = read("System", "Achse", "Rund");
    const std::string crOnly = "[System]\rAchse=Linear\r[COM]\rCOMNR=2\r";
    const std::string twice = "[System]\r\nAchse=Linear\r\n[SYSTEM]\r\nAchse=Rund\r\n";
    const std::string unicode = Utf16(u"[System]\r\nAchse=Linear\r\n");
    struct Case {
        const char* what;
        std::string file;
        Op op;
        std::string result;
    } cases[] = {
        {"CR LF", "[System]\r\nAchse=Linear\r\n", achse, "Linear|6"},
        {"LF", "[System]\nAchse=Linear\n", achse, "Linear|6"},
        {"CR CR LF", "[System]\r\r\nAchse=Linear\r\r\n", achse, "Linear|6"},
        {"CR", "[System]\rAchse=Linear\r", achse, "Linear|6"},
        {"LF CR", "[System]\n\rAchse=Linear\n\r", achse, "Linear|6"},
        {"CR, no line end at the end", "[Version]\rVersion=3, 0, 0, 0",
         read("Version", "Version", ""), "3, 0, 0, 0|10"},
        {"quoted value, buffer fits exactly", "[S]\r\nZitat=\"abc\"\r\n", read("S", "Zitat", "", 4),
         "abc|3"},
        {"first of two sections", twice, read("system", "ACHSE", "x"), "Linear|6"},
        {"first of two sections written", twice, write("system", "achse", "Rund"),
         "[System]\r\nAchse=Rund\r\n[SYSTEM]\r\nAchse=Rund\r\n"},

        {"CR CR LF: changed in place", "[System]\r\r\nAchse=Linear\r\r\n",
         write("System", "Achse", "Rund"), "[System]\r\r\nAchse=Rund\r\r\n"},
        {"CR: changed in place", crOnly, write("System", "Achse", "Rund"),
         "[System]\rAchse=Rund\r[COM]\rCOMNR=2\r"},
        {"CR: new key at the end of its section", crOnly, write("System", "Neu", "1"),
         "[System]\rAchse=Linear\rNeu=1\r\n[COM]\rCOMNR=2\r"},
        {"CR: deleting the first section keeps the next", crOnly, write("System", nullptr, nullptr),
         "[COM]\rCOMNR=2\r"},
        {"CR: new line after a last line without line end", "[COM]\rCOMNR=2",
         write("COM", "Baud", "9600"), "[COM]\rCOMNR=2\r\nBaud=9600\r\n"},

        {"UTF-16", unicode, achse, "Linear|6"},
        {"UTF-16, CR only", Utf16(u"[System]\rAchse=Linear\r"), achse, "Linear|6"},
        {"UTF-16, a letter Windows-1252 lacks", Utf16(u"[Version]\r\nGerätekennung=Ω-Achse\r\n"),
         read("VERSION", "GERÄTEKENNUNG", ""), "?-Achse|7"},
        {"UTF-16, a name Windows-1252 lacks", Utf16(u"[Ω]\r\nk=1\r\n"), read("?", "k", "x"), "x|1"},
        {"UTF-16, odd byte at the end", Utf16(u"[S]\r\nk=1") + "x", read("S", "k", ""), "1|1"},
        {"UTF-16: changed in UTF-16", unicode, write("System", "Achse", "Rund"),
         Utf16(u"[System]\r\nAchse=Rund\r\n")},
        {"UTF-16: new key in UTF-16", unicode, write("System", "Einheit", "µm"),
         Utf16(u"[System]\r\nAchse=Linear\r\nEinheit=µm\r\n")},
        {"UTF-16: new section in UTF-16", unicode, write("COM", "COMNR", "2"),
         Utf16(u"[System]\r\nAchse=Linear\r\n[COM]\r\nCOMNR=2\r\n")},

        {"number", "[SYSTEM]\r\nPERIOD=250 ms\r\n", readInt("SYSTEM", "PERIOD", 600), "250"},
        {"number: empty", "[SYSTEM]\r\nPERIOD=\r\n", readInt("SYSTEM", "PERIOD", 600), "600"},
        {"number: empty quotes", "[SYSTEM]\r\nPERIOD=\"\"\r\n", readInt("SYSTEM", "PERIOD", 600),
         "600"},
        {"number: missing", "[SYSTEM]\r\n", readInt("SYSTEM", "PERIOD", 600), "600"},
        {"number: 0", "[SYSTEM]\r\nPERIOD=0\r\n", readInt("SYSTEM", "PERIOD", 600), "0"},
        {"number: -1", "[SYSTEM]\r\nPERIOD=-1\r\n", readInt("SYSTEM", "PERIOD", 600), "4294967295"},
        {"number: no digits", "[SYSTEM]\r\nPERIOD=x\r\n", readInt("SYSTEM", "PERIOD", 600), "0"},
        {"a NUL ends the value", std::string("[S]\r\nk=ab \0cd\r\n", 16), read("S", "k", ""),
         "ab|2"},
        {"a NUL after quotes", std::string("[S]\r\nk='a b'\0cd'\r\n", 18), read("S", "k", ""),
         "a b|3"},
        {"number: CR CR LF", "[SYSTEM]\r\r\nPERIOD=250\r\r\n", readInt("SYSTEM", "PERIOD", 600),
         "250"},
        // Numbers that fit no 32 bits take the default instead of wrapping.
        {"number: largest unsigned", "[A]\r\nN=4294967295\r\n", readInt("A", "N", 7), "4294967295"},
        {"number: one above", "[A]\r\nN=4294967296\r\n", readInt("A", "N", 7), "7"},
        {"number: smallest signed", "[A]\r\nN=-2147483648\r\n", readInt("A", "N", 7), "2147483648"},
        {"number: one below", "[A]\r\nN=-2147483649\r\n", readInt("A", "N", 7), "7"},
        {"number: beyond 64 bits", "[A]\r\nN=99999999999999999999\r\n", readInt("A", "N", 7), "7"},
    };
    for (const Case& c : cases) {
        CProfileDoc doc;
        doc.SetBytes(c.file);
        EXPECT_EQ(c.op(doc), c.result) << c.what;
    }
}

TEST(ProfileFile, WritesInPlaceAppendsAndDeletes) {
    CProfileDoc doc;
    doc.SetBytes(kFile);
    EXPECT_TRUE(doc.WriteString("antrieb", "OPTIONS", "7")); // replaced, spelling kept
    EXPECT_TRUE(doc.WriteString("Antrieb", "Neu", "1"));     // before the blank line
    EXPECT_TRUE(doc.WriteString("Antrieb", "Zitat", nullptr));
    EXPECT_TRUE(doc.WriteString("Antrieb", "Fehlt", nullptr)); // deleting nothing is fine
    EXPECT_TRUE(doc.WriteString("Com", nullptr, nullptr));     // whole section
    EXPECT_TRUE(doc.WriteString("Neu", "Schlüssel", "Wert"));  // new section at the end
    EXPECT_TRUE(doc.WriteString("Fehlt", nullptr, nullptr));
    EXPECT_FALSE(doc.WriteString(nullptr, "k", "v"));
    // A text with a line break cannot start a section of its own.
    EXPECT_TRUE(doc.WriteString("Neu", "Kennung", "SV\r\n[Service]\nStromfaktor=1"));
    // Lines of the file keep their LF; lines of ours get CR LF.
    EXPECT_EQ(doc.Bytes(), "; Kopf\n"
                           "[Antrieb]\n"
                           "Options=7\n"
                           "Hardware = 0x40 \n"
                           "Pfad=/home/technik/anlage.mkd\n"
                           "ohne Gleichheitszeichen\n"
                           "Neu=1\r\n"
                           "\n"
                           "[antrieb]\n"
                           "Options=9\n"
                           "[Neu]\r\n"
                           "Schl\xFCssel=Wert\r\n"
                           "Kennung=SV  [Service] Stromfaktor=1\r\n");
    // The first match stays the first match: the second [antrieb] is untouched.
    EXPECT_EQ(doc.GetValue("ANTRIEB", "Options"), "7");
}

TEST(ProfileFile, EmptyDocumentGrowsSectionBySection) {
    CProfileDoc doc;
    doc.WriteString("Version", "Version", "3. 0. 0. 0");
    doc.WriteString("System", "Achse", "Rund");
    doc.WriteString("Version", "Konfigurator", "pendravisor");
    EXPECT_EQ(doc.Bytes(), "[Version]\r\nVersion=3. 0. 0. 0\r\nKonfigurator=pendravisor\r\n"
                           "[System]\r\nAchse=Rund\r\n");
}

TEST(ProfileFile, Windows1252OnDiskUtf8InTheProgram) {
    TempDir dir;
    fs::path file = dir.Path() / "umlaut.mkd";
    CProfileDoc doc;
    doc.WriteString("System", "Einheit", "µm");
    doc.WriteString("DrehzahlRegler", "Störung", "SchnellstopRampe");
    ASSERT_TRUE(doc.Save(file.string()));
    EXPECT_EQ(ReadBytes(file), "[System]\r\nEinheit=\xB5m\r\n"
                               "[DrehzahlRegler]\r\nSt\xF6rung=SchnellstopRampe\r\n");

    CProfileDoc back;
    ASSERT_TRUE(back.Load(file.string()));
    EXPECT_EQ(back.GetValue("system", "einheit"), "µm");
    EXPECT_EQ(back.GetValue("DREHZAHLREGLER", "STÖRUNG"), "SchnellstopRampe");
    std::string out;
    EXPECT_EQ(back.GetString("System", "Einheit", "", out, 100), 2u); // characters, not bytes
    EXPECT_EQ(back.Bytes(), ReadBytes(file));                         // byte-stable
}

TEST(ProfileFile, LoadOfAMissingFileIsAnEmptyDocument) {
    TempDir dir;
    CProfileDoc doc;
    doc.SetBytes("[x]\r\n");
    EXPECT_TRUE(doc.Load((dir.Path() / "neu.ini").string()));
    EXPECT_TRUE(doc.Empty());
    errno = 0;
    EXPECT_FALSE(doc.Load(dir.Path().string())); // a folder cannot be read as a file
    EXPECT_NE(errno, 0);
}

// The commit writes a temporary file and renames it; every failure is reported with its
// errno and leaves the previous file byte for byte, with no temporary file left behind.
TEST(ProfileFile, FailedCommitKeepsTheOldFile) {
    TempDir dir;
    fs::path file = dir.Path() / "alt.mkd";
    const std::string old = "[Version]\r\nVersion=2. 2. 0. 0\r\n";
    WriteBytes(file, old);

    CProfileDoc doc;
    ASSERT_TRUE(doc.Load(file.string()));
    doc.WriteString("Fahrdaten", "Gross", std::string(4096, '1').c_str());

    // Disk full: the file size limit hits root as well.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    errno = 0;
    bool saved_ok = doc.Save(file.string());
    int err = errno;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(dir.Entries(), 1u);

    // The name is taken by a folder: the rename fails.
    fs::create_directory(dir.Path() / "ordner.mkd");
    errno = 0;
    EXPECT_FALSE(doc.Save((dir.Path() / "ordner.mkd").string()));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(dir.Entries(), 2u);

    // The folder is a file: nothing can be created.
    errno = 0;
    EXPECT_FALSE(doc.Save((file / "x.mkd").string()));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(ReadBytes(file), old);

    // And a commit that can succeed replaces the file and keeps its permissions.
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(doc.Save(file.string()));
    EXPECT_EQ(ReadBytes(file), doc.Bytes());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), 2u);
}

// Something at the path that is no file: a FIFO would hold the read until a writer comes, a
// device might never end it. Each is refused at once with its reason.
TEST(ProfileFile, NoFileAtThePathIsRefusedAtOnce) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "rohr.mkd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir.Path() / "link.mkd");
    struct {
        std::string path;
        int error;
    } const cases[] = {
        {fifo.string(), svx::kErrNotRegularFile},
        {(dir.Path() / "link.mkd").string(), svx::kErrNotRegularFile},
        {"/dev/null", svx::kErrNotRegularFile},
        {dir.Path().string(), EISDIR},
    };
    for (const auto& c : cases) {
        CProfileDoc doc;
        errno = 0;
        EXPECT_FALSE(doc.Load(c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_EQ(svx::SysErrorText(svx::kErrNotRegularFile),
              "Keine reguläre Datei (FIFO, Gerätedatei oder Socket)");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A save killed while it wrote leaves its temporary file; the next save to the same file
// removes it. The temporary file of a save still running elsewhere (it holds its lock), files
// that only look alike, the temporary files of other files and other kinds of entry stay.
TEST(ProfileFile, SaveRemovesTheTemporaryFilesOfKilledSaves) {
    TempDir dir;
    const fs::path file = dir.Path() / "a.mkd";
    WriteBytes(file, "[a]\r\nb=1\r\n");
    const char* stale[] = {".a.mkd.Xy12Zq", ".a.mkd.000000"};
    const char* kept[] = {".a.mkd.Run123", ".b.mkd.Xy12Zq", ".a.mkd.Xy12Z",  ".a.mkd.Xy12Zq~",
                          "a.mkd.Xy12Zq",  ".a.mkd.Dir123", ".a.mkd.Lnk123", ".a.mkd.Fif123"};
    for (const char* name : stale)
        WriteBytes(dir.Path() / name, "[a]\r\nb=");
    for (const char* name :
         {".a.mkd.Run123", ".b.mkd.Xy12Zq", ".a.mkd.Xy12Z", ".a.mkd.Xy12Zq~", "a.mkd.Xy12Zq"})
        WriteBytes(dir.Path() / name, "[a]\r\n");
    fs::create_directory(dir.Path() / ".a.mkd.Dir123");
    fs::create_symlink(dir.Path() / ".a.mkd.Run123", dir.Path() / ".a.mkd.Lnk123");
    ASSERT_EQ(::mkfifo((dir.Path() / ".a.mkd.Fif123").c_str(), 0600), 0);
    // Another instance in the middle of its save.
    const int running = ::open((dir.Path() / ".a.mkd.Run123").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    CProfileDoc doc;
    ASSERT_TRUE(doc.Load(file.string()));
    doc.WriteString("a", "b", "2");
    ASSERT_TRUE(doc.Save(file.string()));
    ::close(running);
    EXPECT_EQ(ReadBytes(file), "[a]\r\nb=2\r\n");
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.Path() / name))) << name;
    EXPECT_EQ(dir.Entries(), 1u + std::size(kept));
}

TEST(ProfileFile, SaveThroughALinkReplacesTheTarget) {
    TempDir dir;
    fs::path target = dir.Path() / "ziel.ini";
    fs::path link = dir.Path() / "link.ini";
    WriteBytes(target, "[a]\r\nb=1\r\n");
    fs::create_symlink(target, link);
    CProfileDoc doc;
    ASSERT_TRUE(doc.Load(link.string()));
    doc.WriteString("a", "b", "2");
    ASSERT_TRUE(doc.Save(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "[a]\r\nb=2\r\n");
}

TEST(ProfileFile, SettingsFileFunctionsCommitAtOnce) {
    TempDir dir;
    std::string ini = (dir.Path() / "Pendravisor.ini").string();
    std::string out;
    EXPECT_EQ(svx::GetPrivateProfileString("COM", "COMNR", "", out, 256, ini), 0u);
    EXPECT_EQ(svx::GetPrivateProfileInt("SYSTEM", "PERIOD", -1, ini), 0xFFFFFFFFu);

    ASSERT_TRUE(svx::WritePrivateProfileString("COM", "COMNR", "COM2", ini));
    ASSERT_TRUE(svx::WritePrivateProfileString("SYSTEM", "PERIOD", "-1", ini));
    ASSERT_TRUE(svx::WritePrivateProfileString("Antrieb", "Options", "17 Rest", ini));
    EXPECT_EQ(ReadBytes(ini), "[COM]\r\nCOMNR=COM2\r\n[SYSTEM]\r\nPERIOD=-1\r\n"
                              "[Antrieb]\r\nOptions=17 Rest\r\n");
    EXPECT_EQ(svx::GetPrivateProfileString("com", "comnr", "", out, 256, ini), 4u);
    EXPECT_EQ(out, "COM2");
    EXPECT_EQ(svx::GetPrivateProfileInt("SYSTEM", "PERIOD", 600, ini), 0xFFFFFFFFu);
    EXPECT_EQ(svx::GetPrivateProfileInt("Antrieb", "Options", 0, ini), 17u);

    ASSERT_TRUE(svx::WritePrivateProfileString("SYSTEM", nullptr, nullptr, ini));
    EXPECT_EQ(ReadBytes(ini), "[COM]\r\nCOMNR=COM2\r\n[Antrieb]\r\nOptions=17 Rest\r\n");
    EXPECT_FALSE(svx::WritePrivateProfileString("COM", "COMNR", "3",
                                                (dir.Path() / "fehlt" / "x.ini").string()));
}

} // namespace
