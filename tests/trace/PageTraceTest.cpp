// The trace page against a scripted drive: what arming sends and when reading is offered, a
// read that fails keeps the recording shown, markers fill "Aufzeichnungsdaten", files.
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "pages/PageRegler.h"
#include "trace/PageTrace.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace svx;

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> d;
    for (uint16_t w : words) {
        d.push_back(uint8_t(w >> 8));
        d.push_back(uint8_t(w));
    }
    return d;
}

struct PageTraceTest : ::testing::Test {
    CTestHost host;
    CTestDrive* drive = nullptr;
    CPageTrace page;
    CPageRegler regler;

    void SetUp() override {
        auto port = std::make_unique<CTestDrive>();
        drive = port.get();
        host.m_conn.SetPort(std::move(port));
        host.nLevel = 1;
        host.Attach(page);
        host.Attach(regler);
        host.m_context.SetPage(ESvxPage::Trace, &page);
        host.m_context.SetPage(ESvxPage::Regler, &regler);
        // Header 11 and samples: position i², current i, regdiff −i.
        drive->m_aReplies[cmd::kTraceHeader11] = Words({120, 1440, 25, 800});
        for (int i = 0; i < kTraceSamples; ++i)
            drive->m_aReplies[uint16_t(cmd::kTraceSample + i)] =
                Words({0, uint16_t(i * i), uint16_t(i), uint16_t(-i)});
    }
    // The last request of a code as sent, its data bytes.
    std::vector<uint8_t> Sent(uint16_t code) {
        for (auto it = drive->m_asRequests.rbegin(); it != drive->m_asRequests.rend(); ++it) {
            CIntelHex rec;
            if (rec.Parse(*it) && rec.GetCode() == code)
                return {rec.Data(), rec.Data() + rec.GetCount()};
        }
        return {};
    }
    bool ArmAndRead() { return page.Arm() && page.Read(); }
};

TEST_F(PageTraceTest, ArmSendsTheTriggerOfTheDialogAndOffersReading) {
    EXPECT_FALSE(page.ReadEnabled());
    page.Trigger().m_nState = 3; // "Bearb. Datensatz": the record is not sent
    page.Trigger().m_nRecord = 7;
    ASSERT_TRUE(page.Arm());
    EXPECT_EQ(Sent(cmd::kTraceStart), (std::vector<uint8_t>{0x00, 0x04, 0x80}));
    EXPECT_TRUE(page.ReadEnabled());

    // With option bit 0x80 the second dialog, with the controller's sample period.
    host.nOptions = opt::kTraceHeader;
    SReglerSet s;
    s[kReglerTa] = 100;
    regler.SetEdited(s);
    regler.UpdateDrive(1, -1); // taken over offline: the set the drive runs with
    CTrigger1& t = page.Trigger1();
    t.m_nState = 13, t.m_bRising = true, t.m_nRecord = 4, t.m_nDuration_ms = 1;
    ASSERT_TRUE(page.Arm());
    EXPECT_EQ(t.m_nDuration_ms, 25); // clamped into the range of T = 100 µs
    EXPECT_EQ(Sent(cmd::kTraceTrigger),
              (std::vector<uint8_t>{0x80, 0x00, 0x04, 0x03, 0x00, 0x01, 0x01, 0x01}));
}

TEST_F(PageTraceTest, AnArmTheDriveRefusesOffersNothingToRead) {
    ASSERT_TRUE(page.Arm());
    drive->m_anSilent[cmd::kTraceStart] = true;
    EXPECT_FALSE(page.Arm());
    EXPECT_FALSE(page.ReadEnabled());
    EXPECT_FALSE(page.Read());
    EXPECT_EQ(drive->Count(cmd::kTraceHeader11), 0);
}

TEST_F(PageTraceTest, ReadTakesHeaderAndSamplesAndDisablesReading) {
    ASSERT_TRUE(ArmAndRead());
    const TraceBuffer& t = page.Trace();
    EXPECT_TRUE(t.m_bValid);
    EXPECT_FALSE(page.ReadEnabled()); // until the next arm
    EXPECT_EQ(t.m_header.nKp, 1920);
    EXPECT_EQ(page.HeaderText(ETraceControl::KP), "15.00");
    EXPECT_EQ(page.HeaderText(ETraceControl::TN), "8192");
    EXPECT_EQ(t.Sample(kTracePosition, 255), 65025);
    EXPECT_EQ(t.Sample(kTraceSpeed, 255), 509);
    EXPECT_EQ(t.Channel(kTraceRegdiff).nShowMin, -255);
    EXPECT_EQ(host.m_ui.m_nWaits, 1);
    EXPECT_EQ(drive->Count(cmd::kTraceSample + 100), 1);
    EXPECT_EQ(page.EnableMask(), LevelBit(1) | CPageTrace::kValid);
}

