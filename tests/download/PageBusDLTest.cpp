// The download page against a scripted bus module: what goes on the wire for a program, what a
// bad file or a silent module leaves, and which identity replies are the module's.
#include "HexFiles.h"
#include "ScriptModule.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "download/PageBusDL.h"
#include "drivelink/Protocol.h"

namespace {

using namespace svx;
using hextest::CTempFile;

class PageBusDLTest : public ::testing::Test, public SModulePage {
protected:
    void Address(int address) {
        std::string refusal;
        ASSERT_TRUE(page.TakeControls(address, false, refusal));
    }
    // "Load" (or "Test") of a file with `text`.
    void Download(const std::string& text, bool test = false) {
        CTempFile file("prog.hex", text);
        host.m_ui.m_files = {file.Path()};
        test ? page.OnTest() : page.OnLoad();
    }
    // All the block data sent, in order, and the size of each block.
    std::vector<uint8_t> Blocks(std::vector<size_t>* sizes = nullptr) const {
        std::vector<uint8_t> all;
        for (const SSent& s : module->sent)
            if (s.code == cmd::kDirectBlock) {
                all.insert(all.end(), s.data.begin(), s.data.end());
                if (sizes) sizes->push_back(s.data.size());
            }
        return all;
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> codes;
        for (const SSent& s : module->sent)
            if (codes.empty() || codes.back() != s.code || s.code != cmd::kDirectBlock)
                codes.push_back(s.code);
        return codes;
    }
};

TEST_F(PageBusDLTest, ProgramsGoOutInBlocksFromTheirStartWithTheFillerRule) {
    const struct {
        uint16_t start;
        size_t size;
        bool test;
        uint32_t sentFrom;
        std::vector<size_t> blocks;
    } cases[] = {
        // Data at 0x8D00 is sent from 0x8C00, 256 filler bytes in front.
        {0x8D00, 300, false, 0x8C00, {100, 100, 100, 100, 100, 56}},
        // 250 bytes at 0x9100: 100, 100, 50; the end 0x91FA goes with "Test" as 0xE016.
        {0x9100, 250, true, 0x9100, {100, 100, 50}},
        // The range includes 0x9000: 1024 filler bytes and 10 of the program.
        {0x9000, 10, false, 0x8C00, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 34}},
        {0x8BFF, 10, false, 0x8BFF, {10}},
        {0x9001, 10, false, 0x9001, {10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start);
        module->sent.clear();
        Address(5);
        const std::vector<uint8_t> data = hextest::Bytes(c.size, c.start);
        Download(hextest::Program(c.start, data), c.test);
        EXPECT_EQ(page.StatusText(), "Loaded");

        const uint16_t end = c.test ? cmd::kDirectTest : cmd::kDirectLoad;
        EXPECT_EQ(Codes(), (std::vector<uint16_t>{cmd::kDirectStop, cmd::kDirectPrepare,
                                                  cmd::kDirectBlock, end}));
        for (const SSent& s : module->sent)
            EXPECT_EQ(s.address, 0x85);
        std::vector<size_t> sizes;
        std::vector<uint8_t> expected(c.start - c.sentFrom, 0x02);
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(Blocks(&sizes), expected);
        EXPECT_EQ(sizes, c.blocks);
        const uint32_t highest = c.start + uint32_t(c.size);
        EXPECT_EQ(module->sent.back().data,
                  (std::vector<uint8_t>{uint8_t(highest >> 8), uint8_t(highest)}));
        EXPECT_EQ(page.BlocksSent(), int(c.blocks.size()));
        EXPECT_EQ(page.BlocksTotal(), int(c.blocks.size()));
    }
}

TEST_F(PageBusDLTest, AFileThatCannotBeLoadedSendsNothing) {
    const std::string good = hextest::Line(0x9100, 0, {1, 2, 3});
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::string text;
        std::string message; // what the box says after the file's name
    } cases[] = {
        {"bad checksum", good + "\n" + badSum + "\n",
         "ist kein gültiges Downloadprogramm.\nZeile 2: Die Prüfsumme der Zeile stimmt nicht."},
        {"past 0xFFFF", hextest::Line(0xFFFE, 0, {1, 2, 3}),
         "ist kein gültiges Downloadprogramm.\nZeile 1: Die Daten reichen über die Adresse FFFF"},
        {"nothing to load", ":00000001FF\n", "enthält keine Programmdaten."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.m_ui.m_asMessages.clear();
        Download(c.text);
        EXPECT_TRUE(module->sent.empty());
        EXPECT_EQ(page.StatusText(), "Fehler");
        ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
        EXPECT_NE(host.m_ui.m_asMessages[0].find(c.message), std::string::npos)
            << host.m_ui.m_asMessages[0];
        EXPECT_EQ(host.m_ui.m_icons[0], EMsgIcon::Stop);
    }

    // A file that is not there; a cancelled dialog changes nothing at all.
    host.m_ui.m_files = {::testing::TempDir() + "/svx_no_such_program.hex"};
    page.OnLoad();
    EXPECT_EQ(page.StatusText(), "Fehler");
    EXPECT_NE(host.m_ui.m_asMessages.back().find("kann nicht geöffnet werden"), std::string::npos);
    page.OnStatus();
    page.OnLoad();
    EXPECT_EQ(page.StatusText(), "Stop");
    EXPECT_EQ(host.m_ui.m_asFilters.back(),
              "Downloadprogramm (*.hex)|*.hex|Step5 Downloadprogramm (*.h51)|*.h51|Alle Dateien "
              "(*.*)|*.*||");
}

TEST_F(PageBusDLTest, AModuleThatStopsAnsweringEndsTheDownloadAtOnce) {
    module->silentFrom = 4; // stop, prepare and two blocks are answered
    Download(hextest::Program(0x9100, hextest::Bytes(1000, 1)));
    EXPECT_EQ(page.StatusText(), "Fehler");
    EXPECT_EQ(page.BlocksSent(), 2);
    EXPECT_EQ(page.BlocksTotal(), 10);
    // One attempt each: the unanswered block is the last request, no load follows.
    EXPECT_EQ(module->sent.size(), 5u);
    EXPECT_EQ(module->sent.back().code, cmd::kDirectBlock);
    EXPECT_TRUE(host.m_ui.m_asMessages.empty()); // the status field says what happened
}

TEST_F(PageBusDLTest, TheWindowSeesTheProgressBetweenTheBlocks) {
    host.m_conn.SetPaintInterval(std::chrono::milliseconds(0));
    std::vector<int> seen;
    host.m_ui.m_fnKeepAlive = [&] {
        if (page.Downloading() && (seen.empty() || seen.back() != page.BlocksSent()))
            seen.push_back(page.BlocksSent());
    };
    Download(hextest::Program(0x1000, hextest::Bytes(450, 2)));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(PageBusDLTest, OnlyTheModulesOwnIdentityIsTaken) {
    Address(5);
    EXPECT_EQ(page.Label(), "????@0"); // before any answer
    module->replyAddress = 0x86;       // another module answers
    page.OnStatus();
    EXPECT_FALSE(page.Present());
    EXPECT_EQ(page.Label(), "????@5");
    EXPECT_EQ(page.StatusText(), "");

    module->replyAddress = -1;
    module->identity = {0x12, 0x40, 0xBB}; // one byte short
    page.OnStatus();
    EXPECT_FALSE(page.Present());

    const struct {
        uint16_t type;
        uint8_t state;
        const char* label;
        const char* status;
    } answers[] = {
        {48012, 0x00, "SV12@5", "Run"},          {49003, 0x10, "SV3T@5", "No"},
        {51234, 0x20, "SV51234@5", "DL-Fehler"}, {48999, 0x41, "SV999@5", "Fehler"},
        {47999, 0x40, "SV47999@5", "Stop"},
    };
    for (const auto& a : answers) {
        module->identity = {0x12, a.state, uint8_t(a.type >> 8), uint8_t(a.type)};
        page.OnStatus();
        EXPECT_TRUE(page.Present());
        EXPECT_EQ(page.Label(), a.label);
        EXPECT_EQ(page.StatusText(), a.status);
    }
    // A failed request leaves the state text and shows the label without a type.
    module->silentFrom = int(module->sent.size());
    page.OnStatus();
    EXPECT_EQ(page.Label(), "????@5");
    EXPECT_EQ(page.StatusText(), "Stop");
}

TEST_F(PageBusDLTest, ButtonsActOnTheAddressInTheField) {
    std::string refusal;
    EXPECT_FALSE(page.TakeControls(127, false, refusal));
    EXPECT_EQ(refusal, "Geben Sie bitte eine ganze Zahl zwischen 0 und 126 ein.");
    EXPECT_FALSE(page.TakeControls(-1, false, refusal));
    Address(126);
    page.OnStart();
    Address(0);
    page.OnStop();
    ASSERT_EQ(module->sent.size(), 2u);
    EXPECT_EQ(module->sent[0].code, cmd::kDirectStart);
    EXPECT_EQ(module->sent[0].address, 0xFE);
    EXPECT_EQ(module->sent[1].code, cmd::kDirectStop);
    EXPECT_EQ(module->sent[1].address, 0x80);
}

TEST_F(PageBusDLTest, TheTabExistsWithTheDownloadBusOnly) {
    EXPECT_EQ(page.GetTitleId(), 222u);
    host.nHardware = hw::kSvBus;
    EXPECT_EQ(page.GetTitleId(), 0u);
}

} // namespace
