// A file set against the drive before it is loaded, with the virtual drive in-process: a file
// just saved from the drive shows no difference, an edited key shows as exactly that key, and
// a section the level does not load is left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "app/SvxApp.h"
#include "config/ConfigCompare.h"
#include "pages/SimLinePort.h"
#include "sim/SimBus.h"
#include "support/ScriptedPerson.h"

namespace fs = std::filesystem;

namespace {

// Raw bytes, so the file's "\r\n" line ends survive and the edits below can match them.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text with `from` replaced by `to` (which must be there).
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    // EXPECT rather than ASSERT: a missing `from` fails the test but returns the text unchanged,
    // so the remaining cases still run.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class CompareTest : public ::testing::Test {
protected:
    CompareTest() {
        // A folder per process id keeps concurrent test processes apart; removing it first clears
        // leftovers of an earlier run.
        m_dir = fs::temp_directory_path() / ("svx_compare_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~CompareTest() override { fs::remove_all(m_dir); }

    // The program logged in at `level` and refreshed from the drive, as after the Setup page.
    std::unique_ptr<CSvxApp> LoggedIn(int level) {
        auto app = std::make_unique<CSvxApp>();
        app->Dlg().SetUi(&m_ui);
        // Every app built by this fixture gets a simulated line onto the same m_bus, so all of
        // them meet one drive.
        app->Link().SetPortFactory(
            [this](const std::string&) { return std::make_unique<CSimLinePort>(m_bus); });
        app->Link().SetPortName("COM1");
        EXPECT_TRUE(app->Link().Open(level, ""));
        // RefreshFromDrive fills Config with the drive's values for this level; the comparison
        // uses them as the drive side.
        EXPECT_TRUE(app->RefreshFromDrive(false, level));
        app->Dlg().SetAccessLevel(level);
        return app;
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / name;
        // Truncating lets each case overwrite the previous "edited.mkd" completely.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }
    // The lines of the keys that differ, as the batch comparison prints them.
    static std::vector<std::string> Differing(const CConfigCompare& compare) {
        std::vector<std::string> lines;
        for (const SConfigDiff& row : compare.Rows())
            if (row.bDiffers) lines.push_back(CConfigCompare::DiffLine(row));
        return lines;
    }
    // True for any row of the section, differing or not, so it tells which sections the level took
    // part in.
    bool HasSection(const CConfigCompare& compare, const std::string& section) {
        for (const SConfigDiff& row : compare.Rows())
            if (row.strSection == section) return true;
        return false;
    }

    CSimBus m_bus;
    svxtest::CScriptedPerson m_ui;
    fs::path m_dir;
};

TEST_F(CompareTest, SavedFileIsEqualAndEachEditShowsExactlyItsKeys) {
    auto app = LoggedIn(4);
    const std::string saved = (m_dir / "saved.mkd").string();
    ASSERT_TRUE(app->Config().Save(saved));
    const std::string text = ReadBytes(saved);

    CConfigCompare compare(app->Config());
    // The file just saved from the drive must compare Equal at the same level.
    ASSERT_EQ(compare.Run(saved, 4), ECompare::Equal);
    EXPECT_TRUE(Differing(compare).empty());
    EXPECT_TRUE(HasSection(compare, "System"));
    EXPECT_FALSE(HasSection(compare, "Version")); // where the file came from, never loaded
    EXPECT_FALSE(fs::exists(m_dir / "saved.mkd.tmp"));
    EXPECT_EQ(ReadBytes(saved), text); // nothing written

    struct CCase {
        const char* what;
        std::string from, to;
        std::vector<std::string> differing;
    };
    // Worked cases: a value list cut short takes defaults that equal the drive's values. "+00"
    // loads as 0. The Version section is never compared. A removed key shows as "(fehlt)". A
    // Service key is ignored at level 4.
    const CCase cases[] = {
        {"one key changed",
         "EndschalterLinks=0",
         "EndschalterLinks=-77",
         {"System/EndschalterLinks: file=-77 drive=0"}},
        {"a value list cut short: its defaults are the drive's values",
         "Umrechnung=1,Motorumdrehung,1,Umdrehung",
         "Umrechnung=1,Motorumdrehung",
         {}},
        {"a number written otherwise loads the same",
         "EndschalterRechts=0",
         "EndschalterRechts=+00",
         {}},
        {"another program version", "Version=3. 0. 0. 0", "Version=2.1.9.9", {}},
        {"a key missing",
         "ReferenzOffset=0\r\n",
         "",
         {"System/ReferenzOffset: file=(fehlt) drive=0"}},
        {"Service needs level 5", "Maximaldrehzahl=6000", "Maximaldrehzahl=5000", {}},
    };
    for (const CCase& c : cases) {
        // Each case edits the untouched saved text, so edits never pile up. The same compare
        // object is reused, and its rows must reflect only the latest Run.
        const std::string file = Write("edited.mkd", Edited(text, c.from, c.to));
        const ECompare result = compare.Run(file, 4);
        EXPECT_EQ(result, c.differing.empty() ? ECompare::Equal : ECompare::Different) << c.what;
        EXPECT_EQ(Differing(compare), c.differing) << c.what;
    }

    // A missing file is reported as FileUnreadable, with ENOENT kept for the message.
    EXPECT_EQ(compare.Run((m_dir / "fehlt.mkd").string(), 4), ECompare::FileUnreadable);
    EXPECT_EQ(compare.Errno(), ENOENT);
}

// One file with three edits, compared at levels 5, 4 and 3: each lower level drops a section from
// the comparison.
TEST_F(CompareTest, SectionsTheLevelDoesNotLoadAreLeftOut) {
    std::string text;
    {
        // The level-5 app lives only in this block and is destroyed before the lower-level apps
        // log in on the same drive.
        auto service = LoggedIn(5);
        const std::string saved = (m_dir / "saved.mkd").string();
        ASSERT_TRUE(service->Config().Save(saved));
        text = ReadBytes(saved);
        text = Edited(text, "Maximaldrehzahl=6000", "Maximaldrehzahl=5000");
        text = Edited(text, "Resolveroffset=0", "Resolveroffset=99"); // taken only offline
        text = Edited(text, "EndschalterLinks=0", "EndschalterLinks=-77");
        CConfigCompare compare(service->Config());
        EXPECT_EQ(compare.Run(Write("edited.mkd", text), 5), ECompare::Different);
        EXPECT_EQ(Differing(compare),
                  (std::vector<std::string>{"Service/Maximaldrehzahl: file=5000 drive=6000",
                                            "System/EndschalterLinks: file=-77 drive=0"}));
    }
    struct CCase {
        int level;
        std::vector<std::string> differing;
        bool service, system;
    };
    const CCase cases[] = {
        {4, {"System/EndschalterLinks: file=-77 drive=0"}, false, true},
        {3, {}, false, false},
    };
    for (const CCase& c : cases) {
        auto app = LoggedIn(c.level);
        CConfigCompare compare(app->Config());
        // The result code is not checked; the rows alone show what this level compared.
        compare.Run(Write("edited.mkd", text), c.level);
        EXPECT_EQ(Differing(compare), c.differing) << c.level;
        EXPECT_EQ(HasSection(compare, "Service"), c.service) << c.level;
        EXPECT_EQ(HasSection(compare, "System"), c.system) << c.level;
    }
}

// DiffLine escapes control characters, so ESC shows as \x1B and CR as \r instead of reaching the
// terminal.
TEST(CompareLine, ControlCharactersOfTheFileOrTheDriveAreShownNotSent) {
    SConfigDiff row{"System", "Achse", "Rund\x1B[2J\r", "Linear", true, true};
    EXPECT_EQ(CConfigCompare::DiffLine(row), "System/Achse: file=Rund\\x1B[2J\\r drive=Linear");
}

} // namespace
