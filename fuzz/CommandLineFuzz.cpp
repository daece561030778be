// The command line: the program's arguments (the input split at NUL bytes) read as the shell
// passed them, then joined into one line and read with the one-line grammar, give the same
// verdict, job and reason. Arguments that one line cannot carry (a double quote in an argument
// that needs quoting, an option word with a separator in it) are left out of the comparison.
// Any input is also read as one line.
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool HasSeparator(const std::string& word) {
    return word.find_first_of(" ,\t") != std::string::npos;
}

// The one line that holds the words, or false when a word cannot be written in it. A word
// with a separator, an empty one and one starting with a quote are quoted, and a quoted word
// is never an option; an option word is written as it is.
bool Join(const std::vector<std::string>& words, std::string& line) {
    line.clear();
    for (const std::string& w : words) {
        const bool quote = w.empty() || w[0] == '"' || HasSeparator(w);
        if (quote && (w.find('"') != std::string::npos || (w.size() >= 2 && w[0] == '-')))
            return false;
        if (!line.empty()) line += ' ';
        line += quote ? "\"" + w + "\"" : w;
    }
    return true;
}

std::string Describe(EBatchLine verdict, const CBatchArgs& a, const std::string& why) {
    return std::to_string(int(verdict)) + "|" + std::to_string(a.m_nLevel) + "|" + a.m_strFile +
           "|" + a.m_strPassword + "|" + a.m_strPort + "|" + std::to_string(a.m_bPassword) + "|" +
           std::to_string(a.m_nPasswordWord) + "|" + why;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        CBatchArgs args;
        std::string why;
        svx::CheckBatchLine(input, args, why);
    }
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t nul; (nul = input.find('\0', start)) != std::string::npos; start = nul + 1)
        words.push_back(input.substr(start, nul - start));
    words.push_back(input.substr(start));

    CBatchArgs fromWords, fromLine;
    std::string whyWords, whyLine, line;
    const EBatchLine verdictWords = svx::CheckBatchWords(words, fromWords, whyWords);
    if (!Join(words, line)) return 0;
    const EBatchLine verdictLine = svx::CheckBatchLine(line, fromLine, whyLine);
    SVX_FUZZ_CHECK(Describe(verdictWords, fromWords, whyWords) ==
                       Describe(verdictLine, fromLine, whyLine),
                   "line: " + line + "\nwords: " + Describe(verdictWords, fromWords, whyWords) +
                       "\nline:  " + Describe(verdictLine, fromLine, whyLine));
    return 0;
}
