/*
 * Unit tests for the Service page's logic without widgets: the identity rules, the wire forms of
 * the hard block and the fieldbus settings, refreshing from and writing to a scripted drive,
 * checking the controls, enabling by access level, and the quick-stop records. In the PageHardPage
 * fixture, a CTestDrive answers each request code from m_aReplies, keeps silent for codes set in
 * m_anSilent, and records what it was sent. Most page tests first load StockDrive, then run the
 * refresh phases with Notify(level + 0x200) and Notify(level + 0x100), then edit Hard() or
 * Feldbus() and leave the page with UpdateDrive(1, -1).
 */
#include "support/PageFixture.h"

#include "pages/PageHard.h"
#include "pages/Schnellstopp.h"
#include "pages/Warning.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// --- Identity -----------------------------------------------------------------------------

struct SIdentityCase {
    // length is the reply length: 24 for the short form, 28 for the long form. known says whether
    // the drive's bits count as already known. bits is checked only when setBits is expected.
    // shownVersion is the text the page ends up with.
    const char* kennung;
    const char* software;
    int length;
    bool known;
    bool setBits;
    uint32_t bits;
    const char* shownVersion;
};

TEST(PageHardIdentity, BitsAndVersionByRule) {
    const SIdentityCase cases[] = {
        // Short reply: the last two characters against "4b", then the whole text.
        {"SVX-1", "V 14c", 24, false, true, 0x301003B, "V 14c"},
        {"SVX-1", "1.04b", 24, true, true, 0x301003B, "1.04b"}, // known plays no part
        {"SVX-1", "1.03f", 24, false, true, 0x3000007, "1.03f"},
        {"SVX-1", "1.03e", 24, false, true, 0x3000000, "1.03e"},
        // Long reply, not VERAN.
        {"SVX-1", "1.14a", 28, false, true, 0x3000007, "1.14a"},
        {"SVX-1", "1.14b", 28, false, true, 0x301003B, "1.14b"},
        {"SVX-1", "1.10", 28, false, true, 0x3000007, "1.10"},
        {"SVX-1", "1.03e", 28, false, true, 0x3000000, "1.03e"},
        {"SVX-1", "1.24a", 28, false, true, 0x302003B, "1.24a"},
        {"SVX-1", "2.24", 28, false, true, 0x302013B, "2.24"},
        {"SVX-1", "1.15", 28, false, true, 0x102003B, "1.15"},
        {"SVX-1", "1.24a", 28, true, false, 0, "1.24a"},
        // VERAN drives.
        {"VERAN-7", "2124", 28, false, true, 0x13B, "2.124"},
        {"VERAN-7", "1.16", 28, false, true, 0x340007B, "1.16"},
        {"VERAN-7", "2.16", 28, false, true, 0x340017B, "2.16"},
        {"VERAN-7", "1.17", 28, false, true, 0x380003B, "1.17"},
        {"VERAN-7", "3.24", 28, false, true, 0x302013B, "3.24"},
        {"VERAN-7", "1.99", 28, false, true, 0x301003B, "1.99"},
        {"VERAN-7", "1B2C", 28, true, false, 0, "1.11212"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kennung) + " " + c.software);
        // 75 is the hours value passed to every row. In the long form a true known suppresses the
        // bits, as the two rows with setBits false show.
        SIdentity id = EvaluateIdentity(c.kennung, c.software, c.length, 75, c.known);
        EXPECT_EQ(id.m_bSetBits, c.setBits);
        if (c.setBits) {
            EXPECT_EQ(id.m_nBits, c.bits);
        }
        // The VERAN rows show that the text is rewritten. 1B2C becomes 1.11212: under
        // RewriteSoftwareVersion the inner B becomes .11 and the trailing C becomes 12.
        EXPECT_EQ(id.m_strSoftware, c.shownVersion);
        // Only the 28-byte form carries operating hours, and 75 is shown as 1:15, that is 60 plus
        // 15.
        EXPECT_EQ(id.m_strStunden, c.length == 28 ? "1:15" : "");
    }
}

