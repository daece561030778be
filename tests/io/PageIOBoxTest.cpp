// The IO box page: its three record formats with the masking by connection, its sections with
// their precedence and polarity rules, and applying.
#include "IoFile.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "io/PageIOBox.h"

using namespace svx;

namespace {

// Polarities mixed, drive input at position 3, box input at 4, the second IO an output with
// "ReferenzfahrtAktiv" (mask 0x0040), the box output "ReferenzGesetzt" (0x8000), 20 ms.
SIoBox Sample() {
    SIoBox b;
    b[kPolBearb] = 1, b[kPolEndRechts] = 1, b[kPolSollwert] = 1, b[kPolSchnell] = 1;
    b[kPolBoxIn] = 1, b[kPolDriveIn] = 1;
    b[kBoxInPos] = 4, b[kDriveInPos] = 3, b[kDriveOutCode] = 5, b[kBoxOutCode] = 13;
    b[kDebounce] = 20;
    return b;
}

TEST(IoBoxRecords, FormatsAndMaskingByConnection) {
    SIoBox input = Sample();
    input[kSecondInput] = 1, input[kSecondInPos] = 5, input[kPolDriveOut] = 1;
    struct Case {
        uint16_t code;
        SIoBox box;
        bool io, bus;
        int n3IOs;
        const char* hex;
    };
    const Case cases[] = {
        {4, Sample(), true, true, 1, "0301040105010001010000010114"},
        {7, Sample(), true, true, 1, "0301040100400180000000010100010114"},
        {0xC, Sample(), true, true, 1, "030104010040018000000001010001011402"},
        // Without the IO box its bytes go out as 0 and the start input as disabled.
        {0xC, Sample(), true, false, 0, "030100000040010000000000000000000001"},
        {0xC, Sample(), false, true, 1, "000004010000008000000001010001011402"},
        // The second IO as an input: 0x80 | position, its polarity as it is.
        {0xC, input, true, true, 0, "030104010085018000000001010001011400"},
    };
    for (const Case& c : cases) {
        CIntelHex rec;
        rec.InitCode(c.code);
        ASSERT_TRUE(EncodeIoBox(rec, c.code, c.box, c.n3IOs, {c.io, c.bus, true}));
        EXPECT_EQ(DataHex(rec), c.hex) << c.code << " io " << c.io << " bus " << c.bus;

        // Read back with both connections on, the record gives the settings it carries.
        if (!c.io || !c.bus) continue;
        SIoBox back;
        int n3IOs = -1;
        ASSERT_TRUE(DecodeIoBox(rec, c.code, back, n3IOs, {true, true, true}));
        SIoBox expected = c.box;
        // What a record does not carry stays as it was: the box output in the oldest form, the
        // unused one of output code and input position.
        if (c.code == 4) expected[kBoxOutCode] = back[kBoxOutCode];
        (expected[kSecondInput] ? expected[kDriveOutCode] : expected[kSecondInPos]) =
            back[expected[kSecondInput] ? kDriveOutCode : kSecondInPos];
        EXPECT_EQ(back, expected) << c.code;
        EXPECT_EQ(n3IOs, c.code == 0xC ? c.n3IOs : 0);
    }
}

TEST(IoBoxRecords, RepliesOfAnotherLengthAndTheFlagsOfFormatC) {
    const SIoBox before = Sample();
    for (auto [code, n] : {std::pair{4, 13}, std::pair{7, 18}, std::pair{0xC, 17}}) {
        CIntelHex rec;
        rec.InitCode(uint16_t(code));
        for (int i = 0; i < n; ++i)
            rec.AddByte(0);
        SIoBox box = before;
        int n3IOs = 0;
        EXPECT_FALSE(DecodeIoBox(rec, uint16_t(code), box, n3IOs, {true, true, true})) << code;
        EXPECT_EQ(box, before);
    }
    // Start disabled and "3 IOs" from the last byte; the flag only with "I/O" and the option.
    CIntelHex rec;
    rec.InitCode(0xC);
    const uint8_t data[] = {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 3};
    rec.AddBytes(data, sizeof data);
    CIntelHex copy = rec;
    SIoBox box;
    int n3IOs = 0;
    ASSERT_TRUE(DecodeIoBox(rec, 0xC, box, n3IOs, {true, true, true}));
    EXPECT_EQ(box[kStartDisabled], 1);
    EXPECT_EQ(n3IOs, 1);
    EXPECT_EQ(box[kDriveOutCode], 1); // mask 0x0001: "Warnung"
    EXPECT_EQ(box[kPolDriveOut], 0);  // 1 on the wire is "aktiv high" for an output
    ASSERT_TRUE(DecodeIoBox(copy, 0xC, box, n3IOs, {true, true, false}));
    EXPECT_EQ(n3IOs, 0);
}

struct PageIOBoxFile : TIoPageFile<CPageIOBox> {
    PageIOBoxFile() {
        host.nHardware = hw::kIo | hw::kIoBus;
        host.nOptions = opt::kSv1030;
    }
};

TEST_F(PageIOBoxFile, TodaysSectionsWinOverTheOlderOnes) {
    // A file knows a section by its first key.
    WriteFile("[IoBox]\r\nSchnellStop=AktivHigh\r\nBoxIn=AktivLow\r\nEntprellzeitStart=99\r\n"
              "[Tessaronyx]\r\nSollwertErreicht=AktivHigh\r\nInput=AktivHigh,Referenz\r\n"
              "EingangStart=sperren,30\r\n");
    host.nIoBus = 1;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kPolBoxIn], 0);
    EXPECT_EQ(page.Active()[kDebounce], 30);
    EXPECT_EQ(page.Active()[kStartDisabled], 1);
    EXPECT_EQ(page.Active()[kBoxInPos], 1);
    EXPECT_EQ(host.nIoBus, 0); // the file describes an IO box

    // Without them the older ones are read.
    WriteFile("[IoBox]\r\nSchnellStop=AktivHigh\r\nBoxIn=AktivLow\r\nEntprellzeitStart=99\r\n");
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kPolBoxIn], 1);
    EXPECT_EQ(page.Active()[kDebounce], 99);
}

