// The download page end to end: the whole program online against the virtual bus with bus
// modules, over the pseudo-terminal and over the simulated Profibus segment through our adapter
// library. A generated 20 KiB program must arrive in the module byte for byte.
#include "HexFiles.h"
#include "sim/SimTestUtil.h"
#include "support/ScriptedPerson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "app/SvxApp.h"
#include "download/PageBusDL.h"
#include "drivelink/SvxPages.h"
#include "sim/SimBus.h"
#include "sim/SimModule.h"

namespace {

using hextest::CTempFile;

constexpr int kModule = 5;
constexpr uint16_t kStart = 0x4000;
constexpr size_t kSize = 20 * 1024;

class DownloadSimTest : public ::testing::Test {
protected:
    void Start(bool profibus) {
        CSimOptions options;
        options.m_aModules = {{kModule, 48012}, {9, 49003}};
        if (profibus) {
            m_strSocket = ::testing::TempDir() + "/svx_dl_pb_" + std::to_string(::getpid());
            options.m_strProfibusSocket = m_strSocket;
            setenv("PROFI32SV955_SOCKET", m_strSocket.c_str(), 1);
            setenv("PENDRAVISOR_PROFI32", SVX_PROFI32_LIB, 1);
            m_ui.m_nProfibusBaud = 5; // 500 kBd
        }
        m_sim = std::make_unique<CSimBus>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(&error)) << error;
        m_app.Dlg().SetUi(&m_ui);
        m_app.Setup().OnPortChanged(profibus ? "SV955" : m_sim->PtyPath());
        m_app.Setup().OnLevelClicked(1);
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 1);
        m_pPage = dynamic_cast<CPageBusDL*>(m_app.Link().GetPage(ESvxPage::Download));
        ASSERT_NE(m_pPage, nullptr);
        // The drive's option list names the download bus as its fieldbus: the tab is there.
        EXPECT_EQ(m_pPage->GetTitleId(), 222u);
        std::string refusal;
        ASSERT_TRUE(m_pPage->TakeControls(kModule, false, refusal));
    }
    void TearDown() override {
        m_app.Setup().OnLevelClicked(0);
        if (m_sim) m_sim->Stop();
        unsetenv("PROFI32SV955_SOCKET");
        unsetenv("PENDRAVISOR_PROFI32");
    }
    void Load(const std::string& text, bool test = false) {
        CTempFile file("module.hex", text);
        m_ui.m_files = {file.Path()};
        test ? m_pPage->OnTest() : m_pPage->OnLoad();
    }
    // The module holds exactly `data` from `start` on.
    void ExpectProgram(uint32_t start, const std::vector<uint8_t>& data) {
        CSimModuleView module = m_sim->Module(kModule);
        EXPECT_EQ(module.m_nStart, start);
        EXPECT_TRUE(module.m_abData == data) << module.m_abData.size() << " bytes";
    }

    CSvxApp m_app;
    svxtest::CScriptedPerson m_ui;
    std::unique_ptr<CSimBus> m_sim;
    std::string m_strSocket;
    CPageBusDL* m_pPage = nullptr;
};

TEST_F(DownloadSimTest, OverTheSerialBus) {
    Start(false);
    m_pPage->OnStatus();
    EXPECT_EQ(m_pPage->Label(), "SV12@5");
    EXPECT_EQ(m_pPage->StatusText(), "No");

    const std::vector<uint8_t> program = hextest::Bytes(kSize, 20);
    Load(hextest::Program(kStart, program));
    EXPECT_EQ(m_pPage->StatusText(), "Loaded");
    EXPECT_EQ(m_pPage->BlocksSent(), 205);
    ExpectProgram(kStart, program);
    m_pPage->OnStatus();
    EXPECT_EQ(m_pPage->StatusText(), "Stop"); // installed, waiting for "Start"
    m_pPage->OnStart();
    m_pPage->OnStatus();
    EXPECT_EQ(m_pPage->StatusText(), "Run");

    // A trial program: from 0x8C00 with the filler, running at once.
    const std::vector<uint8_t> trial = hextest::Bytes(300, 21);
    Load(hextest::Program(0x8D00, trial), true);
    EXPECT_EQ(m_pPage->StatusText(), "Loaded");
    std::vector<uint8_t> sent(0x100, 0x02);
    sent.insert(sent.end(), trial.begin(), trial.end());
    ExpectProgram(0x8C00, sent);
    EXPECT_TRUE(m_sim->Module(kModule).m_bTrial);
    EXPECT_EQ(m_sim->Module(kModule).m_nState, CPageBusDL::kStateRun);

    // "Remote": the program logs out and talks to the drive behind the module.
    std::string refusal;
    ASSERT_TRUE(m_pPage->TakeControls(kModule, true, refusal));
    m_pPage->OnRemote();
    EXPECT_TRUE(m_pPage->Remote());
    EXPECT_EQ(m_app.Dlg().GetAccessLevel(), 1);
    EXPECT_EQ(m_app.Link().GetBusAddress(), 0x85);
    auto* identity = dynamic_cast<CDriveIdentity*>(m_app.Link().GetPage(ESvxPage::Service));
    ASSERT_NE(identity, nullptr);
    EXPECT_NE(identity->GetIdentityText().find("S00133"), std::string::npos)
        << identity->GetIdentityText();
    EXPECT_TRUE(m_app.Link().PollStatus());
    // The module still answers by its own codes meanwhile.
    m_pPage->OnStatus();
    EXPECT_EQ(m_pPage->Label(), "SV12@5");

    // Offline ends the remote connection.
    m_app.Setup().OnLevelClicked(0);
    EXPECT_FALSE(m_pPage->Remote());
}