// A capital letter becomes its value counted from A as 10, so B is 11 and Z is 35. A letter that
// is neither first nor last also gets a dot in front.
TEST(PageHardIdentity, RewriteOfCapitalLetters) {
    EXPECT_EQ(RewriteSoftwareVersion("A"), "10");      // first and last: no dot
    EXPECT_EQ(RewriteSoftwareVersion("12Z"), "1235");  // last: no dot
    EXPECT_EQ(RewriteSoftwareVersion("1B2"), "1.112"); // inside: dot in front
    EXPECT_EQ(RewriteSoftwareVersion("1.2a"), "1.2a"); // small letters stay
}

// The drive is created with new and handed to the port as a unique_ptr, so the connection owns and
// deletes it. The raw pointer stays usable for scripting as long as host lives. SetPage registers
// the page, so identity and block replies reach it.
struct PageHardPage : ::testing::Test {
    PageHardPage() {
        drive = new CTestDrive;
        host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
        host.m_conn.SetPage(ESvxPage::Service, &page);
        page.SetMainDlg(&host);
    }
    CTestHost host;
    CTestDrive* drive;
    CPageHard page;
};

TEST_F(PageHardPage, IdentityReplySetsTextsAndBitsOnce) {
    // The page joins the two identity texts with a hyphen. For 1.14b the rule table gives
    // 0x301003B, and it lands split: the high half 0x301 goes to nHardware and the low half 0x3B
    // to nFeatures.
    drive->m_aReplies[1] = IdentityData("SERVODRIVE", "A01", "1.14b", 28, 75);
    ASSERT_TRUE(host.m_conn.ReadIdentity());
    EXPECT_EQ(page.GetKennung(), "SERVODRIVE-A01");
    EXPECT_EQ(page.GetIdentityText(), "SERVODRIVE-A01");
    EXPECT_EQ(page.GetSoftwareVersion(), "1.14b");
    EXPECT_EQ(page.GetBetriebsstunden(), "1:15");
    EXPECT_EQ(host.nFeatures, 0x3Bu);
    EXPECT_EQ(host.nHardware, 0x301u);

    // Known now: a second identity leaves the bits alone.
    host.nHardware = 0x4;
    // nHardware was overwritten just before, so any new evaluation would show. It stays 0x4
    // because the bits are already known.
    drive->m_aReplies[1] = IdentityData("SERVODRIVE", "A01", "1.03e", 28, 0);
    ASSERT_TRUE(host.m_conn.ReadIdentity());
    EXPECT_EQ(host.nHardware, 0x4u);

    // A reply of another length is not taken.
    drive->m_aReplies[1] = std::vector<uint8_t>(25, 'x');
    EXPECT_FALSE(host.m_conn.ReadIdentity());
    EXPECT_EQ(page.GetSoftwareVersion(), "1.03e");
}

TEST_F(PageHardPage, GoingOfflineForgetsTheIdentity) {
    drive->m_aReplies[1] = IdentityData("SERVODRIVE", "A01", "1.14b", 28, 0);
    ASSERT_TRUE(host.m_conn.ReadIdentity());
    EXPECT_EQ(host.nHardware, 0x301u);

    // The next drive, after going offline, brings its own bits.
    page.Notify(0);
    drive->m_aReplies[1] = IdentityData("SERVODRIVE", "A02", "1.03e", 28, 0);
    ASSERT_TRUE(host.m_conn.ReadIdentity());
    EXPECT_EQ(host.nFeatures, 0u);
    EXPECT_EQ(host.nHardware, 0x300u);
}

TEST_F(PageHardPage, IdentityKnownFromTheOptionList) {
    // Option 0x10000 makes the identity count as known, so the bits for 1.24 are not applied.
    // nHardware keeps the 0x40 set beforehand.
    host.nOptions = 0x10000; // the drive reports its hardware itself
    host.nHardware = 0x40;
    drive->m_aReplies[1] = IdentityData("SERVODRIVE", "A01", "1.24", 28, 0);
    ASSERT_TRUE(host.m_conn.ReadIdentity());
    EXPECT_EQ(host.nHardware, 0x40u);
}

