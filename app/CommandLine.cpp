#include "app/CommandLine.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace svx {
namespace {

constexpr size_t kMaxPath = 1000;

bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

// Unix paths begin with "/", so "/" introduces an option only when the word is an option
// word: letters with at most one trailing digit ("/o3", "/s"). "/dev/ttyUSB0" and
// "/tmp/a.mkd" are arguments.
bool IsSlashOption(std::string_view line, size_t pos) {
    size_t end = pos + 1;
    while (end < line.size() && !IsSeparator(line[end]))
        ++end;
    std::string_view word = line.substr(pos + 1, end - pos - 1);
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        auto c = static_cast<unsigned char>(word[i]);
        if (std::isalpha(c)) continue;
        if (std::isdigit(c) && i + 1 == word.size()) continue;
        return false;
    }
    return true;
}

bool IsOptionStart(std::string_view line, size_t pos) {
    return line[pos] == '-' || (line[pos] == '/' && IsSlashOption(line, pos));
}

// Reads one argument at pos: quoted (then only a separator may follow) or up to the next
// separator. False when the quoting is broken.
bool ReadWord(std::string_view line, size_t& pos, std::string& out) {
    out.clear();
    if (line[pos] == '"') {
        size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            // An open quote runs to the end of the line.
            out = line.substr(pos + 1);
            pos = line.size();
            return true;
        }
        out = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return pos >= line.size() || IsSeparator(line[pos]);
    }
    size_t end = pos;
    while (end < line.size() && !IsSeparator(line[end]))
        ++end;
    out = line.substr(pos, end - pos);
    pos = end;
    return true;
}

std::string MakeAbsolute(const std::string& file) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(file, ec);
    if (ec) return file;
    std::string s = abs.lexically_normal().string();
    return s.size() <= kMaxPath ? s : file;
}

} // namespace

bool ParseBatchArguments(std::string_view line, CBatchArgs& args) {
    CBatchArgs a;
    std::string* pending = nullptr; // the value an option still waits for
    bool havePort = false;
    size_t pos = 0;
    while (pos < line.size()) {
        if (IsSeparator(line[pos])) {
            ++pos;
            continue;
        }
        if (havePort) return false; // the interface name must come last
        if (IsOptionStart(line, pos)) {
            if (pending) return false;
            ++pos;
            // Unknown letters are skipped; the next character is read as the option letter.
            while (pos < line.size() && !IsSeparator(line[pos])) {
                char c = char(std::tolower(static_cast<unsigned char>(line[pos++])));
                if (c == 's') {
                    a.m_nLevel = 1;
                    pending = &a.m_strFile;
                } else if (c == 'l') {
                    pending = &a.m_strFile;
                } else if (c == 'p') {
                    pending = &a.m_strPassword;
                } else if (c == 'o') {
                    char d = pos < line.size() ? line[pos] : '\0';
                    if (d < '1' || d > '4') return false;
                    ++pos;
                    if (a.m_nLevel == 0) a.m_nLevel = d - '0';
                } else {
                    continue;
                }
                break;
            }
            // Whatever follows the option letter in the same word is not part of the line.
            if (pos < line.size() && !IsSeparator(line[pos])) return false;
            continue;
        }
        std::string word;
        if (!ReadWord(line, pos, word)) return false;
        if (pending) {
            *pending = word;
            pending = nullptr;
        } else {
            a.m_strPort = word;
            havePort = true;
        }
    }
    if (pending || !havePort || a.m_nLevel < 1 || a.m_nLevel > 4 || a.m_strFile.empty() ||
        a.m_strPort.empty())
        return false;
    a.m_strFile = MakeAbsolute(a.m_strFile);
    args = a;
    return true;
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!line.empty()) line += ' ';
        bool quote = arg.empty() || arg.find_first_of(" ,\t") != std::string_view::npos;
        if (quote && arg.find('"') == std::string_view::npos) {
            line += '"';
            line += arg;
            line += '"';
        } else {
            line += arg;
        }
    }
    return line;
}

} // namespace svx
