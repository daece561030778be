#include "platform/ProfileFile.h"

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/SysError.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t npos = std::string::npos;
// Profile files are a few kilobytes; anything this large is some other file picked by mistake.
constexpr size_t kMaxFileBytes = 64u << 20;
// What an editor's "save as Unicode" puts in front of a UTF-16LE file.
constexpr char kUtf16Bom[] = "\xFF\xFE";

// Upper case of a Windows-1252 character: ASCII, the Latin-1 letters and the few letters of
// 0x80..0x9F, so "GERÄTEKENNUNG" finds "Gerätekennung" as it does on Windows.
unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return c;
    }
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(uint8_t(a[i])) != Fold(uint8_t(b[i]))) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A value enclosed in a matching pair of quotes is returned without them.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A line break inside a name or value would end the line and start a new section or key in
// the file (a drive text can hold anything); it is written as a blank instead.
std::string OneLine(const char* text) {
    std::string s = svx::Utf8ToCp1252(text);
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return s;
}

// The errno for something at a path that is no file to read: a folder, or a FIFO, terminal,
// socket or device, whose read would wait for a writer that never comes. 0 for a file.
int NotAFile(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : svx::kErrNotRegularFile;
}

// The file at path opened for reading, or -1 with errno. Looked at before it is opened, since
// opening a device may already do something to it, and again after (it may have been swapped).
int OpenRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (int err = NotAFile(st)) {
        errno = err;
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (int err = ::fstat(fd, &st) != 0 ? errno : NotAFile(st)) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

bool CProfileDoc::Load(const std::string& path) {
    m_lines.clear();
    m_bUtf16 = false;
    int fd = OpenRegularFile(path);
    if (fd < 0) return errno == ENOENT;
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + size_t(n) > kMaxFileBytes) {
            // Not a profile file: refuse it rather than hold it all in memory.
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    SetBytes(bytes);
    return true;
}

void CProfileDoc::SetBytes(const std::string& bytes) {
    m_lines.clear();
    m_bUtf16 = bytes.size() >= 2 && bytes.compare(0, 2, kUtf16Bom) == 0;
    // A line ends at LF, at CR, or at CR LF, in bytes or in UTF-16 code units. A run of CRs
    // before an LF is one line end: that is what CR LF becomes after a second text-mode
    // conversion. An odd byte at the end of a UTF-16 file is no character and is dropped.
    const size_t unit = m_bUtf16 ? 2 : 1;
    const size_t end = m_bUtf16 ? bytes.size() & ~size_t(1) : bytes.size();
    auto at = [&](size_t i) -> char { return unit == 1 || bytes[i + 1] == 0 ? bytes[i] : '\x01'; };
    size_t pos = m_bUtf16 ? 2 : 0;
    while (pos < end) {
        size_t stop = pos;
        while (stop < end && at(stop) != '\r' && at(stop) != '\n')
            stop += unit;
        size_t next = stop;
        if (next < end) {
            while (next < end && at(next) == '\r')
                next += unit;
            if (next < end && at(next) == '\n')
                next += unit;
            else
                next = stop + unit; // CRs not followed by LF: each ends a line
        }
        std::string raw = bytes.substr(pos, stop - pos);
        std::string text = m_bUtf16 ? svx::Utf16LeToUtf8(raw) : std::string();
        AddLine(m_bUtf16 ? std::string_view(text) : std::string_view(raw), raw,
                bytes.substr(stop, next - stop));
        pos = next;
    }
}

void CProfileDoc::AddLine(std::string_view text, std::string raw, std::string eol) {
    // text is Windows-1252, or UTF-8 for a UTF-16 file; the marks that give a line its kind
    // are ASCII in both.
    SLine l{EKind::Other, {}, {}, std::move(raw), std::move(eol)};
    std::string_view t = Trim(text);
    if (t.empty()) {
        l.kind = EKind::Blank;
    } else if (t.front() == '[') {
        size_t close = t.find(']');
        l.kind = EKind::Section;
        l.name = Trim(t.substr(1, close == npos ? npos : close - 1));
    } else if (t.front() != ';') {
        size_t eq = t.find('=');
        if (eq != npos) {
            l.kind = EKind::Key;
            l.name = Trim(t.substr(0, eq));
            l.value = Trim(t.substr(eq + 1));
        }
    }
    if (m_bUtf16) {
        // Seen as the Windows-1252 functions see it; a name with a character that has no
        // Windows-1252 form can be listed but never named.
        std::string name = svx::Utf8ToCp1252(l.name);
        l.bExact = svx::Cp1252ToUtf8(name) == l.name;
        l.name = std::move(name);
        l.value = svx::Utf8ToCp1252(l.value);
    }
    m_lines.push_back(std::move(l));
}

std::string CProfileDoc::Encode(const std::string& cp1252) const {
    return m_bUtf16 ? svx::Utf8ToUtf16Le(svx::Cp1252ToUtf8(cp1252)) : cp1252;
}

std::string CProfileDoc::Bytes() const {
    std::string out = m_bUtf16 ? kUtf16Bom : "";
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].raw;
        // A last line without a line end gets one once a line follows it.
        out += m_lines[i].eol.empty() && i + 1 < m_lines.size() ? Encode("\r\n") : m_lines[i].eol;
    }
    return out;
}

bool CProfileDoc::Save(const std::string& path) const {
    return svx::WriteFileAtomically(path, Bytes());
}

size_t CProfileDoc::FindSection(const std::string& name) const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == EKind::Section && m_lines[i].bExact &&
            SameName(m_lines[i].name, name))
            return i;
    return npos;
}

size_t CProfileDoc::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != EKind::Section)
        ++i;
    return i;
}