// --- Wire forms ----------------------------------------------------------------------------

// A block with a distinct value in every place the wire forms carry.
THardBlock SampleBlock() {
    // Each field holds 0x100 plus its index, so the encoded bytes show where each field went. The
    // fields set below are then given small values of their own.
    THardBlock b{};
    for (int i = 0; i < kHardCount; ++i)
        b[size_t(i)] = uint32_t(0x100 + i);
    b[kHardGetriebeAbtrieb] = 3;
    b[kHardRichtungsumkehr] = 1;
    b[kHardBremseVorhanden] = 1;
    b[kHardExt14] = 0x14;
    b[kHardExt15] = 0x15;
    b[kHardVersorgungOben] = 30;
    b[kHardVersorgungUnten] = 18;
    return b;
}

// code is the block code and options the option bits. size is what HardBlockSize must return.
// bytes is the hex that comes before the shared core.
struct SWireCase {
    uint16_t code;
    uint32_t options;
    int size;
    const char* bytes;
};

TEST(PageHardWire, FormsEncodeAndDecode) {
    // offset, [15, 14], 16, 17, 6, time constant, torque, speed, gear out, gear in, factor,
    // [brake fitted, release, engage], [lower, upper]
    const char* core = "011001110106010501020104FFFD01000103";
    // 010D is the resolver offset 0x10D, and 1514 is Ext15 then Ext14 under option 0x800. Sizes
    // grow from 20 bytes for code 2 to 25 for the longer codes (the extra 01010A0108), then by 2
    // for option 0x800 and by 2 for option 0x1000, up to 29.
    const SWireCase cases[] = {
        {2, 0, 20, "010D"},         {8, 0, 25, "010D"},
        {0x23, 0, 25, "010D"},      {0x23, 0x800, 27, "010D1514"},
        {0x23, 0x1000, 27, "010D"}, {0x23, 0x1800, 29, "010D1514"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + 0x10000 * c.options);
        std::string expect = std::string(c.bytes) + core;
        if (c.code != 2) expect += "01010A0108";
        // 121E is the lower supply limit 18 (0x12) and the upper limit 30 (0x1E) from SampleBlock.
        if (c.options & 0x1000) expect += "121E";
        EXPECT_EQ(HardBlockSize(c.code, c.options), c.size);

        CIntelHex rec;
        ASSERT_TRUE(EncodeHardBlock(rec, c.code, c.options, SampleBlock()));
        EXPECT_EQ(DataHex(rec), expect);

        // Decoding starts from the defaults, so fields a form lacks keep their implied values:
        // brake fitted 0 for code 2, supply limits 28 and 20 without option 0x1000, and Ext14 0
        // without option 0x800.
        THardBlock back = DefaultHardBlock();
        ASSERT_TRUE(DecodeHardBlock(rec, c.code, c.options, back));
        // A count of 0 after decoding shows that the decoder consumed every byte of the record.
        EXPECT_EQ(rec.GetCount(), 0);
        EXPECT_EQ(back[kHardGetriebeAbtrieb], 3u);
        EXPECT_EQ(back[kHardRichtungsumkehr], 1u);
        EXPECT_EQ(back[kHardStromfaktor], 0x103u);
        EXPECT_EQ(back[kHardResolveroffset], 0x10Du);
        // What the form lacks takes its implied value; extended data is kept.
        EXPECT_EQ(back[kHardBremseVorhanden], c.code == 2 ? 0u : 1u);
        EXPECT_EQ(back[kHardVersorgungOben], (c.options & 0x1000) ? 30u : 28u);
        EXPECT_EQ(back[kHardVersorgungUnten], (c.options & 0x1000) ? 18u : 20u);
        EXPECT_EQ(back[kHardExt14], (c.options & 0x800) ? 0x14u : 0u);
    }
}

