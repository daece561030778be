// What the drive link asks of particular pages beyond ExchangeRecord. A page implements the
// interface of its role next to CPageSvx; the page registry gives each page its role and the
// connection keeps the table of roles. The connection finds the interface by dynamic_cast, so
// a page without it simply does not take part (the request fails, or the step is skipped).
#pragma once

#include <cstdint>
#include <string>

class CIntelHex;

// The pages addressed by role, by the connection and by other pages (CDriveContext).
enum class ESvxPage {
    Setup,      // login, password change, option list, bus identification
    Service,    // drive identity (code 1) and the service request
    Status,     // status poll, single step, pop-up window
    Fahrdaten,  // motion records: write request, start and stop
    Trace,      // trace recording
    DspTrace,   // signal-processor trace
    IoBus,      // I/O-bus configuration
    Download,   // bus-module download
    ProfibusDp, // Profibus-DP parameters
    System,     // axis settings; owns the unit conversion
    Regler,     // controller set: sample period and gain texts for the trace pages
    IoTerms,    // I/O terms: the analog inputs the motion records can take values from
    Count,
    None = Count // a page no one addresses
};

// Setup page: the bus identification before the login.
class CBusIdentification {
public:
    virtual ~CBusIdentification() = default;
    // First call, `line` empty: put the scan line into `line` and return true to have it
    // sent; false means no scan (a bus address is set, or a scan is already running).
    virtual bool GetScanLine(std::string& line) = 0;
    // Second call with the reply of the scan line; false = the identification failed.
    virtual bool EvaluateScan(const std::string& reply) = 0;
};

// Service page: the identity text of the drive last read with code 1 (UTF-8).
class CDriveIdentity {
public:
    virtual ~CDriveIdentity() = default;
    virtual std::string GetIdentityText() const = 0;
    // The next identity comes from another drive (the scan asks each drive on the bus in
    // turn): it derives its own feature and hardware bits.
    virtual void ForgetIdentity() {}
};

// Status page: the pop-up window it may hold is dropped when the link closes.
class CPopupOwner {
public:
    virtual ~CPopupOwner() = default;
    virtual void DiscardPopup() = 0;
};

// Status page: what the last status block said.
class CDriveStatus {
public:
    virtual ~CDriveStatus() = default;
    // The actual position in increments; false when no status block has come yet.
    virtual bool GetActualPosition(int32_t& position) const = 0;
};

// I/O terms page: whether analog input n (1..3) is configured.
class CAnalogInputs {
public:
    virtual ~CAnalogInputs() = default;
    virtual bool AnalogInputPresent(int n) const = 0;
};

// Pages whose requests carry a code and data the page chooses itself.
enum class ERequest {
    Page,  // the page's own request; n selects one of several (Profibus-DP: 0 or 1)
    Start, // motion records: start record n
    Stop,  // motion records: stop (n = -1)
};

class CRequestBuilder {
public:
    virtual ~CRequestBuilder() = default;
    // Fills the cleared, addressed record `rec` and returns the code, or 0 when there is
    // nothing to send. `flag` is the caller's flag (1 = writing). The download page returns
    // its address byte in bits 16..23 as well, which replaces the bus address.
    virtual uint32_t BuildRequest(CIntelHex& rec, ERequest kind, int n, int flag) = 0;
};