TEST_F(PageIOBoxFile, TheSecondIosPolarityIsInvertedAsAnOutputExceptInServalonix) {
    struct Case {
        const char* file;
        int input, function, polarity;
    };
    const Case cases[] = {
        {"[Servalonix]\r\nInputmultiplexer=Nein\r\nOutput=AktivHigh,Warnung\r\n", 0, 1, 0},
        {"[IO]\r\nAntriebIn=AktivHigh\r\nAntriebOut=AktivLow\r\nFunktionAntriebOut=Warnung\r\n", 0,
         1, 0},
        // 14, "EingangUnbenutzt", is an input at position 0 and keeps its polarity.
        {"[IO]\r\nAntriebIn=AktivHigh\r\nAntriebOut=AktivLow\r\n"
         "FunktionAntriebOut=EingangUnbenutzt\r\n",
         1, 0, 1},
        {"[Servalonix]\r\nInputmultiplexer=SV1030\r\nOutput=AktivLow,Referenz\r\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        ASSERT_TRUE(config.Load(path)) << c.file;
        const SIoBox& b = page.Active();
        EXPECT_EQ(b[kSecondInput], c.input) << c.file;
        EXPECT_EQ(b[c.input ? kSecondInPos : kDriveOutCode], c.function) << c.file;
        EXPECT_EQ(b[kPolDriveOut], c.polarity) << c.file;
    }
    // Written as it was read: "Servalonix" keeps the radio index.
    SIoBox b = page.Edited();
    b[kSecondInput] = 0, b[kDriveOutCode] = 1, b[kPolDriveOut] = 0;
    page.SetEdited(b);
    ASSERT_TRUE(page.TakeOver(false));
    ASSERT_TRUE(config.Save(path));
    EXPECT_NE(FileText().find("Inputmultiplexer=Nein\r\nInput=AktivHigh,Unbenutzt\r\n"
                              "Output=AktivHigh,Warnung\r\n"),
              std::string::npos)
        << FileText();
}

TEST_F(PageIOBoxFile, WhatIsWrittenFollowsTheConnectionsAndTheMode) {
    struct Case {
        uint32_t hardware;
        int mode;
        bool tessaronyx, servalonix;
    };
    for (const Case& c :
         {Case{hw::kIo | hw::kIoBus, 0, true, true}, Case{hw::kIoBus, 1, false, false},
          Case{hw::kIo, 1, false, true}, Case{hw::kIoBus, 0, true, false}}) {
        host.nHardware = c.hardware;
        host.nIoBus = c.mode;
        page.UpdateDrive(1, -1); // the page takes the main window's mode
        ASSERT_TRUE(config.Save(path));
        const std::string text = FileText();
        EXPECT_EQ(text.find("[Tessaronyx]") != std::string::npos, c.tessaronyx) << text;
        EXPECT_EQ(text.find("[Servalonix]") != std::string::npos, c.servalonix) << text;
        EXPECT_EQ(text.find("[IoBox]"), std::string::npos);
    }
}

TEST_F(PageIOBoxFile, AFunctionTheDriveDoesNotOfferIsNotLoaded) {
    WriteFile(
        "[Servalonix]\r\nInputmultiplexer=Nein\r\nInput=AktivHigh,ReferenzfahrtStartStop\r\n");
    // Offline the function is added to the offered ones, so that it can be shown.
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kDriveInPos], 13);
    EXPECT_TRUE(page.DriveMask() & 0x8000);

    CPageIOBox online;
    host.Attach(online);
    config.SetPages({&online});
    host.nLevel = 4;
    EXPECT_FALSE(config.Load(path));
    EXPECT_EQ(online.Active(), SIoBox());
}