TEST_F(DownloadSimTest, OverTheProfibusByDirectStationAccess) {
    Start(true);
    m_pPage->OnStatus();
    EXPECT_EQ(m_pPage->Label(), "SV12@5");
    EXPECT_EQ(m_pPage->StatusText(), "No");

    const std::vector<uint8_t> program = hextest::Bytes(kSize, 30);
    Load(hextest::Program(kStart, program));
    EXPECT_EQ(m_pPage->StatusText(), "Loaded");
    m_pPage->OnStatus(); // answered after every block before it
    EXPECT_EQ(m_pPage->StatusText(), "Stop");
    ExpectProgram(kStart, program);

    // A module that is gone does not acknowledge: the download ends at once with "Fehler".
    m_sim->SetModuleOff(kModule, true);
    Load(hextest::Program(kStart, hextest::Bytes(kSize, 31)));
    EXPECT_EQ(m_pPage->StatusText(), "Fehler");
    EXPECT_EQ(m_pPage->BlocksSent(), 0);
    m_sim->SetModuleOff(kModule, false);
    ExpectProgram(kStart, program);

    // The Profibus carries nothing but module codes to a module: "Remote" goes back to the bus.
    std::string refusal;
    ASSERT_TRUE(m_pPage->TakeControls(kModule, true, refusal));
    m_pPage->OnRemote();
    EXPECT_FALSE(m_pPage->Remote());
    EXPECT_EQ(m_app.Dlg().GetAccessLevel(), 1);
    EXPECT_EQ(m_app.Link().GetBusAddress(), CSvxConnection::kNoBusAddress);
    EXPECT_TRUE(m_app.Link().PollStatus());
}

// The module itself, by its codes: what it keeps, what it refuses, what its state dump and
// state file show.
TEST(SimModule, KeepsWhatALoadInstallsAndRefusesWhatDoesNotFit) {
    using simtest::Ask;
    CTempFile state("module_state.txt");
    CSimOptions options;
    options.m_aModules = {{5, 48012}};
    options.m_strStateFile = state.Path();
    const std::vector<uint8_t> program{0xC3, 0x00, 0x10};
    {
        CSimBus bus(options);
        ASSERT_TRUE(bus.Start());
        // Blocks need a prepared download; a plain drive knows no module codes.
        EXPECT_EQ(Ask(bus, 0xE014, 0x85, {1}).GetCode(), 0xFFFF);
        EXPECT_EQ(Ask(bus, 0xE002, 0x01).GetCode(), 0xFFFF);

        EXPECT_EQ(Ask(bus, 0xE011, 0x85).GetCode(), 0xE011);
        EXPECT_EQ(Ask(bus, 0xE014, 0x85, program).GetCode(), 0xE014);
        EXPECT_EQ(Ask(bus, 0xE015, 0x85, {0x10, 0x03}).GetCode(), 0xE015);
        CIntelHex identity = Ask(bus, 0xE002, 0x85);
        ASSERT_EQ(identity.GetCount(), 4);
        EXPECT_EQ(std::vector<uint8_t>(identity.Data(), identity.Data() + 4),
                  (std::vector<uint8_t>{0x12, 0x40, 0xBB, 0x8C}));
        EXPECT_NE(bus.Command("status").find("module 5: type 48012 state 0x40 Stop, program "
                                             "0x1000..0x1003 (3 bytes, CRC-32 0x"),
                  std::string::npos);

        // A program that would run past 0xFFFF is refused; the one ending at 0xFFFF (end 0)
        // is taken, on trial only.
        Ask(bus, 0xE011, 0x85);
        Ask(bus, 0xE014, 0x85, {1, 2, 3, 4});
        EXPECT_EQ(Ask(bus, 0xE016, 0x85, {0x00, 0x02}).GetCode(), 0xFFFF);
        EXPECT_EQ(bus.Module(5).m_nState, CSimModule::kDownloadError);
        Ask(bus, 0xE011, 0x85);
        Ask(bus, 0xE014, 0x85, {1, 2});
        EXPECT_EQ(Ask(bus, 0xE016, 0x85, {0x00, 0x00}).GetCode(), 0xE016);
        EXPECT_EQ(bus.Module(5).m_nStart, 0xFFFEu);
        EXPECT_EQ(bus.Module(5).m_nState, CSimModule::kRun);

        bus.SetModuleOff(5, true);
        EXPECT_EQ(bus.Exchange(simtest::Request(0xE002, 0x85)), "");
    }
    // A restart loads the installed program again, not the one on trial.
    CSimBus bus(options);
    ASSERT_TRUE(bus.Start());
    CSimModuleView module = bus.Module(5);
    EXPECT_EQ(module.m_nStart, 0x1000u);
    EXPECT_EQ(module.m_abData, program);
    EXPECT_EQ(module.m_nState, CSimModule::kStopped);
    bus.Stop();
}

} // namespace
