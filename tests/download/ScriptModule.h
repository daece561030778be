// A scripted bus module for the download page's tests, and the page attached to a test window
// whose link talks to it.
#pragma once

#include "download/PageBusDL.h"
#include "drivelink/BusPort.h"
#include "drivelink/Intelhex.h"
#include "drivelink/Protocol.h"
#include "support/PageFixture.h"

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

struct SSent {
    uint16_t code;
    uint8_t address;
    std::vector<uint8_t> data;
};

// A bus module: echoes code and address, answers the identity from `identity`, and from request
// number `silentFrom` on answers nothing.
class CScriptModule : public CBusPort {
public:
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        CIntelHex rec;
        if (!rec.Parse(text)) return false;
        sent.push_back({rec.GetCode(), rec.GetAddress(),
                        std::vector<uint8_t>(rec.Data(), rec.Data() + rec.GetCount())});
        if (silentFrom >= 0 && int(sent.size()) > silentFrom) {
            text.clear();
            return true;
        }
        CIntelHex reply;
        reply.SetCode(rec.GetCode());
        reply.SetAddress(replyAddress >= 0 ? uint8_t(replyAddress) : rec.GetAddress());
        if (rec.GetCode() == svx::cmd::kDirectRead)
            reply.AddBytes(identity.data(), int(identity.size()));
        text = reply.Format() + "\r\n@";
        return true;
    }

    std::vector<SSent> sent;
    std::vector<uint8_t> identity{0x12, 0x40, 0xBB, 0x8C}; // stopped, type 48012
    int replyAddress = -1;                                 // -1: the request's own
    int silentFrom = -1;
};

// The page online at level 1 with the download bus, its link talking to a scripted module.
struct SModulePage {
    SModulePage() {
        host.Attach(page);
        host.m_context.SetPage(ESvxPage::Download, &page);
        auto port = std::make_unique<CScriptModule>();
        module = port.get();
        host.m_conn.SetPort(std::move(port));
        host.nLevel = 1;
        host.nHardware = svx::hw::kSvDownload;
    }

    CTestHost host;
    CPageBusDL page;
    CScriptModule* module = nullptr;
};
