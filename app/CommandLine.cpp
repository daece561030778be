#include "app/CommandLine.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace svx {
namespace {

constexpr size_t kMaxPath = 1000;

// One argument of the command line; an option word starts with its introducer.
struct SWord {
    std::string text;
    bool option = false;
};

bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

// Unix paths begin with "/", so "/" introduces an option only in an option word: letters
// with at most one trailing digit ("/o3", "/s"). "/dev/ttyUSB0" and "/tmp/a.mkd" are
// arguments.
bool IsSlashOptionWord(std::string_view word) {
    word.remove_prefix(1);
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        auto c = static_cast<unsigned char>(word[i]);
        if (std::isalpha(c)) continue;
        if (std::isdigit(c) && i + 1 == word.size()) continue;
        return false;
    }
    return true;
}

// A lone "-" is an argument (the password from standard input), not an option.
bool IsOptionWord(std::string_view word) {
    if (word.size() < 2) return false;
    return word[0] == '-' || (word[0] == '/' && IsSlashOptionWord(word));
}

std::string_view WordAt(std::string_view line, size_t pos) {
    size_t end = pos;
    while (end < line.size() && !IsSeparator(line[end]))
        ++end;
    return line.substr(pos, end - pos);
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
    std::string_view word = WordAt(line, pos);
    out = word;
    pos += word.size();
    return true;
}

// Splits one line into words; a quoted word is never an option. A broken quote leaves its
// reason in `why` and the split goes on, so that a line without options stays interactive.
std::vector<SWord> SplitLine(std::string_view line, std::string& why) {
    std::vector<SWord> words;
    size_t pos = 0;
    while (pos < line.size()) {
        if (IsSeparator(line[pos])) {
            ++pos;
            continue;
        }
        std::string_view raw = WordAt(line, pos);
        if (line[pos] != '"' && IsOptionWord(raw)) {
            words.push_back({std::string(raw), true});
            pos += raw.size();
            continue;
        }
        std::string word;
        if (!ReadWord(line, pos, word) && why.empty()) {
            why = "Nach dem schließenden Anführungszeichen von „" + word +
                  "“ darf nur ein Trenner (Leerzeichen, Komma, Tab) folgen.";
            pos += WordAt(line, pos).size();
        }
        words.push_back({word, false});
    }
    return words;
}

std::string MakeAbsolute(const std::string& file) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(file, ec);
    if (ec) return file;
    std::string s = abs.lexically_normal().string();
    return s.size() <= kMaxPath ? s : file;
}

constexpr std::string_view kCompare = "--compare";

std::string What(char letter) {
    return letter == 'p' ? "das Passwort" : "der Dateiname";
}

// The option as typed: "-s", "-l", "-p", or "--compare" (letter 'c').
std::string OptionName(char letter) {
    return letter == 'c' ? std::string(kCompare) : "-" + std::string(1, letter);
}

EBatchLine Invalid(std::string& why, std::string text) {
    why = std::move(text);
    return EBatchLine::Invalid;
}

