// The command table of the simulated drive: one entry per command code (or code range) with
// the access level it needs and its handler. Adding a code is adding an entry and a handler.
#pragma once

#include "sim/SimBus.h"

#include <cstdint>
#include <vector>

class CIntelHex;
class CSimDrive;

struct CSimRequest {
    CSimDrive& m_drive;
    uint16_t m_nCode;
    std::vector<uint8_t> m_abData; // the request's data bytes
    CIntelHex& m_reply;            // cleared, with code and address of the request set
    bool m_bProfibus;
    int m_nError = 0; // set by a handler to answer with the error reply
    int m_nDelay_ms = 0;
    bool m_bStored = false; // the drive stored its parameters (0x1007)
};

using SimHandler = void (*)(CSimRequest&);

struct CSimCommand {
    uint16_t m_nFirst;
    uint16_t m_nLast;
    int m_nLevel;      // login level needed for the request at all (0 = none)
    int m_nWriteLevel; // login level needed when the request carries data
    SimHandler m_pfnHandle;
};

const CSimCommand* SimFindCommand(uint16_t code);
// The option bits a drive of the profile reports in its option list (0x000E).
uint32_t SimProfileOptions(ESimProfile profile);
const char* SimErrorText(int error); // UTF-8
// Turns `record` into the error reply 0xFFFF with the number and its German text.
void SimErrorReply(CIntelHex& record, int error);
