// The DSP trace page "DSP" (template 251): records four 16-bit variables of the drive's signal
// processor, chosen by address, over 200 samples and draws them; edits the signal processor's
// controller values KP, TN, Ud and Ue. All of its traffic is code 0x21; the data length tells
// the requests and replies apart. Toolkit-free; PageDSPTraceView is its window.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/SvxPages.h"
#include "trace/TracePlot.h"
#include "trace/TraceWindow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

constexpr int kDspChannels = 4;
constexpr int kDspSamples = 200;
constexpr int kDspSamplePeriod_us = 100;

// The controller values in their wire order.
enum EDspValue : int { kDspKP, kDspTN, kDspUe, kDspUd, kDspValues };
struct SDspRegler {
    std::array<uint16_t, kDspValues> anValue{};
    bool operator==(const SDspRegler&) const = default;
};

struct SDspChannel {
    uint16_t nAddress = 0;
    int32_t nShowMin = 0;
    int32_t nShowMax = 0;
    bool bSigned = true;
    bool bVisible = true;
    bool bChanged = false;
    int32_t nReported = -1; // the address the drive last reported, -1 = none yet
    std::array<uint16_t, kDspSamples> anRaw{};
    int32_t nMin = 32767;
    int32_t nMax = -32768;
    // Sample i as the "signed" box reads it.
    int32_t Value(int i) const;
};

// Control ids of the window, the channels' as the template numbers them.
enum class EDspControl {
    KP = 1001,
    TN,
    Ud,
    Ue,
    Trigger,
    Lesen,
    ReadTime,
};
struct SDspChannelIds {
    int address, min, max, visible, sign, readout;
};
constexpr SDspChannelIds kDspChannelIds[kDspChannels] = {
    {1586, 1010, 1011, 1584, 1585, 1012},
    {1312, 1013, 1014, 1469, 1589, 1015},
    {1313, 1016, 1017, 1470, 1592, 1018},
    {1588, 1019, 1020, 1471, 1595, 1021},
};

// What the window's channel fields hold.
struct SDspChannelInput {
    std::string strAddress;
    std::string strMin;
    std::string strMax;
    bool bVisible = true;
    bool bSigned = true;
};

// What the window's controller fields hold; a field is given only when the user typed into it.
struct SDspReglerInput {
    std::array<std::optional<std::string>, kDspValues> astrValue;
};

class CPageDSPTrace : public CEditPageSvx, public CRequestBuilder {
public:
    static constexpr unsigned kTitleId = 238;
    static constexpr unsigned kTemplateId = 251;
    static constexpr uint16_t kArm = 0xA55A;
    static constexpr uint16_t kSetAddress = 0x4000;
    static constexpr int kRowSize = 12;
    static constexpr int kReglerSize = 8;
    static constexpr const char* kFailure = "Fehler";
    // Levels at which the controller values are edited: offline, and where they are written.
    static constexpr uint32_t kEditLevels = (1u << 0) | (1u << 4) | (1u << 5);

    CPageDSPTrace();

    // CPageSvx
    unsigned GetTitleId() override;
    bool Notify(uint32_t value) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    // CRequestBuilder: the request the page has in hand.
    uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) override;

    const SDspRegler& Edited() const { return m_regler.Edited(); }
    const SDspRegler& Active() const { return m_regler.Active(); }
    // Controls -> edited values, 0..65535 each; on a refusal nothing changes.
    bool TakeRegler(const SDspReglerInput& input, EDspValue& refused, std::string& refusal);

    const SDspChannel& Channel(int c) const { return m_aChannel[size_t(c)]; }
    // A channel's fields: the address as up to four hexadecimal digits (a text without one
    // keeps the address), the range as whole numbers. True when anything changed; false with
    // `refusal` for a range the page does not take.
    bool TakeChannel(int c, const SDspChannelInput& input, bool& changed, std::string& refusal,
                     int& refusedId);
    static std::string AddressText(uint16_t address);
    int Selector() const { return m_nSelector; }

    // "Trigger": the addresses the drive does not have yet, the arm, row 0.
    bool Trigger();
    // "Lesen": every row up to 200 (from 1 when the trigger brought row 0).
    bool Read();

    svx::SPlotScene BuildScene() const;
    // Time and the four samples under the mouse.
    std::array<std::string, 1 + kDspChannels> ReadOut(int k) const;

    static std::span<const SControlEnable> EnableTable();

protected:
    bool SendCommitted(int fromCommit, int index) override;

private:
    enum class EPending { None, WriteRegler, Row, Address, Arm };
    bool Request(EPending kind, uint16_t value);
    void TakeRow(CIntelHex& rec);
    uint32_t Options() const;
    bool TakeFields();
    void Redraw();

    TEditedPair<SDspRegler> m_regler;
    std::array<SDspChannel, kDspChannels> m_aChannel{};
    int m_nSelector = -1; // the last row asked for; -1 = none
    EPending m_ePending = EPending::None;
    uint16_t m_nPendingValue = 0;
};
