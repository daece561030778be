// Arbitrary replies through the connection into every page's decoder. The drive is the input:
// each request gets the reply the input chooses (a record with the request's code and any
// data, an error reply, a record of another code, bytes that are no record, a failed
// transfer, silence). The program goes online at a level and with drive bits from the input,
// reads every page from the drive, and then runs what the input asks for: replies of any code
// into any page or monitor, status polls, page changes, rereads and the named requests. Every
// page of the page registry and every monitor takes part as it is registered, so a page added
// later is fuzzed without a line here.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/PageRegistry.h"
#include "app/SvxApp.h"
#include "drivelink/DriveContext.h"
#include "drivelink/Intelhex.h"
#include "drivelink/PolledPageSvx.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The drive and the line, answering from the input.
class CFuzzedDrive : public CBusPort {
public:
    explicit CFuzzedDrive(svxfuzz::CInput& in) : m_in(in) {}
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        if (m_in.Empty()) {
            text.clear(); // silent from here on
            return true;
        }
        CIntelHex request;
        const bool record = request.Parse(text);
        const uint8_t op = m_in.Byte();
        CIntelHex reply;
        switch (op % 8) {
        case 5: // a record of another code
            reply.SetCode(m_in.Word());
            reply.SetAddress(m_in.Byte());
            break;
        case 4: // the drive's error reply
            reply.SetCode(0xFFFF);
            reply.SetAddress(request.GetAddress());
            reply.AddWord(m_in.Word());
            break;
        case 6: // bytes that are no record, with the line's end or without
            text = m_in.Bytes(m_in.Byte()) + (op & 0x80 ? "\r\n@" : "");
            return true;
        case 7: // the drive did not understand, or the device failed
            if (op & 0x80) {
                text = ":?\r@";
                return true;
            }
            SetError(EIO, "Ein-/Ausgabefehler (5).");
            return false;
        default: // the reply to this request (the bus scan's when it is the scan line)
            reply.SetCode(record ? request.GetCode() : 0x1001);
            reply.SetAddress(record ? request.GetAddress() : m_in.Byte());
        }
        const std::string data = m_in.Bytes(m_in.Byte());
        reply.AddBytes(data.data(), int(data.size()));
        text = reply.Format() + "\r\n@";
        return true;
    }

private:
    svxfuzz::CInput& m_in;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svxfuzz::CInput in(data, size);
    svxfuzz::CPerson person(kIdNo, &in);
    CSvxApp app;
    app.Dlg().SetUi(&person);
    app.Link().SetPortFactory(
        [&in](const std::string&) { return std::make_unique<CFuzzedDrive>(in); });
    app.Link().SetPortName("COM1");
    app.Dlg().InitBits(in.Long(), in.Long(), in.Byte() % 3, in.Byte() % 3);

    // The monitors, on the same context as the pages.
    std::vector<std::unique_ptr<CPolledPageSvx>> monitors;
    std::vector<CPageSvx*> targets = app.Pages();
    for (const SMonitorEntry& entry : MonitorRegistry()) {
        monitors.push_back(entry.create());
        monitors.back()->SetMainDlg(&app.Dlg());
        monitors.back()->Attach(*app.Pages().front()->Context());
        targets.push_back(monitors.back().get());
    }

    // Online as the Setup page takes the user there: password, scan, login, every page read.
    const int level = 1 + in.Byte() % 5;
    app.Setup().OnLevelClicked(level);

    CSvxConnection& link = app.Link();
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
        case 0:
        case 1:
        case 2: { // a reply of any code into any page or monitor
            CPageSvx* page = targets[in.Byte() % targets.size()];
            link.Record().Clear();
            link.Record().SetCode(in.Word());
            link.Record().SetAddress(link.GetBusAddressByte());
            link.Transact(page, false);
            break;
        }
        case 3:
            link.PollStatus();
            break;
        case 4: // to another page: the one left takes its input over first
            app.Dlg().SelectPage(in.Byte() % int(app.Pages().size()));
            break;
        case 5:
            app.RefreshFromDrive(true, level);
            break;
        case 6: {
            CPageSvx* page = targets[in.Byte() % targets.size()];
            if (op & 0x80)
                page->UpdateDrive(in.Byte() & 1, -1);
            else
                page->Notify(uint32_t(level) |
                             (op & 0x40 ? CPageSvx::kReadFirst : CPageSvx::kReadSecond));
            break;
        }
        default:
            switch (in.Byte() % 6) {
            case 0:
                link.ReadIdentity();
                break;
            case 1:
                link.ServiceRequest(op >> 7);
                break;
            case 2:
                link.SingleStep(op & 0x80);
                break;
            case 3:
                link.StepNext();
                break;
            case 4:
                link.IoBusRequest(op >> 7);
                break;
            default:
                link.ChangePassword(in.Bytes(8), in.Bytes(8));
            }
        }
    }
    app.Setup().OnLevelClicked(0);
    return 0;
}
