// The batch command line: save a drive's configuration to a file, or load a file into a
// drive, without a window. Anything that is not a complete batch line starts the window.
#pragma once

#include <string>
#include <string_view>

struct CBatchArgs {
    int m_nLevel = 0;          // 1 = save, 2..4 = load at that level; 0 = interactive
    std::string m_strFile;     // configuration file, made absolute for a batch job
    std::string m_strPassword; // as typed; the batch job upper-cases it
    std::string m_strPort;     // interface name (COMn, SV955, a device path)
};

namespace svx {

// Parses one command line. True when it describes a batch job; args then holds the job.
bool ParseBatchArguments(std::string_view line, CBatchArgs& args);

// Joins program arguments into one line for ParseBatchArguments, quoting an argument that
// holds a separator so that it stays one argument.
std::string JoinArguments(int argc, const char* const* argv);

} // namespace svx