// In code 2 the gear output and the reversal share one word. With reversal 1 that word is FFFD,
// the negated 3 seen in the core above. With reversal 0 it is 0003, and decoding clears the
// reversal flag that was preset to 1.
TEST(PageHardWire, GearOutputWithoutReversal) {
    THardBlock b = SampleBlock();
    b[kHardRichtungsumkehr] = 0;
    CIntelHex rec;
    ASSERT_TRUE(EncodeHardBlock(rec, 2, 0, b));
    EXPECT_EQ(DataHex(rec).substr(28, 4), "0003");
    THardBlock back{};
    back[kHardRichtungsumkehr] = 1;
    ASSERT_TRUE(DecodeHardBlock(rec, 2, 0, back));
    EXPECT_EQ(back[kHardGetriebeAbtrieb], 3u);
    EXPECT_EQ(back[kHardRichtungsumkehr], 0u);
}

// With the EtherCAT flag, the address goes out as a 16-bit word (1001 is 03E9) and the baud byte
// is left out. Without the flag, the address is one byte (17 is 11) followed by the baud rate 4.
TEST(PageHardWire, FeldbusSettingsWithEtherCatAddress) {
    SFeldbus bus{.m_nAdresse = 1001,
                 .m_nBaud = 4,
                 .m_nFlags = 3,
                 .m_nBetriebsart = 2,
                 .m_nFuehrungSperren = 1};
    CIntelHex rec;
    ASSERT_TRUE(EncodeFeldbus(rec, true, bus));
    EXPECT_EQ(DataHex(rec), "020103E903");
    SFeldbus back;
    ASSERT_TRUE(DecodeFeldbus(rec, true, back));
    EXPECT_EQ(back.m_nAdresse, 1001u);
    EXPECT_EQ(back.m_nFlags, 3u);

    CIntelHex plain;
    bus.m_nAdresse = 17;
    ASSERT_TRUE(EncodeFeldbus(plain, false, bus));
    EXPECT_EQ(DataHex(plain), "0201110403");
}

TEST_F(PageHardPage, ReplyOfAnotherLengthChangesNothing) {
    // nFeatures 0x3B selects the code-8 form of 25 bytes. A 24-byte reply fails the length check,
    // and the block keeps its defaults.
    host.nFeatures = 0x3B; // brake data: code 8
    drive->m_aReplies[8] = std::vector<uint8_t>(24, 0x11);
    EXPECT_FALSE(host.m_conn.ReadBlock(&page, 8));
    EXPECT_EQ(page.GetHard(), DefaultHardBlock());
}

// --- Refresh, take-over and writing --------------------------------------------------------

// A drive with option 0x1000: block 0x23 of 27 bytes, limits for the controls.
void StockDrive(CTestDrive& drive, CTestHost& host) {
    // The replies for 0x19 and 0x1B carry the block code 0x23 as a leading word ahead of the
    // minimum block (all 0) and the maximum block (all 5000). Code 9 answers with address 12 and
    // flags 2 in the fieldbus bytes.
    host.nOptions = 0x1000;
    CIntelHex rec;
    EncodeHardBlock(rec, 0x23, 0x1000, SampleBlock());
    drive.m_aReplies[0x23].assign(rec.Data(), rec.Data() + rec.GetCount());
    THardBlock mini{}, maxi{};
    maxi.fill(5000);
    for (auto* lim : {&mini, &maxi}) {
        CIntelHex l;
        l.AddWord(0x23);
        EncodeHardBlock(l, 0x23, 0x1000, *lim);
        drive.m_aReplies[lim == &mini ? 0x19 : 0x1B].assign(l.Data(), l.Data() + l.GetCount());
    }
    drive.m_aReplies[9] = {0, 0, 12, 4, 2};
    drive.m_aReplies[1] = IdentityData("SERVODRIVE", "A01", "1.14b", 28, 0);
}

