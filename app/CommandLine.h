// The batch command line: save a drive's configuration to a file, or load a file into a
// drive, without a window. A line without any option starts the window; a line with options
// that do not form a complete job is refused with the reason, so a script never ends up
// waiting for a window nobody sees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CBatchArgs {
    int m_nLevel = 0;          // 1 = save, 2..4 = load at that level; 0 = interactive
    std::string m_strFile;     // configuration file, made absolute for a batch job
    std::string m_strPassword; // as typed; the batch job upper-cases it
    std::string m_strPort;     // interface name (COMn, SV955, a device path)
    bool m_bPassword = false;  // option p was given (its value may be empty)
    int m_nPasswordWord = -1;  // index of the word that holds the password, -1 = none
    bool m_bCompare = false;   // --compare: set the file against the drive, load nothing
};

// What a command line asks for.
enum class EBatchLine {
    Interactive, // no option at all: the window
    Batch,       // a complete job
    Invalid,     // options that form no job (the reason says why)
};

namespace svx {

// One command line as one string, with the one-line grammar (separators blank, comma and tab;
// double quotes keep separators in an argument). True when it describes a batch job.
bool ParseBatchArguments(std::string_view line, CBatchArgs& args);
// The same with the verdict and, for an invalid line, the reason (German).
EBatchLine CheckBatchLine(std::string_view line, CBatchArgs& args, std::string& why);
// Program arguments as the shell passed them: each argument is one word, taken as it is
// (quotes, blanks and commas inside it are part of it).
EBatchLine CheckBatchWords(const std::vector<std::string>& words, CBatchArgs& args,
                           std::string& why);

} // namespace svx
