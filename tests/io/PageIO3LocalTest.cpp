// The local IO on X4: its drive block, its section "3IOs" and the rules for loading it.
#include "IoFile.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "io/PageIO3Local.h"

using namespace svx;

namespace {

struct PageIO3Local : TIoPageFile<CPageIO3Local> {
    PageIO3Local() {
        // A drive that uses its X4 IOs.
        host.nHardware = hw::kIo;
        host.nOptions = opt::k3IOs;
        host.n3IOs = 1;
    }
    bool Read(const std::vector<uint8_t>& data) {
        drive->m_aReplies[CPageIO3Local::kCode] = data;
        return host.m_conn.ReadBlock(&page, CPageIO3Local::kCode);
    }
};

// Enable flag, outputs X4.1 "Sollwert erreicht", X4.2 unused, X4.4 "Störung" active low, the
// skipped byte, then three entries.
const std::vector<uint8_t> kBlock = {1, 3, 0x40, 0x81, 0x81, 0x83, 1, 17, 3, 2, 17, 2, 7, 28};

TEST_F(PageIO3Local, BlockFromTheDriveAndBack) {
    host.n3IOs = 0;
    ASSERT_TRUE(Read(kBlock));
    EXPECT_EQ(page.Active().anOutputs[2], 0x81);
    EXPECT_EQ(page.Active().terms[1], (STerm{kTermInput, 2, 17}));
    EXPECT_EQ(page.Active().terms[3], STerm{});
    // The drive's flag is the main window's: the save writes "3IOs".
    EXPECT_EQ(host.n3IOs, 1);

    host.nLevel = 4;
    ASSERT_TRUE(host.m_conn.WriteBlock(&page, CPageIO3Local::kCode));
    std::vector<uint8_t> sent = drive->m_aWritten[CPageIO3Local::kCode];
    ASSERT_EQ(sent.size(), 50u);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 14), kBlock);
    EXPECT_EQ(sent[49], 0);

    // Replies that are no whole block are not taken.
    for (size_t n : {size_t(4), size_t(6), size_t(13)}) {
        std::vector<uint8_t> part(kBlock.begin(), kBlock.begin() + long(n));
        part[0] = 0;
        CIntelHex rec;
        rec.InitCode(CPageIO3Local::kCode);
        rec.AddBytes(part.data(), int(part.size()));
        EXPECT_EQ(page.ExchangeRecord(rec), 0u) << n;
    }
    EXPECT_EQ(page.Active().nEnable, 1);
    // At most 15 entries of a longer reply.
    std::vector<uint8_t> longer = {0, 0x40, 0x40, 0x40, 0x81};
    for (int i = 0; i < 16; ++i)
        longer.insert(longer.end(), {3, 0, uint8_t(i)});
    ASSERT_TRUE(Read(longer));
    EXPECT_EQ(page.Active().terms[14].target, 14);
    EXPECT_EQ(host.n3IOs, 0);
}

TEST_F(PageIO3Local, SectionWrittenWhileInUseAndLoadedOffline) {
    ASSERT_TRUE(Read(kBlock));
    ASSERT_TRUE(config.Save(path));
    const std::string text = FileText();
    EXPECT_NE(text.find("[3IOs]\r\nO1=AktivHigh,Sollwert erreicht\r\nO2=AktivHigh,Unbenutzt\r\n"
                        "O4=AktivLow,St\xF6rung\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Referenz=/I2+I4\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Schnellstop.Set=(3,7)\r\n"), std::string::npos) << text;

    // Offline into a window without the local IO: the file switches it on.
    CTestHost other;
    CPageIO3Local fresh;
    other.Attach(fresh);
    other.nHardware = hw::kIoBus;
    CConfig load;
    load.SetHost(&other);
    load.SetPages({&fresh});
    ASSERT_TRUE(load.Load(path));
    EXPECT_EQ(other.nHardware, hw::kIo);
    EXPECT_TRUE(other.nOptions & opt::k3IOs);
    EXPECT_EQ(other.n3IOs, 1);
    EXPECT_EQ(fresh.Active().anOutputs, page.Active().anOutputs);
    EXPECT_EQ(fresh.Active().terms, page.Active().terms);

    // Not in use: both sections go, nothing is written.
    host.n3IOs = 0;
    ASSERT_TRUE(config.Save(path));
    EXPECT_EQ(FileText().find("3IOs"), std::string::npos);
}

TEST_F(PageIO3Local, LoadNeedsTheDriveVersionTheLevelAndTheLocalIo) {
    WriteFile("[3IOs]\r\nO1=AktivLow,Warnung\r\nStart=I1\r\n");
    struct Case {
        uint32_t version;
        int level;
        uint32_t options;
        bool loaded;
    };
    for (const Case& c :
         {Case{0x02030700, 4, opt::k3IOs, true}, Case{0x020306FF, 4, opt::k3IOs, false},
          Case{0x03000000, 3, opt::k3IOs, false}, Case{0x03000000, 4, 0, false},
          Case{0, 0, 0, true}}) {
        CPageIO3Local fresh;
        host.Attach(fresh);
        config.SetPages({&fresh});
        host.m_conn.SetDriveVersion(c.version);
        host.nLevel = c.level;
        host.nOptions = c.options;
        host.nHardware = hw::kIo;
        drive->m_aWritten.clear();
        ASSERT_TRUE(config.Load(path));
        EXPECT_EQ(fresh.Active().anOutputs[0] == 0x80, c.loaded) << std::hex << c.version;
        // Taken online at level 4, the block goes to the drive.
        EXPECT_EQ(drive->m_aWritten.count(CPageIO3Local::kCode) == 1, c.loaded && c.level == 4);
    }
}

TEST_F(PageIO3Local, OptionsSwitchTheLocalIoOnAndOff) {
    page.OnInitPage(-1); // offline the page shows the main window's flag
    EXPECT_EQ(page.Edited().nEnable, 1);
    host.m_ui.m_ioOptionsAnswer = SIoOptions{};
    ASSERT_EQ(page.CanOptions(1), 1);
    ASSERT_EQ(host.m_ui.m_ioOptionsAsked.size(), 1u);
    EXPECT_EQ(host.m_ui.m_ioOptionsAsked[0].nActive, unsigned(SIoOptions::k3IOs));
    ASSERT_TRUE(page.Apply(false));
    // Offline without the local IO: the option goes and the main window follows.
    EXPECT_EQ(host.n3IOs, 0);
    EXPECT_FALSE(host.nOptions & opt::k3IOs);
    EXPECT_FALSE(page.InUse());
}

} // namespace
