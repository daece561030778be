// The IO monitors: what each takes from its reply and what it shows.
#include <gtest/gtest.h>

#include "drivelink/Intelhex.h"
#include "io/PageShowIO.h"

namespace {

CIntelHex Reply(uint16_t code, const std::vector<uint8_t>& data) {
    CIntelHex rec;
    rec.InitCode(code);
    rec.AddBytes(data.data(), int(data.size()));
    return rec;
}

TEST(PageShowIO, TakesEightBytesOrMore) {
    CPageShowIO monitor;
    int notices = 0;
    monitor.SetNoticeHandler([&](int n) { notices += n == CPolledPageSvx::kNoticeData; });
    CIntelHex shorter = Reply(0x11, {0x80, 0x01, 0x3F, 0x42, 0x00, 0x01, 0x00});
    EXPECT_EQ(monitor.ExchangeRecord(shorter), 0u);
    EXPECT_EQ(notices, 0);

    CIntelHex rec = Reply(0x11, {0x00, 0x01, 0x25, 0x42, 0x00, 0x01, 0x00, 0x0A});
    ASSERT_EQ(monitor.ExchangeRecord(rec), 0x11u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(monitor.DriveInputs(), 0x0001);
    EXPECT_EQ(monitor.BoxInputs(), 0x25);
    EXPECT_EQ(monitor.BcdText(), "42");
    EXPECT_EQ(monitor.BoxOutputs(), 0x000A);
    EXPECT_TRUE(monitor.BrakeReleased()); // bit 15 clear

    CIntelHex locked = Reply(0x11, {0x80, 0x00, 0, 0x07, 0, 0, 0, 0, 0xEE});
    ASSERT_EQ(monitor.ExchangeRecord(locked), 0x11u);
    EXPECT_FALSE(monitor.BrakeReleased());
    EXPECT_EQ(monitor.BcdText(), "07");
}

std::vector<uint8_t> IoBusReply() {
    std::vector<uint8_t> d(26, 0);
    d[12] = 0x40, d[13] = 0x00;                             // A1 = 16384: 50 %
    d[16] = 0x80, d[17] = 0x00;                             // A3 = -32768: -100 %
    d[18] = 0x00, d[19] = 0x00, d[20] = 0x10, d[21] = 0x00; // position 4096
    return d;
}

TEST(PageShowIOBus, OptionalBlocksAndWhatIsShownWithoutThem) {
    CPageShowIOBus monitor;
    std::vector<uint8_t> d = IoBusReply();
    CIntelHex rec = Reply(0x2030, d);
    ASSERT_EQ(monitor.ExchangeRecord(rec), 0x2030u);
    EXPECT_EQ(monitor.AnalogText(1), "50.0");
    EXPECT_EQ(monitor.AnalogText(3), "-100.0");
    EXPECT_EQ(monitor.Position(), 4096);
    EXPECT_EQ(monitor.ExternalPositionText(), "****");
    EXPECT_EQ(monitor.DeviationText(), "****");

    struct Case {
        std::vector<uint8_t> blocks;
        uint32_t present;
        int32_t external, deviation;
    };
    const Case cases[] = {
        // Type 1: the external position.
        {{6, 1, 0, 0, 0x01, 0x00}, CPageShowIOBus::kExternalPosition, 256, 0},
        // An unknown type is skipped, then type 2: deviation, then external position.
        {{3, 9, 0xFF, 10, 2, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFE}, 3, -2, 5},
        // A block longer than what is left, and one too short for its type, are not taken.
        {{10, 2, 0, 0, 0, 1}, 0, 0, 0},
        {{5, 1, 0, 0, 7}, 0, 0, 0},
        // A length that does not even cover itself ends the list.
        {{0, 1, 0, 0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = d;
        data.insert(data.end(), c.blocks.begin(), c.blocks.end());
        CIntelHex r = Reply(0x2030, data);
        ASSERT_EQ(monitor.ExchangeRecord(r), 0x2030u);
        EXPECT_EQ(monitor.Present(), c.present) << c.blocks.size();
        if (c.present & CPageShowIOBus::kExternalPosition) {
            EXPECT_EQ(monitor.ExternalPosition(), c.external);
        }
        if (c.present & CPageShowIOBus::kDeviation) {
            EXPECT_EQ(monitor.Deviation(), c.deviation);
        }
    }
    d.resize(25);
    CIntelHex shorter = Reply(0x2030, d);
    EXPECT_EQ(monitor.ExchangeRecord(shorter), 0u);
}

} // namespace