// The stock drive read at the Service level, both refresh phases.
bool RefreshAtService(CTestDrive& drive, CTestHost& host, CPageHard& page) {
    StockDrive(drive, host);
    host.nLevel = 5;
    // The second phase runs only if the first succeeded.
    return page.Notify(5 + 0x200) && page.Notify(5 + 0x100);
}

TEST_F(PageHardPage, RefreshReadsBlockLimitsAndFieldbus) {
    ASSERT_TRUE(RefreshAtService(*drive, host, page));
    EXPECT_EQ(page.GetHardAktuell(), page.GetHard());
    EXPECT_EQ(page.GetHard(kHardStromfaktor), 0x103u);
    EXPECT_TRUE(page.HasLimits());
    int64_t lo = 0, hi = 0;
    page.GetRange(kHardMaxDrehzahl, lo, hi);
    EXPECT_EQ(hi, 5000);
    // The gear output reports 1 although the minimum block holds 0, so the page raises that lower
    // bound.
    page.GetRange(kHardGetriebeAbtrieb, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 12u);
    EXPECT_EQ(page.GetFeldbus().m_nFlags, 2u);
}

TEST_F(PageHardPage, ABlockReadLeavesPendingFieldbusEdits) {
    StockDrive(*drive, host);
    // At level 4 reading the block refreshes both the edited and the current copy of the block.
    // The fieldbus address edited before the read stays as it was.
    host.nLevel = 4;
    page.Feldbus().m_nAdresse = 55;
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, 0x23));
    EXPECT_EQ(page.GetHardAktuell(), page.GetHard());
    EXPECT_NE(page.GetFeldbusAktuell(), page.GetFeldbus()); // still to be written on leaving
}

TEST_F(PageHardPage, LeavingWithChangesWritesBlockAndFieldbus) {
    ASSERT_TRUE(RefreshAtService(*drive, host, page));
    page.Hard()[kHardMaxDrehzahl] = 4000;
    page.Feldbus().m_nAdresse = 33;
    // The save prompt is answered yes. Block 0x23 and the fieldbus bytes, now with address 33 in
    // place of 12, are written, and the host is marked modified.
    ASSERT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(host.m_ui.m_nPrompts, 1);
    EXPECT_TRUE(host.m_bModified);
    EXPECT_TRUE(host.m_ui.m_asWarnings.empty()); // the offset did not change

    CIntelHex written;
    const auto& block = drive->m_aWritten[0x23];
    written.AddBytes(block.data(), int(block.size()));
    THardBlock back{};
    ASSERT_TRUE(DecodeHardBlock(written, 0x23, 0x1000, back));
    EXPECT_EQ(back[kHardMaxDrehzahl], 4000u);
    EXPECT_EQ(drive->m_aWritten[9], (std::vector<uint8_t>{0, 0, 33, 4, 2}));

    // Unchanged now: leaving again asks nothing and sends nothing.
    drive->m_asRequests.clear();
    ASSERT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(host.m_ui.m_nPrompts, 1);
    EXPECT_TRUE(drive->m_asRequests.empty());
}

TEST_F(PageHardPage, ABlockTheDriveDoesNotTakeStaysPending) {
    ASSERT_TRUE(RefreshAtService(*drive, host, page));
    page.Hard()[kHardMaxDrehzahl] = 4000;
    page.Feldbus().m_nAdresse = 33;
    // With code 9 silent, the block write succeeds but the fieldbus write fails, so UpdateDrive
    // returns false. The retry prompts again and writes the fieldbus bytes.
    drive->m_anSilent[9] = true;
    EXPECT_FALSE(page.UpdateDrive(1, -1));
    // The block went out, the fieldbus settings did not: only they are still to be written.
    EXPECT_EQ(page.GetHardAktuell(), page.GetHard());
    EXPECT_NE(page.GetFeldbusAktuell(), page.GetFeldbus());

    drive->m_anSilent.erase(9);
    EXPECT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(host.m_ui.m_nPrompts, 2);
    EXPECT_EQ(drive->m_aWritten[9], (std::vector<uint8_t>{0, 0, 33, 4, 2}));
}

