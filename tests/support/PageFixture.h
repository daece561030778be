// The fixture of the page tests: a main window with a real CSvxConnection, one scripted person,
// the drive context the pages are attached to, and a drive that keeps what it is sent per
// command code and answers reads from it.
#pragma once

#include "drivelink/BusPort.h"
#include "drivelink/DriveContext.h"
#include "drivelink/Intelhex.h"
#include "drivelink/ScriptedLink.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "support/ScriptedPerson.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

using CTestUi = svxtest::CScriptedPerson;

class CTestHost : public CRecordingHost {
public:
    CTestHost() : m_conn(this), m_context(*this, m_conn) { nFeatures = 0x3B; }
    // Gives the page this window, link and context, as the application does.
    void Attach(CPageSvx& page) { page.Attach(m_context); }

    CUiHost* Ui() override { return &m_ui; }
    CSvxConnection* Connection() override { return &m_conn; }
    void SetModified() override { m_bModified = true; }
    bool ShowMonitor(int monitor) override {
        m_anMonitors.push_back(monitor);
        return monitor != m_nMissingMonitor;
    }

    // Pop-up windows: opened, raised and closed, in order ("open", "raise", "close").
    bool OpenPopup(CPageSvx&) override {
        m_asPopups.push_back("open");
        return true;
    }
    void RaisePopup(CPageSvx&) override { m_asPopups.push_back("raise"); }
    void ClosePopup(CPageSvx&) override { m_asPopups.push_back("close"); }

    CTestUi m_ui;
    std::vector<std::string> m_asPopups;
    CSvxConnection m_conn;
    CDriveContext m_context;
    bool m_bModified = false;
    std::vector<int> m_anMonitors;
    int m_nMissingMonitor = -1;
};

// The drive: a reply per read code; a request with data is kept and echoed without data.
class CTestDrive : public CBusPort {
public:
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        CIntelHex rec;
        if (!rec.Parse(text)) return false;
        m_asRequests.push_back(text);
        const uint16_t code = rec.GetCode();
        CIntelHex reply;
        reply.InitCode(code);
        if (m_anSilent.count(code)) {
            text.clear();
            return true;
        }
        if (rec.GetCount() > 0 && code != 0x19 && code != 0x1B) {
            m_aWritten[code].assign(rec.Data(), rec.Data() + rec.GetCount());
        } else {
            const auto& data = m_aReplies[code];
            reply.AddBytes(data.data(), int(data.size()));
        }
        text = reply.Format() + "\r\n@";
        return true;
    }

    // Requests of one code, as sent.
    int Count(uint16_t code) const {
        int n = 0;
        for (const auto& r : m_asRequests) {
            CIntelHex rec;
            if (rec.Parse(r) && rec.GetCode() == code) ++n;
        }
        return n;
    }

    std::map<uint16_t, std::vector<uint8_t>> m_aReplies;
    std::map<uint16_t, std::vector<uint8_t>> m_aWritten;
    std::map<uint16_t, bool> m_anSilent;
    std::vector<std::string> m_asRequests;
};

// Identity reply data: 13 + 6 + 5 characters (NUL padded), and the minutes for 28 bytes.
inline std::vector<uint8_t> IdentityData(const std::string& kennung, const std::string& suffix,
                                         const std::string& version, int length,
                                         uint32_t minutes = 0) {
    std::vector<uint8_t> d(size_t(length), 0);
    for (size_t i = 0; i < kennung.size() && i < 13; ++i)
        d[i] = uint8_t(kennung[i]);
    for (size_t i = 0; i < suffix.size() && i < 6; ++i)
        d[13 + i] = uint8_t(suffix[i]);
    for (size_t i = 0; i < version.size() && i < 5; ++i)
        d[19 + i] = uint8_t(version[i]);
    if (length == 28) {
        d[24] = uint8_t(minutes >> 24);
        d[25] = uint8_t(minutes >> 16);
        d[26] = uint8_t(minutes >> 8);
        d[27] = uint8_t(minutes);
    }
    return d;
}

// The data bytes of a record as hexadecimal digits, two per byte ("0301FF").
inline std::string DataHex(const CIntelHex& rec) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < rec.GetCount(); ++i) {
        s += kDigits[rec.Data()[i] >> 4];
        s += kDigits[rec.Data()[i] & 0xF];
    }
    return s;
}
