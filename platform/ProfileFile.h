// Private profile (INI) files with the behaviour the program was built against: sections and
// keys compared without regard to case, the first match wins, a missing key gives the default,
// a null key deletes a section, a null value deletes a key, new keys go to the end of their
// section and new sections to the end of the file. The API speaks UTF-8; the file is
// Windows-1252, or UTF-16LE when it starts with a byte order mark ("saved as Unicode"), and is
// then written in UTF-16LE too. CR LF, LF and a lone CR each end a line; new lines are written
// with CR LF, and every line not changed keeps its bytes and its line end. Lines that are
// neither a section nor a key (comments, stray text) are kept as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One profile file held in memory: loaded once, changed by every write, committed by Save.
class CProfileDoc {
public:
    // Reads the file. A missing file gives an empty document and true; any other failure
    // (also a file of more than 64 MiB, or no file: see ReadableFileError) gives false with
    // errno kept.
    bool Load(const std::string& path);
    // Writes the whole document atomically: a temporary file in the same folder is written,
    // flushed to disk and renamed over the file. False with errno kept when any step fails;
    // the previous file is then untouched.
    bool Save(const std::string& path) const;

    // GetPrivateProfileString: the value of key in section (or default) into out, truncated to
    // size - 1 characters; returns the number of characters. A null key gives the key names of
    // the section, a null section the section names, each followed by '\0' (a truncated list
    // ends in '\0' too and returns size - 2). Counts are in Windows-1252 characters.
    size_t GetString(const char* section, const char* key, const char* def, std::string& out,
                     size_t size) const;
    // The value without a size limit; def when missing.
    std::string GetValue(const char* section, const char* key, const char* def = "") const;
    // WritePrivateProfileString: a null key deletes the section, a null value the key.
    // False only for a null section.
    bool WriteString(const char* section, const char* key, const char* value);

    bool HasKey(const char* section, const char* key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(const char* section) const;

    // GetPrivateProfileInt: the leading decimal number of the value; def when the key is
    // missing, its value is empty or its number does not fit 32 bits. A negative number
    // comes back as its 32-bit pattern.
    unsigned GetInt(const char* section, const char* key, int def) const;

    // The file's bytes as Save writes them.
    std::string Bytes() const;
    // Replaces the document by the parsed bytes of a file.
    void SetBytes(const std::string& bytes);
    bool Empty() const { return m_lines.empty(); }

private:
    // Line kinds: a section header, a key line, a blank line, anything else (kept verbatim).
    enum class EKind { Section, Key, Blank, Other };
    struct SLine {
        EKind kind;
        std::string name;   // section or key name, trimmed, Windows-1252
        std::string value;  // key value, trimmed, Windows-1252
        std::string raw;    // the line as read, without its line end, in the file's encoding
        std::string eol;    // its line end as read (empty only for a last line without one)
        bool bExact = true; // false when the name holds characters Windows-1252 lacks
    };

    void AddLine(std::string_view text, std::string raw, std::string eol);
    // A line of ours (Windows-1252) in the file's encoding.
    std::string Encode(const std::string& cp1252) const;

    // Index of the first header of section (or npos), and the end of that section.
    size_t FindSection(const std::string& name) const;
    size_t SectionEnd(size_t header) const;
    size_t FindKey(size_t header, const std::string& key) const;

    std::vector<SLine> m_lines;
    bool m_bUtf16 = false; // UTF-16LE with its byte order mark
};

namespace svx {

// 0 when path is a file that opens for reading, else the errno why not: EISDIR for a folder,
// kErrNotRegularFile (platform/SysError.h) for a FIFO, device or socket, which are never
// opened (their open or read may wait for ever).
int ReadableFileError(const std::string& path);

// File-level profile functions for the program's settings file: each call reads the file,
// and a write commits it at once (atomically). Texts are UTF-8.
size_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                               std::string& out, size_t size, const std::string& path);
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);
// GetPrivateProfileInt: the leading decimal number of the value, def when missing.
unsigned GetPrivateProfileInt(const char* section, const char* key, int def,
                              const std::string& path);

} // namespace svx
