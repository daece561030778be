// Going online and offline against the virtual drive, over a real pseudo-terminal, as the
// Setup page does it; and the batch job's exit codes.
#include <gtest/gtest.h>

#include "support/ScriptedPerson.h"

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/SvxApp.h"
#include "drivelink/BusPort.h"
#include "drivelink/Intelhex.h"
#include "drivelink/UiHost.h"
#include "sim/SimBus.h"

namespace {

using CScriptUi = svxtest::CScriptedPerson;

size_t LineCount(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

class OnlineTest : public ::testing::Test {
protected:
    void Start(int drives) {
        m_log = (std::filesystem::temp_directory_path() /
                 ("svx_wire_" + std::to_string(::getpid()) + ".log"))
                    .string();
        std::filesystem::remove(m_log);
        CSimOptions options;
        options.m_nDrives = drives;
        options.m_astrPassword[2] = "ZWEI";
        options.m_astrPassword[3] = "DREI";
        options.m_astrPassword[4] = "VIER";
        options.m_strWireLog = m_log;
        m_sim = std::make_unique<CSimBus>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(&error)) << error;
        m_app.Dlg().SetUi(&m_ui);
        m_app.Setup().OnPortChanged(m_sim->PtyPath());
    }
    void TearDown() override {
        m_app.Setup().OnLevelClicked(0);
        if (m_sim) m_sim->Stop();
        std::filesystem::remove(m_log);
    }
    int Level() { return m_app.Dlg().GetAccessLevel(); }

    CSvxApp m_app;
    CScriptUi m_ui;
    std::unique_ptr<CSimBus> m_sim;
    std::string m_log;
};

TEST_F(OnlineTest, LevelsPasswordsAndOffline) {
    Start(1);
    CPageMain& setup = m_app.Setup();
    setup.OnLevelClicked(1);
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(m_ui.m_nPasswordAsks, 0);
    EXPECT_TRUE(m_app.Link().IsOpen());
    EXPECT_EQ(m_app.Link().GetBusAddress(), CSvxConnection::kNoBusAddress); // one drive
    EXPECT_EQ(setup.CheckedLevel(), 1);
    // The refresh read the drive's option list.
    EXPECT_TRUE(m_app.Dlg().GetFeatures() & 0x100);

    m_ui.m_passwords = {"drei"}; // sent in upper case
    setup.OnLevelClicked(3);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(m_ui.m_nPasswordAsks, 1);

    m_ui.m_passwords = {"falsch"};
    setup.OnLevelClicked(4);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(setup.CheckedLevel(), 3);
    ASSERT_EQ(m_ui.m_asMessages.size(), 1u);
    EXPECT_FALSE(m_ui.m_asMessages[0].empty());

    m_ui.m_passwords = {}; // a cancelled password dialog sends nothing
    size_t lines = LineCount(m_log);
    setup.OnLevelClicked(4);
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(LineCount(m_log), lines);

    m_ui.m_passwords = {"VIER"};
    setup.OnLevelClicked(4);
    EXPECT_EQ(Level(), 4);
    lines = LineCount(m_log);
    setup.OnLevelClicked(5);
    EXPECT_EQ(Level(), 5);
    setup.OnLevelClicked(4);
    EXPECT_EQ(Level(), 4);
    EXPECT_EQ(LineCount(m_log), lines); // 4 <-> Service sends nothing

    int asks = m_ui.m_nPasswordAsks;
    setup.OnLevelClicked(2); // going down asks no password
    EXPECT_EQ(Level(), 2);
    EXPECT_EQ(m_ui.m_nPasswordAsks, asks);

    m_app.Dlg().OnTimer(); // the status poll keeps the indicator online
    setup.OnLevelClicked(0);
    EXPECT_EQ(Level(), 0);
    EXPECT_FALSE(m_app.Link().IsOpen());
    EXPECT_FALSE(m_app.Dlg().IsOnline());
}

TEST_F(OnlineTest, PasswordChange) {
    Start(1);
    CPageMain& setup = m_app.Setup();
    m_ui.m_passwords = {"DREI"};
    setup.OnLevelClicked(3);
    ASSERT_EQ(Level(), 3);
    m_ui.m_change = {"drei", "neu", "alt"};
    setup.OnChangePassword();
    ASSERT_EQ(m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(m_ui.m_asMessages.back(), "Falsche Passwortbestätigung");
    // Typed in lower case, confirmed in upper case: both are sent in upper case.
    m_ui.m_change = {"drei", "neu", "NEU"};
    setup.OnChangePassword();
    ASSERT_EQ(m_ui.m_asMessages.size(), 2u);
    EXPECT_EQ(m_ui.m_asMessages.back(), "Das Passwort wurde erfolgreich geändert.");
    setup.OnLevelClicked(0);
    m_ui.m_passwords = {"neu"};
    setup.OnLevelClicked(3);
    EXPECT_EQ(Level(), 3);
}

TEST_F(OnlineTest, PortThatCannotBeOpened) {
    Start(1);
    m_app.Setup().OnPortChanged("/dev/svx-keine-schnittstelle");
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(m_app.Setup().CheckedLevel(), 0);
    EXPECT_FALSE(m_app.Link().IsOpen());
    ASSERT_EQ(m_ui.m_asMessages.size(), 1u);
    EXPECT_NE(m_ui.m_asMessages[0].find("svx-keine-schnittstelle"), std::string::npos)
        << m_ui.m_asMessages[0];
}

TEST_F(OnlineTest, AFailedLevelChangeNamesItsOwnCause) {
    Start(1);
    m_sim->SetGarbage(true);
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(Level(), 0);
    ASSERT_EQ(m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(m_ui.m_asMessages[0], "Übertragungsfehler aufgetreten.");

    // Now the drive is silent: the box says so instead of repeating the garbage.
    m_sim->SetGarbage(false);
    m_sim->SetSilent(true);
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(m_app.Setup().CheckedLevel(), 0);
    ASSERT_EQ(m_ui.m_asMessages.size(), 2u);
    EXPECT_EQ(m_ui.m_asMessages[1], "Keine Kommunikation mit dem Antrieb möglich!");
    m_sim->SetSilent(false);
}

// The login went through but reading the drive failed: the drive is logged out again before
// the port is given back. A drive logged in while the window has no level yet is logged out
// when the program ends.
TEST_F(OnlineTest, ALoginWhoseRefreshFailedIsLoggedOutAgain) {
    Start(1);
    m_sim->ArmFault(CSimBus::EFault::ErrorReplies, 2); // the bus scan and the login pass
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(Level(), 0);
    EXPECT_FALSE(m_app.Link().IsOpen());
    EXPECT_EQ(m_sim->LoginLevel(1), 0);
    m_sim->SetErrorReplies(false);
    {
        CSvxApp program;
        program.Link().SetPortName(m_sim->PtyPath());
        ASSERT_TRUE(program.Link().Open(1, ""));
        EXPECT_EQ(m_sim->LoginLevel(1), 1);
    }
    EXPECT_EQ(m_sim->LoginLevel(1), 0);
}

// A port straight into the simulated bus, with one drive that does not answer.
class CSilentDrivePort : public CBusPort {
public:
    CSilentDrivePort(CSimBus& sim, uint8_t silent) : m_sim(sim), m_nSilent(silent) {}
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        CIntelHex rec;
        if (rec.Parse(text) && rec.GetAddress() == m_nSilent) {
            text.clear();
            return true;
        }
        text = m_sim.Exchange(text);
        return true;
    }

private:
    CSimBus& m_sim;
    uint8_t m_nSilent;
};

TEST_F(OnlineTest, ThreeDrivesOneSilentOffersTwo) {
    Start(3);
    m_app.Link().SetPortFactory([this](const std::string&) -> std::unique_ptr<CBusPort> {
        return std::make_unique<CSilentDrivePort>(*m_sim, 2);
    });
    m_ui.m_nChoice = 1;
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(m_ui.m_offered.size(), 2u);
    EXPECT_EQ(m_app.Link().GetBusAddress(), 3); // the second entry is drive 3
    EXPECT_EQ(Level(), 1);
    EXPECT_FALSE(m_app.Setup().IsScanning());
}

// A port straight into the simulated bus whose first drive reports an old software version.
class COldFirstDrivePort : public CBusPort {
public:
    explicit COldFirstDrivePort(CSimBus& sim) : m_sim(sim) {}
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        text = m_sim.Exchange(text);
        CIntelHex rec;
        if (rec.Parse(FirstLine(text)) && rec.GetCode() == 1 && rec.GetAddress() == 1 &&
            rec.GetCount() == 28) {
            std::string data(reinterpret_cast<const char*>(rec.Data()), 28);
            data.replace(19, 5, "1.03e");
            rec.InitCode(0x00010001);
            rec.AddBytes(data.data(), int(data.size()));
            text = rec.Format() + "\r\n@";
        }
        return true;
    }

private:
    static std::string FirstLine(const std::string& text) {
        return text.substr(0, text.find('\r'));
    }
    CSimBus& m_sim;
};

// Every drive asked during the scan brings its own bits; the chosen one keeps the drive's
// own, not those of the first drive asked.
TEST_F(OnlineTest, ChosenDriveDoesNotInheritTheFirstScannedDrivesBits) {
    Start(3);
    m_app.Link().SetPortFactory([this](const std::string&) -> std::unique_ptr<CBusPort> {
        return std::make_unique<COldFirstDrivePort>(*m_sim);
    });
    m_ui.m_nChoice = 2;
    m_app.Setup().OnLevelClicked(1);
    ASSERT_EQ(Level(), 1);
    EXPECT_EQ(m_app.Link().GetBusAddress(), 3);
    EXPECT_EQ(m_app.Dlg().GetFeatures(), 0x13Bu); // as a single drive of this kind logs in
}

TEST_F(OnlineTest, ScanOfThreeDrivesOverThePty) {
    Start(3);
    m_ui.m_nChoice = 0;
    m_app.Setup().OnLevelClicked(1);
    EXPECT_EQ(m_ui.m_offered.size(), 3u);
    EXPECT_EQ(m_app.Link().GetBusAddress(), 1);
    EXPECT_EQ(Level(), 1);
}

TEST_F(OnlineTest, BatchExitCodes) {
    Start(1);
    std::string file = (std::filesystem::temp_directory_path() /
                        ("svx_batch_" + std::to_string(::getpid()) + ".mkd"))
                           .string();
    {
        CSvxApp app;
        ASSERT_TRUE(app.ParseBatchArguments("-s " + file + " /dev/svx-keine-schnittstelle"));
        EXPECT_EQ(app.RunBatch(), 100);
    }
    {
        CSvxApp app;
        ASSERT_TRUE(app.ParseBatchArguments("-o3 -l " + file + " -p falsch " + m_sim->PtyPath()));
        EXPECT_EQ(app.RunBatch(), 100);
        EXPECT_EQ(app.Dlg().GetAccessLevel(), 0);
    }
    {
        CSvxApp app;
        ASSERT_TRUE(
            app.ParseBatchArguments("-o3 -l /nonexistent/a.mkd -p drei " + m_sim->PtyPath()));
        EXPECT_EQ(app.RunBatch(), 300);
    }
    std::filesystem::remove(file);
}

} // namespace
