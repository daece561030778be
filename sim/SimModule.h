// A simulated bus module that takes download programs: its type number and state, its program
// (the one installed, kept in the state file like flash, and the one loaded, which a trial run
// replaces until the next restart), and the download in progress. It answers the codes 0xE0xx
// at its address | 0x80; every other request at that address goes to the drive behind it, which
// "Remote" reaches.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CSimRequest;

class CSimModule {
public:
    // States of the identity reply (code 0xE002).
    enum : uint8_t { kRun = 0x00, kNoProgram = 0x10, kDownloadError = 0x20, kStopped = 0x40 };
    // The first byte of the identity: the version of the module's loader (1.2).
    static constexpr uint8_t kLoaderVersion = 0x12;
    static constexpr uint32_t kMemory = 0x10000;

    struct SProgram {
        uint32_t m_nStart = 0;
        std::vector<uint8_t> m_abBytes;
        bool Empty() const { return m_abBytes.empty(); }
    };

    explicit CSimModule(int type) : m_nType(type) {}

    // The handlers behind the codes; each returns 0 or the error number of the refusal.
    void Identity(std::vector<uint8_t>& reply) const;
    int Prepare();
    int Start();
    int Stop();
    int Block(const std::vector<uint8_t>& data);
    int Finish(const std::vector<uint8_t>& data, bool test);

    // "[Modul N]" of the state file: the installed program.
    void Save(std::vector<std::string>& lines) const;
    void Load(const std::map<std::string, std::string>& values);
    // One line for the simulator's "status".
    std::string Describe(int address) const;

    int m_nType;
    uint8_t m_nState = kNoProgram;
    bool m_bOff = false;   // switched off: answers nothing, not even the Profibus acknowledge
    SProgram m_loaded;     // what runs or would run
    SProgram m_installed;  // what a restart loads again
    bool m_bTrial = false; // m_loaded came with "Test"
    bool m_bOpen = false;  // a download was prepared and has not ended
    std::vector<uint8_t> m_abReceived;
};

// The rows of the command table (SimCommands) for the module codes.
void SimModuleIdentity(CSimRequest& req);
void SimModulePrepare(CSimRequest& req);
void SimModuleStart(CSimRequest& req);
void SimModuleStop(CSimRequest& req);
void SimModuleBlock(CSimRequest& req);
void SimModuleFinish(CSimRequest& req);

// CRC-32 (as zip computes it) of a program, for comparing it with a file at a glance.
uint32_t SimCrc32(const std::vector<uint8_t>& bytes);