// Only the first phase runs here. The changed offset raises the warning, and the answer no sends
// nothing and reverts every edit, the speed included, to the drive's values.
TEST_F(PageHardPage, ResolverWarningAnsweredNoWritesNothing) {
    StockDrive(*drive, host);
    host.nLevel = 5;
    ASSERT_TRUE(page.Notify(5 + 0x200));
    page.Hard()[kHardResolveroffset] = 77;
    page.Hard()[kHardMaxDrehzahl] = 4000;
    host.m_ui.m_bWarningAnswer = false;
    drive->m_asRequests.clear();
    ASSERT_TRUE(page.UpdateDrive(1, -1));
    ASSERT_EQ(host.m_ui.m_asWarnings.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asWarnings[0], "Die Änderung des Resolveroffsets kann dazu führen, \n"
                                         "dass der Antrieb nicht mehr funktioniert.\n"
                                         "Resolveroffset ändern ?");
    EXPECT_TRUE(drive->m_asRequests.empty());
    EXPECT_EQ(page.GetHard(kHardResolveroffset), 0x10Du);
    EXPECT_EQ(page.GetHard(), page.GetHardAktuell());
}

TEST_F(PageHardPage, SavePromptCancelKeepsThePage) {
    host.nLevel = 4;
    page.Hard()[kHardMaxDrehzahl] = 4000;
    host.m_ui.m_nSaveAnswer = CUiHost::kSaveCancel;
    // Cancel returns false and keeps the edit. No returns true and discards it, restoring the 3500
    // held before the edit, without any request.
    EXPECT_FALSE(page.UpdateDrive(1, -1));
    host.m_ui.m_nSaveAnswer = CUiHost::kSaveNo;
    EXPECT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 3500u); // discarded
    EXPECT_TRUE(drive->m_asRequests.empty());
}

TEST_F(PageHardPage, SaveCommandWritesWithoutAsking) {
    StockDrive(*drive, host);
    host.nLevel = 4;
    ASSERT_TRUE(page.Notify(4 + 0x100));
    page.Feldbus().m_nAdresse = 44;
    // OnSaveCommand writes the changed fieldbus settings without the save prompt and updates their
    // current copy.
    page.OnSaveCommand(1, -1);
    EXPECT_EQ(host.m_ui.m_nPrompts, 0);
    EXPECT_EQ(drive->m_aWritten[9], (std::vector<uint8_t>{0, 0, 44, 4, 2}));
    EXPECT_EQ(page.GetFeldbusAktuell(), page.GetFeldbus());
}

TEST_F(PageHardPage, ResolverJustierenStoresThenReadsAgain) {
    StockDrive(*drive, host);
    host.nLevel = 5;
    drive->m_aReplies[0x1007] = {};
    // The store request 0x1007 is followed by one identity read (code 1). The offset stays 0x10D
    // because the stock reply is unchanged.
    ASSERT_TRUE(page.OnResolverJustieren());
    EXPECT_EQ(drive->Count(0x1007), 1);
    EXPECT_EQ(drive->Count(1), 1);
    EXPECT_EQ(page.GetHard(kHardResolveroffset), 0x10Du);
    EXPECT_TRUE(host.m_ui.m_asMessages.empty());

    // A store the drive does not answer: the error box, then still up to 3 reads.
    drive->m_anSilent[0x1007] = true;
    drive->m_anSilent[1] = true;
    // An unanswered store shows one message box. The identity read is still tried, and with code 1
    // silent it fails three more times, so the count reaches 4 in all.
    EXPECT_FALSE(page.OnResolverJustieren());
    EXPECT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(drive->Count(1), 4);
}

