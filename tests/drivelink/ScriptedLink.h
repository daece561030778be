// Stand-ins for the drive link tests: a port that answers from a script, a main window
// that records what it was told, and pages that serve one code.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivelink/BusPort.h"
#include "drivelink/Intelhex.h"
#include "drivelink/PageSvx.h"
#include "drivelink/SvxHost.h"
#include "drivelink/SvxPages.h"
#include "drivelink/UiHost.h"
#include "support/ManualClock.h"
#include "support/ScriptedPerson.h"

// A reply line as the serial drive bus delivers it: record, CR, "@".
inline std::string ReplyLine(uint16_t code, uint8_t address, std::vector<uint8_t> data = {}) {
    CIntelHex rec;
    rec.SetCode(code);
    rec.SetAddress(address);
    rec.AddBytes(data.data(), int(data.size()));
    return rec.Format() + "\r@";
}

class CScriptPort : public CBusPort {
public:
    // nullopt: the transfer fails with an error of the device, or, with bTimeOut, without one
    // (an adapter that got no answer in time).
    std::deque<std::optional<std::string>> replies;
    bool bTimeOut = false;
    std::vector<std::string> sent;
    std::vector<int> budgets;
    bool bOpenOk = true;
    int nOpens = 0;
    int nStall_ms = 0; // a drive that takes this long before it answers
    // With a clock the stall passes on it, in steps of 100 ms, instead of in real time.
    svxtest::CManualClock* pClock = nullptr;

    bool Open(const std::string&) override {
        ++nOpens;
        if (!bOpenOk) SetError(13, "Permission denied (13). dialout");
        return bOpenOk;
    }
    bool Transfer(std::string& text, int count) override {
        sent.push_back(text);
        budgets.push_back(count);
        Idle();
        if (nStall_ms > 0 && pClock) {
            for (int waited = 0; waited < nStall_ms; waited += 100) {
                pClock->Advance(std::chrono::milliseconds(std::min(100, nStall_ms - waited)));
                Idle();
            }
        } else if (nStall_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(nStall_ms));
            Idle();
        }
        std::optional<std::string> reply = std::string();
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        if (!reply) {
            if (bTimeOut)
                SetError(0, std::string());
            else
                SetError(5, "Input/output error (5)");
            return false;
        }
        SetError(0, std::string());
        text = *reply;
        return true;
    }
};

// The person, from a script.
using CScriptUi = svxtest::CScriptedPerson;

class CRecordingHost : public CSvxHost {
public:
    std::vector<std::string> events; // what the status line was told, in order
    uint32_t nOptions = 0, nFeatures = 0, nHardware = 0;
    int nLevel = 0;
    uint32_t nDriveState = 0;
    int nIoBus = 0, n3IOs = 0;
    CScriptUi ui;

    void ShowError(int number, const std::string* text) override {
        events.push_back("error " + std::to_string(number) + (text ? " " + *text : ""));
    }
    void ShowMessage(unsigned id) override { events.push_back("message " + std::to_string(id)); }
    void ShowStatusText(const std::string& text) override { events.push_back("status " + text); }
    void ShowProgress(unsigned, int) override {}
    std::string LastErrorText() const override { return {}; }
    void SetOnline(bool online) override { events.push_back(online ? "online" : "offline"); }
    bool HasWindow() const override { return true; }
    int GetAccessLevel() const override { return nLevel; }
    void SetAccessLevel(int level) override { nLevel = level; }
    void SetDriveState(uint32_t word) override { nDriveState = word; }
    uint32_t GetOptions() const override { return nOptions; }
    uint32_t GetFeatures() const override { return nFeatures; }
    uint32_t GetHardware() const override { return nHardware; }
    void SetOptions(uint32_t bits) override { nOptions = bits; }
    void SetFeatures(uint32_t bits) override { nFeatures = bits; }
    void SetHardware(uint32_t bits) override { nHardware = bits; }
    int GetIoBus() const override { return nIoBus; }
    int Get3IOs() const override { return n3IOs; }
    int SetIoBus(int n) override { return std::exchange(nIoBus, n); }
    int Set3IOs(int n) override { return std::exchange(n3IOs, n); }
    CUiHost* Ui() override { return &ui; }
    uint32_t GetDriveState() const override { return nDriveState; }
    void SetStartRecord(int n) override { nStartRecord = n; }
    void PollNow() override { ++nPollsNow; }

    int nStartRecord = -1;    // what the motion records page named for "Star&t #%d"
    int nPollsNow = 0;
};

// Serves one code: fills a request with `request` bytes, takes a reply's bytes into `got`.
class CScriptPage : public CPageSvx, public CRequestBuilder, public CPopupOwner {
public:
    uint16_t nCode = 0;
    std::vector<uint8_t> request;
    std::vector<std::vector<uint8_t>> got;
    int nFills = 0;
    uint32_t nBuilt = 0; // what BuildRequest returns
    std::vector<std::string> builds;
    int nDiscards = 0;

    // A page that fills its requests takes an empty record as one; replies to it carry data.
    uint32_t ExchangeRecord(CIntelHex& rec) override {
        if (rec.GetCode() != nCode) return 0;
        if (bFills && rec.GetCount() == 0) {
            ++nFills;
            rec.AddBytes(request.data(), int(request.size()));
            return nFillResult ? nFillResult : nCode;
        }
        got.emplace_back(rec.Data(), rec.Data() + rec.GetCount());
        return nCode;
    }
    uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) override {
        builds.push_back(std::to_string(int(kind)) + "/" + std::to_string(n) + "/" +
                         std::to_string(flag));
        rec.AddBytes(request.data(), int(request.size()));
        return nBuilt;
    }
    void DiscardPopup() override { ++nDiscards; }
    bool bFills = false;
    uint32_t nFillResult = 0; // what a fill returns instead of the code (0 = the code)
};
