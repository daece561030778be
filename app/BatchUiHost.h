// The person in batch mode: nobody. Messages go to stderr; every question gets its safe
// answer (No / Cancel) and says so.
#pragma once

#include <cstdio>

#include "drivelink/UiHost.h"

class CBatchUiHost : public CUiHost {
public:
    explicit CBatchUiHost(FILE* out = stderr) : m_pOut(out) {}
    int MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                   const std::string& caption) override;
    bool AskProfibusBus(int& ownAddress, int& baudCode) override;
    int SavePrompt(const std::string& caption) override;
    int ChooseDrive(const std::vector<std::string>& entries) override;
    // True once a drive choice was needed: nobody can pick the drive in batch mode.
    bool DriveChoiceRefused() const { return m_bDriveChoiceRefused; }

private:
    FILE* m_pOut;
    bool m_bDriveChoiceRefused = false;
};
