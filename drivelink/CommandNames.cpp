/*
 * Turns a protocol code into a readable name. A code that has its own row is found by binary
 * search in a table whose order is checked at compile time. Any other code is matched against
 * numbered ranges and named by the range plus its offset, and a code matched by neither gives an
 * empty string.
 */
#include "drivelink/CommandNames.h"

#include "drivelink/Protocol.h"

#include <algorithm>
#include <iterator>

namespace svx::cmd {
namespace {

struct SName {
    uint16_t code;
    const char* name;
};

// Sorted by code; a new row of Protocol.h gets its row here.
constexpr SName kNames[] = {
    {kStatusPlain, "StatusPlain"},
    {kIdentity, "Identity"},
    {kHard2, "Hard2"},
    {kRegler3, "Regler3"},
    {kIoBox4, "IoBox4"},
    {kSystem, "System"},
    {kReferenz, "Referenz"},
    {kIoBox7, "IoBox7"},
    {kHard8, "Hard8"},
    {kFeldbus, "Feldbus"},
    {kTraceStart, "TraceStart"},
    {kTraceHeader11, "TraceHeader11"},
    {kIoBoxC, "IoBoxC"},
    {kReglerD, "ReglerD"},
    {kOptionList, "OptionList"},
    {kBusIO, "BusIO"},
    {kShowIO, "ShowIO"},
    {kProfibusDp12, "ProfibusDp12"},
    {kProfibusDp13, "ProfibusDp13"},
    {kProfibusDp14, "ProfibusDp14"},
    {kShowCan, "ShowCan"},
    {kShowPB17, "ShowPB17"},
    {kShowPB18, "ShowPB18"},
    {kLimitMin, "LimitMin"},
    {kLimitMax, "LimitMax"},
    {kTraceTrigger, "TraceTrigger"},
    {kTraceHeader29, "TraceHeader29"},
    {kReglerE, "ReglerE"},
    {kTraceHeader31, "TraceHeader31"},
    {kController, "Controller"},
    {kDspTrace, "DspTrace"},
    {kTraceHeader34, "TraceHeader34"},
    {kHard23, "Hard23"},
    {kDefaults, "Defaults"},
    {kQuickStop, "QuickStop"},
    {kIoOffered26, "IoOffered26"},
    {kIoOffered27, "IoOffered27"},
    {kCanNodes, "CanNodes"},
    {kIoBusMode, "IoBusMode"},
    {kIoExt2B, "IoExt2B"},
    {kIoExt2C, "IoExt2C"},
    {kIoExt2D, "IoExt2D"},
    {kAInExt2E, "AInExt2E"},
    {kAInExt2F, "AInExt2F"},
    {kLocalIo, "LocalIo"},
    {kLocalIoState, "LocalIoState"},
    {kTraceSample300, "TraceSample300"},
    {kStatus, "Status"},
    {kScanReply, "Scan"},
    {kMotion1002, "Motion1002"},
    {kHoming1003, "Homing1003"},
    {kMotion1004, "Motion1004"},
    {kHoming1005, "Homing1005"},
    {kHoming1006, "Homing1006"},
    {kStore, "Store"},
    {kStep, "Step"},
    {kChangePassword, "ChangePassword"},
    {kShowIoBus, "ShowIoBus"},
    {kDirectRead, "DirectRead"},
    {kDirectLoad, "DirectLoad"},
    {kDirectTest, "DirectTest"},
    {kLogout, "Logout"},
    {kAckA, "AckA"},
    {kAckB, "AckB"},
    {kLogin1, "Login1"},
    {kLogin2, "Login2"},
    {kLogin3, "Login3"},
    {kLogin4, "Login4"},
    {kServicePassword, "ServicePassword"},
    {kError, "Error"},
};

// Needs strictly rising codes, so a duplicate code fails the check just as a row out of order
// does.
constexpr bool Sorted() {
    for (size_t i = 1; i < std::size(kNames); ++i)
        if (kNames[i - 1].code >= kNames[i].code) return false;
    return true;
}
// A row added out of order stops the build instead of making lookups fail at run time.
static_assert(Sorted(), "kNames is looked up by binary search");

// Numbered ranges: the name and the number within the range.
struct SRange {
    uint16_t first;
    uint16_t last;
    const char* name;
};
// The ranges are tried in order after the exact table, so a code with its own row keeps that name
// even when it falls inside a range.
constexpr SRange kRanges[] = {
    {kRecordFirst, kRecordLast, "Record"},
    {kTraceSample, kTraceSample + 0xFF, "TraceSample"},
    {kCanFirst, kCanLast, "Can"},
    {kCanSdoFirst, kCanSdoLast, "CanSdo"},
};

} // namespace

std::string Name(uint16_t code) {
    // lower_bound yields the first row whose code is not below the one asked for; the test below
    // rejects it when it is only the next higher code.
    const SName* it = std::lower_bound(std::begin(kNames), std::end(kNames), code,
                                       [](const SName& n, uint16_t c) { return n.code < c; });
    if (it != std::end(kNames) && it->code == code) return it->name;
    for (const SRange& r : kRanges)
        if (code >= r.first && code <= r.last)
            return std::string(r.name) + " " + std::to_string(code - r.first);
    // An unknown code gives an empty string; callers must treat that as "no name".
    return {};
}

} // namespace svx::cmd
