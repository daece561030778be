// The drive protocol by name: every command code, and the option, feature and hardware bits
// the program tests. A page or module that needs a code or a bit takes it from here; a new
// one is a new row here, never a local copy.
#pragma once

#include <cstdint>
#include <iterator>

namespace svx {

// Command codes (the address field of a drive record).
namespace cmd {
constexpr uint16_t kStatusPlain = 0x0000; // status poll of drives without the status block
constexpr uint16_t kIdentity = 0x0001;
constexpr uint16_t kHard2 = 0x0002;      // hardware block, plain
constexpr uint16_t kRegler3 = 0x0003;    // controller set, first form
constexpr uint16_t kIoBox4 = 0x0004;     // IO box configuration, format 4
constexpr uint16_t kSystem = 0x0005;     // axis settings
constexpr uint16_t kReferenz = 0x0006;   // homing set
constexpr uint16_t kIoBox7 = 0x0007;     // IO box configuration, format 7
constexpr uint16_t kHard8 = 0x0008;      // hardware block with brake data
constexpr uint16_t kFeldbus = 0x0009;    // fieldbus settings
constexpr uint16_t kTraceStart = 0x000A; // arm the trace (10)
constexpr uint16_t kTraceHeader11 = 0x000B;
constexpr uint16_t kIoBoxC = 0x000C; // IO box configuration, format 0xC
constexpr uint16_t kReglerD = 0x000D;
constexpr uint16_t kOptionList = 0x000E;
constexpr uint16_t kBusIO = 0x000F; // bus-IO module mapping
constexpr uint16_t kShowIO = 0x0011;
constexpr uint16_t kProfibusDp12 = 0x0012;
constexpr uint16_t kProfibusDp13 = 0x0013;
constexpr uint16_t kProfibusDp14 = 0x0014;
constexpr uint16_t kShowCan = 0x0015;
constexpr uint16_t kShowPB17 = 0x0017;
constexpr uint16_t kShowPB18 = 0x0018;
constexpr uint16_t kLimitMin = 0x0019;     // minimum table of a block
constexpr uint16_t kLimitMax = 0x001B;     // maximum table of a block
constexpr uint16_t kTraceTrigger = 0x001C; // (28)
constexpr uint16_t kTraceHeader29 = 0x001D;
constexpr uint16_t kReglerE = 0x001E;
constexpr uint16_t kTraceHeader31 = 0x001F;
constexpr uint16_t kController = 0x0020; // controller request; also the signal selection
constexpr uint16_t kDspTrace = 0x0021;
constexpr uint16_t kTraceHeader34 = 0x0022;
constexpr uint16_t kHard23 = 0x0023; // hardware block, extended form
constexpr uint16_t kDefaults = 0x0024;
constexpr uint16_t kQuickStop = 0x0025;
constexpr uint16_t kIoOffered26 = 0x0026;
constexpr uint16_t kIoOffered27 = 0x0027;
constexpr uint16_t kCanNodes = 0x0028;
constexpr uint16_t kIoBusMode = 0x0029;
constexpr uint16_t kIoExt2B = 0x002B;
constexpr uint16_t kIoExt2C = 0x002C;
constexpr uint16_t kIoExt2D = 0x002D;
constexpr uint16_t kAInExt2E = 0x002E;
constexpr uint16_t kAInExt2F = 0x002F;
constexpr uint16_t kLocalIo = 0x0032;
constexpr uint16_t kLocalIoState = 0x0033;
constexpr uint16_t kRecordFirst = 0x0100; // motion record 0
constexpr uint16_t kRecordLast = 0x0163;  // motion record 99
constexpr uint16_t kTraceSample = 0x0200; // + channel
constexpr uint16_t kTraceSample300 = 0x0300;
constexpr uint16_t kStatus = 0x1000; // status block
constexpr uint16_t kScanReply = 0x1001;
constexpr uint16_t kMotion1002 = 0x1002;
constexpr uint16_t kHoming1003 = 0x1003;
constexpr uint16_t kMotion1004 = 0x1004;
constexpr uint16_t kHoming1005 = 0x1005;
constexpr uint16_t kHoming1006 = 0x1006;
constexpr uint16_t kStore = 0x1007; // store the parameters in the drive
constexpr uint16_t kStep = 0x1008;  // single step on/off, next step
constexpr uint16_t kChangePassword = 0x1009;
constexpr uint16_t kCanFirst = 0x2000;
constexpr uint16_t kCanLast = 0x2021;
constexpr uint16_t kCanSdoFirst = 0x2028;
constexpr uint16_t kCanSdoLast = 0x202B;
constexpr uint16_t kShowIoBus = 0x2030;
constexpr uint16_t kDirectRead = 0xE002;    // bus module identity and state
constexpr uint16_t kDirectPrepare = 0xE011; // bus module: prepare a download
constexpr uint16_t kDirectStart = 0xE012;   // bus module: start its program
constexpr uint16_t kDirectStop = 0xE013;    // bus module: stop its program
constexpr uint16_t kDirectBlock = 0xE014;   // bus module: the next block of the program
constexpr uint16_t kDirectLoad = 0xE015;    // bus module: install the program (end address)
constexpr uint16_t kDirectTest = 0xE016;    // bus module: load it for a trial run
constexpr uint16_t kAckA = 0xFE5A;          // hardware block taken
constexpr uint16_t kAckB = 0xFEA5;
constexpr uint16_t kLogout = 0xFE00; // login level 0
constexpr uint16_t kLogin1 = 0xFF00;
constexpr uint16_t kLogin2 = 0xFF01;
constexpr uint16_t kLogin3 = 0xFF02;
constexpr uint16_t kLogin4 = 0xFF03; // levels 4 and 5
constexpr uint16_t kServicePassword = 0xFF04;
constexpr uint16_t kError = 0xFFFF; // the drive's error reply

// Login code by access level 0..5.
constexpr uint16_t kLoginByLevel[] = {kLogout, kLogin1, kLogin2, kLogin3, kLogin4, kLogin4};

constexpr bool IsRecord(uint16_t c) {
    return c >= kRecordFirst && c <= kRecordLast;
}
// Requests whose data is a password: logins at levels 2 to 4, the service password and the
// password change. Nothing that logs or shows a record lets their data through.
constexpr bool CarriesPassword(uint16_t c) {
    return (c >= kLogin2 && c <= kServicePassword) || c == kChangePassword;
}
} // namespace cmd

// Drive option bits (the drive's option list, code 0x000E, and the settings).
namespace opt {
constexpr uint32_t kProfibus = 1u << 1;      // the Profibus-DP page
constexpr uint32_t kSv1030 = 1u << 4;        // second IO of the IO box
constexpr uint32_t kRecords = 0x8;           // password and single step travel as records
constexpr uint32_t kLimitTables = 0x40; // the drive sends limit tables (0x19/0x1B): controller
                                        // and motion records
constexpr uint32_t kTraceHeader = 0x80;      // trace header 29/31/34 instead of 11
constexpr uint32_t kLageRegler = 0x100;      // position controller; trace header 34
constexpr uint32_t kDsp = 1u << 9;           // the DSP trace page
constexpr uint32_t kSignalSelection = 0x400; // controller signal selection; trace header 31
constexpr uint32_t kHardExt = 0x800;         // two bytes of extended data in the block 0x23
constexpr uint32_t kHardSupply = 0x1000;     // supply limits at the end of the block 0x23
constexpr uint32_t kQuickStop = 0x4000;      // "Schnellstopp" on the Status page
constexpr uint32_t kTippen = 0x8000;         // jog mode in the motion records
constexpr uint32_t kHardwareWord = 1u << 16; // the option list's word is the IO hardware
constexpr uint32_t kIoOffered = 0x20000;
constexpr uint32_t kIoBusModules = 0x40000;
constexpr uint32_t kAnalogInput = 0x100000;
constexpr uint32_t kReglerExtended = 0x800000; // controller set with ramps and reactions
constexpr uint32_t kReglerTables = 0x1000000;  // limit tables of both controller set kinds
constexpr uint32_t k3IOs = 1u << 25;           // "3 IOs" on X4
} // namespace opt

// Drive feature bits (from the identity).
namespace feature {
constexpr uint32_t kAtStart = 0x3B;
constexpr uint32_t kFeldbus = 0x1;       // fieldbus settings (code 9)
constexpr uint32_t kBremse = 0x2;        // hardware block with brake data (code 8)
constexpr uint32_t kReglerD = 0x10;      // controller set 0x0D (else code 3)
constexpr uint32_t kIoBus = 0x40;        // the IO-bus configuration is read with a refresh
constexpr uint32_t kStatusBlock = 0x100; // status block 0x1000; set by an option list
} // namespace feature

// IO hardware bits: which connections are configured.
namespace hw {
constexpr uint32_t kProfibus = 0x1;
constexpr uint32_t kCan = 0x2;
constexpr uint32_t kIoErweiterung = 0x4;
constexpr uint32_t kEtherCat = 0x8;
constexpr uint32_t kSvBus = 0x40;
constexpr uint32_t kSvDownload = 0x80;
constexpr uint32_t kIo = 0x100;
constexpr uint32_t kIoBus = 0x200;
// Taken from the option list's word only where the word has them clear.
constexpr uint32_t kFromOptionWord = kProfibus | kCan;

// Fieldbus kinds 1..5 by their bit; the first set bit in this order wins.
constexpr uint32_t kFieldbusKindBits[] = {kProfibus, kCan, kSvBus, kSvDownload, kEtherCat};
constexpr int kFieldbusKinds = int(std::size(kFieldbusKindBits));
constexpr uint32_t kFieldbusMask = kProfibus | kCan | kSvBus | kSvDownload | kEtherCat;
static_assert(kFieldbusMask == 0xCB);

constexpr int FieldbusKind(uint32_t hardware) {
    for (int k = 0; k < kFieldbusKinds; ++k)
        if (hardware & kFieldbusKindBits[k]) return k + 1;
    return 0;
}
// The hardware bits with kind 0..5 set in place of any other.
constexpr uint32_t WithFieldbusKind(uint32_t hardware, int kind) {
    hardware &= ~kFieldbusMask;
    if (kind >= 1 && kind <= kFieldbusKinds) hardware |= kFieldbusKindBits[kind - 1];
    return hardware;
}
} // namespace hw

} // namespace svx