TEST_F(PageHardPage, FeldbusAnzeigeFallsThroughToCan) {
    // The Profibus monitor is asked for first. Because the host reports it missing, the page falls
    // back to the CAN monitor, and both attempts are recorded in order.
    host.nHardware = 0x3;
    host.m_nMissingMonitor = CSvxHost::kMonitorProfibus;
    page.OnFeldbusAnzeige();
    EXPECT_EQ(host.m_anMonitors,
              (std::vector<int>{CSvxHost::kMonitorProfibus, CSvxHost::kMonitorCan}));
}

TEST_F(PageHardPage, TorqueConversionUsesTheCurrentFactor) {
    page.Hard()[kHardStromfaktor] = 2000;
    // Torque in mNm is the value times Stromfaktor over 1000. With factor 2000, value 1500 is 3000
    // mNm, and 3000 converts back to 1500.
    EXPECT_EQ(page.TorqueFromValue(1500), 3000);
    EXPECT_EQ(page.ValueFromTorque(3000), 1500);
    EXPECT_EQ(page.ValueFromTorque(0), 0);
    page.Hard()[kHardStromfaktor] = 0; // a drive without a factor must not divide by zero
    EXPECT_EQ(page.ValueFromTorque(100), 0);
}

// --- Controls ------------------------------------------------------------------------------

TEST_F(PageHardPage, ControlsAreCheckedAgainstTheDriveLimits) {
    StockDrive(*drive, host);
    host.nLevel = 5;
    ASSERT_TRUE(page.Notify(5 + 0x200)); // limits: 0 .. 5000
    // The block is captured once: every refused row must leave it unchanged. The single accepted
    // row, last, has its spaces trimmed and stores 4999.
    const THardBlock before = page.GetHard();
    // text points to the member of SHardControls a row edits. A null message leaves the refusal
    // text unchecked.
    const struct {
        std::optional<std::string> SHardControls::*text;
        const char* input;
        EHardControl refused;
        const char* message;
    } cases[] = {
        {&SHardControls::strMaxDrehzahl, "5001", EHardControl::MaxDrehzahl,
         "Geben Sie bitte eine ganze Zahl zwischen 0 und 5000 ein."},
        {&SHardControls::strAbtrieb, "0", EHardControl::Abtrieb,
         "Geben Sie bitte eine ganze Zahl zwischen 1 und 5000 ein."},
        {&SHardControls::strStromfaktor, "12x", EHardControl::Stromfaktor, nullptr},
        // mNm with the drive's factor 0x103: the maximum 5000 is 1295 mNm.
        {&SHardControls::strMaxMoment, "1296", EHardControl::MaxMoment,
         "Geben Sie bitte eine ganze Zahl zwischen 0 und 1295 ein."},
        {&SHardControls::strMaxDrehzahl, " 4999 ", EHardControl::None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        SHardControls controls = page.Controls();
        // Assigning through the member pointer lets one loop edit a different optional text in
        // each row.
        controls.*c.text = c.input;
        SHardRefusal refusal;
        // TakeControls succeeds only when nothing is refused, and then the refusal names
        // EHardControl::None.
        EXPECT_EQ(page.TakeControls(controls, refusal), c.refused == EHardControl::None);
        EXPECT_EQ(refusal.eControl, c.refused);
        if (c.message) {
            EXPECT_EQ(refusal.strText, c.message);
        }
        if (c.refused != EHardControl::None) {
            EXPECT_EQ(page.GetHard(), before);
        }
    }
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 4999u);
}

TEST_F(PageHardPage, TorqueIsConvertedBackOnlyWhenChanged) {
    // With factor 3, value 1001 shows as 3 mNm. A reset optional counts as not edited, so the
    // exact 1001 is kept. The text 6 is converted back as 6 times 1000 over 3, which is 2000.
    page.Hard()[kHardStromfaktor] = 3;
    page.Hard()[kHardMaxMoment] = 1001; // shown as 3 mNm
    SHardControls controls = page.Controls();
    EXPECT_EQ(controls.strMaxMoment, "3");
    controls.strMaxMoment.reset();
    SHardRefusal refusal;
    ASSERT_TRUE(page.TakeControls(controls, refusal));
    EXPECT_EQ(page.GetHard(kHardMaxMoment), 1001u);
    controls.strMaxMoment = "6";
    ASSERT_TRUE(page.TakeControls(controls, refusal));
    EXPECT_EQ(page.GetHard(kHardMaxMoment), 2000u);
}

