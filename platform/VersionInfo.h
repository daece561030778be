// The program's version block: the texts the About box and the configuration files show, and
// the packed version the configuration file check compares against.
#pragma once

#include <cstdint>
#include <string>

namespace svx {

// a.b.c.d packed as a<<24 | b<<16 | c<<8 | d, the form configuration files are checked in.
constexpr uint32_t PackVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// The raw value of a key of the version block (case-sensitive), empty when there is none.
std::string VersionBlockValue(const std::string& key);

// "%u,%u,%u,%u" (blanks after the commas allowed) packed; false when not all four are there.
// Configuration files carry the same numbers separated by "." instead.
bool ParseFileVersion(const std::string& text, uint32_t& packed, char separator = ',');

} // namespace svx

class CVersionInfo {
public:
    // Reads the program's own version block.
    CVersionInfo();
    // Fills the members from any key lookup; every "&" is doubled so a label shows it as is.
    template <class Lookup> explicit CVersionInfo(Lookup lookup) { Fill(lookup); }

    std::string m_strFileVersion;
    std::string m_strInternalName;
    std::string m_strOriginalFilename;
    std::string m_strLegalCopyright;
    std::string m_strCompanyName;
    std::string m_strComments;
    // 0 when "FileVersion" does not hold four numbers.
    uint32_t m_dwVersion = 0;

private:
    template <class Lookup> void Fill(Lookup lookup) {
        m_strFileVersion = DoubleAmpersands(lookup("FileVersion"));
        m_dwVersion = 0;
        uint32_t packed = 0;
        if (svx::ParseFileVersion(m_strFileVersion, packed)) m_dwVersion = packed;
        m_strInternalName = DoubleAmpersands(lookup("InternalName"));
        m_strOriginalFilename = DoubleAmpersands(lookup("OriginalFilename"));
        m_strLegalCopyright = DoubleAmpersands(lookup("LegalCopyright"));
        m_strCompanyName = DoubleAmpersands(lookup("CompanyName"));
        m_strComments = DoubleAmpersands(lookup("Comments"));
    }
    static std::string DoubleAmpersands(const std::string& s);
};