TEST_F(PageIOBoxFile, ApplyingWritesWhatChangedAndTheMainWindowTakesTheFlags) {
    host.nLevel = 4;
    host.nFeatures = 0x3B; // format 0xC
    host.nOptions |= opt::k3IOs;
    host.n3IOs = 1;
    SIoBox b = page.Edited();
    b[kDebounce] = 50;
    page.SetEdited(b);
    ASSERT_TRUE(page.UpdateDrive(1, -1)); // the save prompt answers "Ja"
    const std::vector<uint8_t>& sent = drive->m_aWritten[cmd::kIoBoxC];
    ASSERT_EQ(sent.size(), 18u);
    EXPECT_EQ(sent[16], 50);
    EXPECT_EQ(sent[17], 0x2); // the local IO in use, as the main window says
    EXPECT_EQ(drive->Count(cmd::kIoBusMode), 0);

    drive->m_aWritten.clear();
    ASSERT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_TRUE(drive->m_aWritten.empty()); // nothing changed
}

TEST_F(PageIOBoxFile, OptionsOfflineSetTheSv1030SupportAndTheIoBusMode) {
    SIoBox b = page.Edited();
    b[kSecondInput] = 1;
    page.SetEdited(b);
    SIoOptions answer;
    answer.nIoBus = 1; // IO-bus modules, and no SV1030
    host.m_ui.m_ioOptionsAnswer = answer;
    EXPECT_EQ(page.CanOptions(0), 1);
    ASSERT_EQ(page.CanOptions(1), 1);
    ASSERT_EQ(host.m_ui.m_ioOptionsAsked.size(), 1u);
    EXPECT_EQ(host.m_ui.m_ioOptionsAsked[0].nActive,
              unsigned(SIoOptions::kSv1030 | SIoOptions::kIoBusChoice));
    EXPECT_TRUE(host.m_ui.m_ioOptionsAsked[0].bSv1030);
    EXPECT_FALSE(host.nOptions & opt::kSv1030);
    EXPECT_EQ(page.Edited()[kSecondInput], 0); // without SV1030 the second IO is an output

    ASSERT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(host.nIoBus, 1);
    EXPECT_TRUE(host.nOptions & opt::kIoBusModules);
}

} // namespace