TEST_F(PageTraceTest, AFailedReadKeepsTheRecordingShown) {
    ASSERT_TRUE(ArmAndRead());
    const TraceBuffer before = page.Trace();

    // The header does not come: nothing said, reading still offered.
    ASSERT_TRUE(page.Arm());
    drive->m_anSilent[cmd::kTraceHeader11] = true;
    EXPECT_FALSE(page.Read());
    EXPECT_TRUE(page.ReadEnabled());
    EXPECT_TRUE(host.m_ui.m_asMessages.empty());

    // A sample that does not come twice ends the read; the recording shown is the old one.
    drive->m_anSilent.clear();
    for (int i = 0; i < kTraceSamples; ++i)
        drive->m_aReplies[uint16_t(cmd::kTraceSample + i)] = Words({0, 7, 7, 7});
    drive->m_anSilent[uint16_t(cmd::kTraceSample + 200)] = true;
    EXPECT_FALSE(page.Read());
    EXPECT_EQ(drive->Count(cmd::kTraceSample + 200), 1 + 2);
    EXPECT_TRUE(page.ReadEnabled());
    EXPECT_EQ(page.Trace().m_aChannel, before.m_aChannel);

    // A sample of another length counts as not come.
    drive->m_anSilent.clear();
    drive->m_aReplies[uint16_t(cmd::kTraceSample + 5)] = Words({0, 7, 7});
    EXPECT_FALSE(page.Read());
    EXPECT_EQ(page.Trace().m_aChannel, before.m_aChannel);
}

TEST_F(PageTraceTest, MarkersFillTheValuesWindowAndAllEqualDrawsNoCurve) {
    ASSERT_TRUE(ArmAndRead());
    page.SetMarker(1, 20);
    EXPECT_EQ(page.Values().Cell(0, 1), "16000"); // 20 · 800 µs
    EXPECT_EQ(page.Values().Cell(0, 3), "");
    page.SetMarker(2, 10);
    EXPECT_EQ(page.MarkerRows()[2][kMarkTime], -8000);
    EXPECT_EQ(page.Values().Cell(0, 3), "-8000");
    EXPECT_EQ(page.MarkerRows()[2][kMarkCurrent], 14); // mean of 10..19
    page.SetMarker(2, 20);
    EXPECT_EQ(page.MarkerRows()[2], SMarkerRow{});
    page.SetMarker(1, 0);
    EXPECT_EQ(page.Values().Cell(2, 1), ""); // sample 0 has no speed
    EXPECT_EQ(page.ReadOut(0).strSpeed, "");
    EXPECT_NE(page.ReadOut(1).strSpeed, "");

    // Labels of a channel that is not drawn keep their texts.
    const SPlotScene first = page.BuildScene();
    ASSERT_EQ(first.curves.size(), 4u); // current, speed, regdiff, position
    page.SetShown(kColumnSpeed, false);
    EXPECT_EQ(page.BuildScene().curves.size(), 3u);
    EXPECT_EQ(page.BuildScene().columns[kColumnSpeed].max, first.columns[kColumnSpeed].max);
    EXPECT_FALSE(page.BuildScene().columns[kColumnSpeed].line);
    EXPECT_TRUE(page.BuildScene().zeroMarks.empty());
}

TEST_F(PageTraceTest, FilesAndTheirFailures) {
    char dir[] = "/tmp/svxtraceXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/a.mtr";
    EXPECT_FALSE(page.SaveFile(path)); // nothing to save yet
    ASSERT_TRUE(ArmAndRead());
    ASSERT_TRUE(page.SaveFile(path));
    const TraceBuffer read = page.Trace();
    page.SetMarker(1, 3);
    ASSERT_TRUE(page.LoadFile(path));
    EXPECT_EQ(page.Marker(1), -1); // the markers of another recording are gone
    for (int ch : {kTracePosition, kTraceCurrent, kTraceRegdiff, kTraceSpeed})
        EXPECT_EQ(page.Trace().Channel(ch).anSample, read.Channel(ch).anSample);
    EXPECT_FALSE(page.ReadEnabled());

    EXPECT_FALSE(page.LoadFile(std::string(dir) + "/missing.mtr"));
    EXPECT_FALSE(page.SaveFile(std::string(dir) + "/no/such/folder.mtr"));
    EXPECT_FALSE(page.ExportCsv(std::string(dir) + "/no/such/folder.csv"));
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 3u);
    EXPECT_EQ(host.m_ui.m_asMessages[0], "Fehler aufgetreten.");
    ASSERT_TRUE(page.ExportCsv(std::string(dir) + "/a.csv"));
    std::filesystem::remove_all(dir);
}

} // namespace