TEST_F(PageHardPage, ChangedFieldbusKindSkipsTheBusControls) {
    // Switching the kind to EtherCAT sets nHardware 0x8 and clears nOptions. The old kind's bus
    // texts are not read, so the address 1 is not refused, and the address becomes 126. The next
    // take-over accepts 1001.
    host.nHardware = 0x1; // Profibus-DP
    host.nOptions = 0x2;
    SHardControls controls = page.Controls();
    EXPECT_EQ(controls.nFeldbus, kFeldbusProfibus);
    controls.strAdresse = "1"; // below the Profibus range, but not read
    controls.nFeldbus = kFeldbusEtherCAT;
    SHardRefusal refusal;
    ASSERT_TRUE(page.TakeControls(controls, refusal));
    EXPECT_EQ(host.nHardware, 0x8u);
    EXPECT_EQ(host.nOptions, 0u);
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 126u);

    controls = page.Controls();
    controls.strAdresse = "1001";
    ASSERT_TRUE(page.TakeControls(controls, refusal));
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 1001u);
    EXPECT_STREQ(CPageHard::AdresseLabel(kFeldbusEtherCAT), "EtherCATadr:");
    EXPECT_FALSE(CPageHard::ControlVisible(EHardControl::Baudrate, kFeldbusEtherCAT));
    EXPECT_TRUE(CPageHard::ControlVisible(EHardControl::Diagnose, kFeldbusProfibus));
}

TEST_F(PageHardPage, EnablingByLevel) {
    const struct {
        int level;
        bool hard, bus, kind, justieren;
    } cases[] = {
        {0, true, true, true, false},
        {1, false, false, false, false},
        {4, false, true, false, false},
        {5, true, true, false, true},
    };
    for (const auto& c : cases) {
        host.nLevel = c.level;
        EXPECT_EQ(page.ControlEnabled(EHardControl::Resolveroffset), c.hard) << c.level;
        EXPECT_EQ(page.ControlEnabled(EHardControl::Adresse), c.bus) << c.level;
        EXPECT_EQ(page.ControlEnabled(EHardControl::Feldbus), c.kind) << c.level;
        EXPECT_EQ(page.ControlEnabled(EHardControl::Justieren), c.justieren) << c.level;
    }
}

// --- Quick stop ------------------------------------------------------------------------------

TEST_F(PageHardPage, SchnellstoppSendsItsValueOnce) {
    CSchnellstopp stop;
    stop.SetMainDlg(&host);
    // Both calls send the same record. The last byte is the Intel HEX checksum: 01+00+25+00+02 is
    // 0x28, and 0x100 minus 0x28 is 0xD8.
    ASSERT_TRUE(stop.OnAus());
    ASSERT_TRUE(stop.OnAus());
    ASSERT_EQ(drive->m_asRequests.size(), 2u);
    EXPECT_EQ(drive->m_asRequests[0], drive->m_asRequests[1]);
    EXPECT_EQ(drive->m_asRequests[0], ":01002500"
                                      "02"
                                      "D8");
    // Cancel sends a record with no data, checksum 0xDB from the sum 0x25, and resets the value to
    // kNone. OnSchnellstopp then sends the value 1, with checksum 0xD9.
    ASSERT_TRUE(stop.OnCancel());
    EXPECT_EQ(drive->m_asRequests.back(), ":00002500DB");
    EXPECT_EQ(stop.GetValue(), CSchnellstopp::kNone);
    ASSERT_TRUE(stop.OnSchnellstopp());
    EXPECT_EQ(drive->m_asRequests.back(), ":01002500"
                                          "01"
                                          "D9");
}

} // namespace