size_t CProfileDoc::FindKey(size_t header, const std::string& key) const {
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == EKind::Key && m_lines[i].bExact && SameName(m_lines[i].name, key))
            return i;
    return npos;
}

size_t CProfileDoc::GetString(const char* section, const char* key, const char* def,
                              std::string& out, size_t size) const {
    out.clear();
    if (size == 0) return 0;
    std::string text; // Windows-1252
    if (!section || !key) {
        // A list of names, each ended by '\0'.
        std::vector<std::string> names = !section ? SectionNames() : KeyNames(section);
        for (const std::string& n : names) {
            text += svx::Utf8ToCp1252(n);
            text.push_back('\0');
        }
        if (text.size() + 1 > size) text.resize(size < 2 ? 0 : size - 2);
    } else {
        size_t h = FindSection(svx::Utf8ToCp1252(section));
        size_t k = h == npos ? npos : FindKey(h, svx::Utf8ToCp1252(key));
        if (k != npos) {
            // A NUL ends the value, as it does for every caller of the Windows functions;
            // behind it, it could never be written back. What is left is read as any value.
            std::string_view value = m_lines[k].value;
            value = value.substr(0, value.find('\0'));
            text = Unquote(value.substr(0, value.find_last_not_of(" \t") + 1));
        } else if (def) {
            // As on Windows, trailing blanks of the default are dropped.
            std::string_view d = def;
            while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
                d.remove_suffix(1);
            text = svx::Utf8ToCp1252(d);
        }
        if (text.size() > size - 1) text.resize(size - 1);
    }
    out = svx::Cp1252ToUtf8(text);
    return text.size();
}

std::string CProfileDoc::GetValue(const char* section, const char* key, const char* def) const {
    std::string out;
    GetString(section, key, def, out, SIZE_MAX);
    return out;
}

unsigned CProfileDoc::GetInt(const char* section, const char* key, int def) const {
    std::string text;
    if (!section || !key || GetString(section, key, "", text, SIZE_MAX) == 0) return unsigned(def);
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0u;
    // A number that fits no 32 bits, signed or unsigned, is not a value anybody stored: the
    // default, rather than whatever its low bits happen to be.
    if (errno == ERANGE || n < INT32_MIN || n > 0xFFFFFFFFLL) return unsigned(def);
    return unsigned(n);
}

bool CProfileDoc::HasKey(const char* section, const char* key) const {
    size_t h = FindSection(svx::Utf8ToCp1252(section));
    return h != npos && FindKey(h, svx::Utf8ToCp1252(key)) != npos;
}

std::vector<std::string> CProfileDoc::SectionNames() const {
    std::vector<std::string> names;
    for (const SLine& l : m_lines)
        if (l.kind == EKind::Section) names.push_back(svx::Cp1252ToUtf8(l.name));
    return names;
}

std::vector<std::string> CProfileDoc::KeyNames(const char* section) const {
    std::vector<std::string> names;
    size_t h = section ? FindSection(svx::Utf8ToCp1252(section)) : npos;
    if (h == npos) return names;
    size_t end = SectionEnd(h);
    for (size_t i = h + 1; i < end; ++i)
        if (m_lines[i].kind == EKind::Key) names.push_back(svx::Cp1252ToUtf8(m_lines[i].name));
    return names;
}

bool CProfileDoc::WriteString(const char* section, const char* key, const char* value) {
    if (!section) return false;
    const std::string sect = OneLine(section);
    size_t h = FindSection(sect);
    if (!key) {
        if (h != npos)
            m_lines.erase(m_lines.begin() + std::ptrdiff_t(h),
                          m_lines.begin() + std::ptrdiff_t(SectionEnd(h)));
        return true;
    }
    const std::string k = OneLine(key);
    size_t line = h == npos ? npos : FindKey(h, k);
    if (!value) {
        if (line != npos) m_lines.erase(m_lines.begin() + std::ptrdiff_t(line));
        return true;
    }
    const std::string v = OneLine(value);
    if (line != npos) {
        // The key keeps the spelling it has in the file.
        SLine& l = m_lines[line];
        l.value = Trim(v);
        l.raw = Encode(l.name + "=" + v); // its line end stays as it was
        return true;
    }
    const std::string crlf = Encode("\r\n");
    SLine entry{EKind::Key, std::string(Trim(k)), std::string(Trim(v)), Encode(k + "=" + v), crlf};
    if (h == npos) {
        m_lines.push_back(
            SLine{EKind::Section, std::string(Trim(sect)), {}, Encode("[" + sect + "]"), crlf});
        m_lines.push_back(std::move(entry));
        return true;
    }
    // Behind the last non-blank line of the section, so blank lines before the next
    // section stay where they are.
    size_t at = SectionEnd(h);
    while (at > h + 1 && m_lines[at - 1].kind == EKind::Blank)
        --at;
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), std::move(entry));
    return true;
}

namespace svx {

int ReadableFileError(const std::string& path) {
    int fd = OpenRegularFile(path);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

size_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                               std::string& out, size_t size, const std::string& path) {
    CProfileDoc doc;
    doc.Load(path); // an unreadable file reads as empty: every key gives its default
    return doc.GetString(section, key, def, out, size);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path) {
    CProfileDoc doc;
    if (!doc.Load(path)) return false;
    const std::string before = doc.Bytes();
    if (!doc.WriteString(section, key, value)) return false;
    if (doc.Bytes() == before && ::access(path.c_str(), F_OK) == 0) return true;
    return doc.Save(path);
}

unsigned GetPrivateProfileInt(const char* section, const char* key, int def,
                              const std::string& path) {
    CProfileDoc doc;
    doc.Load(path);
    return doc.GetInt(section, key, def);
}

} // namespace svx
