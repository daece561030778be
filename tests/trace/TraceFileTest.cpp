// The trace file: the bytes of both header variants, the variant told by the count of values,
// a round trip, and what a damaged file does to the recording shown.
#include <gtest/gtest.h>

#include "pages/Umrechnung.h"
#include "trace/TraceFile.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace svx;

std::string Golden(const char* name) {
    std::ifstream in(std::string(SVX_TRACE_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The recording the golden files hold.
TraceBuffer Recording(bool kl) {
    TraceBuffer t;
    t.m_header = {1920, 8000, 4500, 800, 2, kl ? 3276 : 0, kl ? kTraceKlValid : 0u, 0, 0};
    for (int i = 0; i < kTraceSamples; ++i) {
        t.Channel(kTracePosition).anSample[size_t(i)] = i * 1000 - 5000;
        t.Channel(kTraceCurrent).anSample[size_t(i)] = (i % 7) - 3;
        t.Channel(kTraceRegdiff).anSample[size_t(i)] = -i;
        t.Channel(kTraceCh4).anSample[size_t(i)] = 99;
    }
    t.DeriveSpeed();
    t.ComputeRanges();
    t.m_bValid = true;
    return t;
}

TEST(TraceFile, SavesBothVariantsByteForByte) {
    EXPECT_EQ(FormatTraceFile(Recording(true)), Golden("with-kl.mtr"));
    EXPECT_EQ(FormatTraceFile(Recording(false)), Golden("without-kl.mtr"));
    EXPECT_EQ(FormatTraceFile(Recording(true)).substr(0, 2), "\\\\");
}

TEST(TraceFile, LoadTellsTheVariantByTheCountOfValues) {
    const struct {
        const char* file;
        uint32_t flags;
        int32_t kl;
    } cases[] = {{"with-kl.mtr", kTraceKlValid, 3276}, {"without-kl.mtr", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TraceBuffer t = Recording(true);
        ASSERT_EQ(ParseTraceFile(Golden(c.file), t), ETraceLoad::Ok);
        EXPECT_EQ(t.m_header.nFlags, c.flags);
        EXPECT_EQ(t.m_header.nKl, c.kl);
        EXPECT_EQ(t.m_header.nNTa, 2);
        // Position, current and regdiff as saved; speed recomputed; the fourth channel 0.
        const TraceBuffer want = Recording(true);
        for (int ch : {kTracePosition, kTraceCurrent, kTraceRegdiff, kTraceSpeed})
            EXPECT_EQ(t.Channel(ch).anSample, want.Channel(ch).anSample) << ch;
        EXPECT_EQ(t.Channel(kTraceCh4).anSample, decltype(want.Channel(0).anSample){});
        EXPECT_TRUE(t.m_bValid);
        // What was loaded saves to the same bytes again.
        EXPECT_EQ(FormatTraceFile(t), Golden(c.file));
    }
}

TEST(TraceFile, DamagedFilesNeverShowStaleValues) {
    const TraceBuffer shown = Recording(true);
    const std::string good = Golden("without-kl.mtr");

    // Fewer than 256 sample lines: refused, the recording shown stays.
    TraceBuffer t = shown;
    EXPECT_EQ(ParseTraceFile(good.substr(0, good.size() / 2), t), ETraceLoad::Short);
    EXPECT_EQ(t.m_aChannel, shown.m_aChannel);
    EXPECT_EQ(ParseTraceFile("", t), ETraceLoad::Short);

    // A line with fewer numbers: what it lacks is 0, not the value of the recording replaced.
    std::string lf = good;
    std::erase(lf, '\r'); // line ends of another system load as well
    const size_t sample7 = lf.find("\n2000\t") + 1;
    lf.replace(sample7, lf.find('\n', sample7) - sample7, "2000");
    lf.replace(lf.find('\n') + 1, lf.find('\n', lf.find('\n') + 1) - lf.find('\n') - 1,
               "5\t6\t7\t0\t0"); // Ta and nTa 0
    ASSERT_EQ(ParseTraceFile(lf, t), ETraceLoad::Ok);
    EXPECT_EQ(t.Sample(kTracePosition, 7), 2000);
    EXPECT_EQ(t.Sample(kTraceCurrent, 7), 0);
    EXPECT_EQ(t.Sample(kTraceRegdiff, 7), 0);
    EXPECT_EQ(t.m_header.nTa, 0);
    EXPECT_EQ(t.m_header.nNTa, 1);
    EXPECT_EQ(t.SpeedRpm(4096), 0); // Ta 0 never divides

    EXPECT_EQ(LoadTraceFile("/nonexistent/trace.mtr", t), ETraceLoad::CannotOpen);
}

TEST(TraceFile, CsvInTheUsersUnits) {
    CUmrechnung u; // Umdrehung, rpm
    TraceBuffer t = Recording(false);
    const std::string csv = FormatTraceCsv(t, u);
    const size_t eol = csv.find("\r\n");
    EXPECT_EQ(csv.substr(0, eol).find("Zeit [\xB5s];Position ["), 0u); // Windows-1252
    size_t lines = 0;
    for (size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, size_t(1 + kTraceSamples));
    // Sample 1: 1600 µs; its speed exists, sample 0's does not.
    const std::string second = csv.substr(eol + 2, csv.find("\r\n", eol + 2) - eol - 2);
    EXPECT_EQ(second.substr(0, 2), "0;");
    EXPECT_NE(second.find(";;"), std::string::npos);
    EXPECT_EQ(csv.find('.'), std::string::npos); // decimal commas
}

} // namespace