EBatchLine ParseWords(const std::vector<SWord>& words, CBatchArgs& args, std::string& why) {
    bool anyOption = false;
    for (const SWord& w : words)
        anyOption = anyOption || w.option;
    if (!anyOption) return EBatchLine::Interactive;
    if (!why.empty()) return EBatchLine::Invalid; // broken quoting in a line with options

    CBatchArgs a;
    std::string* pending = nullptr; // the value an option still waits for
    char pendingLetter = 0;
    bool havePort = false;
    bool load = false;
    bool compare = false;
    std::string unknown; // the first option word without a known letter
    for (size_t i = 0; i < words.size(); ++i) {
        const SWord& w = words[i];
        if (havePort)
            return Invalid(why, "Die Schnittstelle steht zuletzt: nach „" + a.m_strPort +
                                    "“ folgt noch „" + w.text + "“.");
        if (!w.option) {
            if (pending) {
                *pending = w.text;
                pending = nullptr;
            } else {
                a.m_strPort = w.text;
                havePort = true;
            }
            continue;
        }
        if (pending)
            return Invalid(why, "Nach " + OptionName(pendingLetter) + " fehlt " +
                                    What(pendingLetter) + ": es folgt die Option „" + w.text +
                                    "“.");
        if (w.text == kCompare) {
            compare = true;
            pending = &a.m_strFile;
            pendingLetter = 'c';
            continue;
        }
        // Unknown letters are skipped; the next character is read as the option letter.
        size_t pos = 1;
        char letter = 0;
        while (pos < w.text.size() && !letter) {
            char c = char(std::tolower(static_cast<unsigned char>(w.text[pos++])));
            if (c == 's') {
                a.m_nLevel = 1;
                pending = &a.m_strFile;
            } else if (c == 'l') {
                load = true;
                pending = &a.m_strFile;
            } else if (c == 'p') {
                a.m_bPassword = true;
                a.m_nPasswordWord = int(i) + 1;
                pending = &a.m_strPassword;
            } else if (c == 'o') {
                char d = pos < w.text.size() ? w.text[pos] : '\0';
                if (d < '1' || d > '4')
                    return Invalid(why, "Nach -o steht direkt der Level 1 bis 4 (-o2, -o3, "
                                        "-o4): „" +
                                            w.text + "“.");
                ++pos;
                if (a.m_nLevel == 0) a.m_nLevel = d - '0';
            } else {
                continue;
            }
            letter = c;
        }
        if (pending) pendingLetter = letter;
        // Whatever follows the option letter in the same word is not part of the line.
        if (pos < w.text.size()) return Invalid(why, "Unbekannte Option „" + w.text + "“.");
        if (!letter && unknown.empty()) unknown = w.text;
    }
    if (pending)
        return Invalid(why,
                       "Nach " + OptionName(pendingLetter) + " fehlt " + What(pendingLetter) + ".");
    // The comparison reads the drive at the level a load would write it.
    if (compare && (load || a.m_nLevel == 1))
        return Invalid(why, "--compare vergleicht die Datei mit dem Antrieb und steht ohne -s, "
                            "-l und -o1: --compare DATEI -oN (N = 2 bis 4).");
    if (compare && a.m_nLevel == 0)
        return Invalid(why, "Vergleichen braucht den Level des Ladens: -o2, -o3 oder -o4.");
    // Level 1 saves into the file: the file the user named to be loaded would be lost.
    if (load && a.m_nLevel == 1)
        return Invalid(why, "-l lädt eine Datei in den Antrieb, Level 1 (-o1 oder -s) "
                            "speichert aber in die Datei. Laden: -o2, -o3 oder -o4 mit -l; "
                            "Speichern: -s DATEI ohne -l.");
    const bool complete =
        a.m_nLevel >= 1 && a.m_nLevel <= 4 && !a.m_strFile.empty() && !a.m_strPort.empty();
    if (!complete && !unknown.empty()) return Invalid(why, "Unbekannte Option „" + unknown + "“.");
    if (a.m_nLevel == 0)
        return Invalid(why, load ? "Laden braucht den Level: -o2, -o3 oder -o4 vor -l."
                                 : "Es fehlt der Auftrag: -s DATEI speichert, -oN -l DATEI "
                                   "lädt (N = 2 bis 4).");
    if (a.m_strFile.empty()) return Invalid(why, "Der Dateiname fehlt (-s DATEI oder -l DATEI).");
    if (a.m_strPort.empty())
        return Invalid(why, "Die Schnittstelle fehlt: sie steht zuletzt (COMn, ein Gerätepfad "
                            "wie /dev/ttyUSB0 oder SV955).");
    a.m_strFile = MakeAbsolute(a.m_strFile);
    a.m_bCompare = compare;
    args = a;
    return EBatchLine::Batch;
}

} // namespace

bool ParseBatchArguments(std::string_view line, CBatchArgs& args) {
    std::string why;
    return CheckBatchLine(line, args, why) == EBatchLine::Batch;
}

EBatchLine CheckBatchLine(std::string_view line, CBatchArgs& args, std::string& why) {
    why.clear();
    std::vector<SWord> words = SplitLine(line, why);
    return ParseWords(words, args, why);
}

EBatchLine CheckBatchWords(const std::vector<std::string>& words, CBatchArgs& args,
                           std::string& why) {
    why.clear();
    std::vector<SWord> list;
    for (const std::string& w : words)
        list.push_back({w, IsOptionWord(w)});
    return ParseWords(list, args, why);
}

} // namespace svx
