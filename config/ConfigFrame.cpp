// The configuration file as a whole: the pages save and load in page-list order, each page
// through its section tables with the level, interface and option filters, and the version
// of a loaded file is checked.
#include "config/Config.h"

#include "drivelink/PageSvx.h"
#include "drivelink/StringTable.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "platform/VersionInfo.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// A runaway page that never ends its record list must not hang the save.
constexpr int kMaxRecords = 10000;

// The oldest file format this program reads without asking.
constexpr uint32_t kOldestVersion = svx::PackVersion(2, 2, 0, 0);

// "%1" and "%2" of a message text.
std::string FormatArgs(const std::string& fmt, const std::string& a1, const std::string& a2) {
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == '1' || fmt[i + 1] == '2')) {
            out += fmt[i + 1] == '1' ? a1 : a2;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

// Points the store at the document of one save or load and gives the previous one back
// afterwards.
class CDocScope {
public:
    CDocScope(CProfileDoc*& slot, CProfileDoc& doc) : m_slot(slot), m_pPrevious(slot) {
        m_slot = &doc;
    }
    ~CDocScope() { m_slot = m_pPrevious; }
    CDocScope(const CDocScope&) = delete;
    CDocScope& operator=(const CDocScope&) = delete;

private:
    CProfileDoc*& m_slot;
    CProfileDoc* m_pPrevious;
};

} // namespace

bool CConfig::Save(const std::string& path) {
    return SaveAll(path, m_pages);
}

bool CConfig::Load(const std::string& path) {
    return LoadAll(path, m_pages);
}

bool CConfig::SaveAll(const std::string& path, const std::vector<CPageSvx*>& pages) {
    bool ok = SaveFile(path, pages);
    m_nFailureId = ok ? 0 : kIdSaveFailed;
    return ok;
}

bool CConfig::LoadAll(const std::string& path, const std::vector<CPageSvx*>& pages) {
    m_bVersionRefused = false;
    bool ok = LoadFile(path, pages);
    m_nFailureId = ok ? 0 : kIdLoadFailed;
    return ok;
}

bool CConfig::SaveFile(const std::string& path, const std::vector<CPageSvx*>& pages) {
    m_strPath = path;
    m_bSuccess = true;
    m_nErrno = 0;
    // The file is changed, never truncated: sections of other pages stay. A file that
    // exists but cannot be read is not overwritten.
    CProfileDoc doc;
    if (!doc.Load(path)) {
        m_nErrno = errno;
        return m_bSuccess = false;
    }
    if (!SaveInto(doc, pages)) return false;
    if (!doc.Save(path)) {
        m_nErrno = errno;
        return m_bSuccess = false;
    }
    return true;
}

bool CConfig::SaveInto(CProfileDoc& doc, const std::vector<CPageSvx*>& pages) {
    CDocScope scope(m_pDoc, doc);
    for (CPageSvx* page : pages)
        if (page && !page->SaveConfig(*this)) return false;
    return m_bSuccess;
}

bool CConfig::SaveToDocument(CProfileDoc& doc, RecordHook onRecord) {
    m_bSuccess = true;
    m_fnOnRecord = std::move(onRecord);
    const bool ok = SaveInto(doc, m_pages);
    m_fnOnRecord = nullptr;
    return ok;
}

bool CConfig::WithDocument(CProfileDoc& doc, const std::function<bool()>& body) {
    CDocScope scope(m_pDoc, doc);
    m_bSuccess = true;
    return body();
}

bool CConfig::LoadFile(const std::string& path, const std::vector<CPageSvx*>& pages) {
    m_strPath = path;
    m_nErrno = 0;
    struct stat st {};
    CProfileDoc doc;
    // A missing file is a failure here, not a file full of defaults.
    if (::stat(path.c_str(), &st) != 0 || !doc.Load(path)) {
        m_nErrno = errno;
        return false;
    }
    CDocScope scope(m_pDoc, doc);
    for (CPageSvx* page : pages)
        if (page && !page->LoadConfig(*this)) return false;
    return true;
}

bool CConfig::InterfaceActive(const SConfigSection& table) const {
    if (table.dwInterface < 0x10000) return true;
    return m_pHost && ((table.dwInterface >> 16) & m_pHost->GetHardware()) != 0;
}

bool CConfig::Applies(const SConfigSection& table) const {
    if (!InterfaceActive(table)) return false;
    return table.dwOptions == 0 || (m_pHost && (m_pHost->GetOptions() & table.dwOptions) != 0);
}

bool CConfig::Loadable(const SConfigSection& table, int level) const {
    if (level != 0 && table.nLevel > level) return false;
    return Applies(table);
}

bool CConfig::DeleteSections(std::span<const SConfigSection* const> tables) {
    for (const SConfigSection* t : tables)
        if (t && !DeleteSection(*t)) return false;
    return m_bSuccess;
}

bool CConfig::WriteRecords(CPageSvx& page, const SConfigSection& table) {
    int index = 0;
    while (index < kMaxRecords && WriteSection(page, table, index))
        ++index;
    return m_bSuccess;
}

bool CConfig::ReadRecords(CPageSvx& page, const SConfigSection& table) {
    for (int index = 0; index < kMaxRecords; ++index) {
        bool error = false;
        if (!ReadSection(page, table, index, error)) break;
        if (error) return false;
    }
    return true;
}

bool CConfig::SaveTables(CPageSvx& page, std::span<const SConfigSection* const> tables) {
    bool deleted = DeleteSections(tables);
    for (const SConfigSection* t : tables)
        if (t && Applies(*t)) WriteRecords(page, *t);
    return deleted;
}

bool CConfig::LoadTables(CPageSvx& page, std::span<const SConfigSection* const> tables, int level) {
    for (const SConfigSection* t : tables)
        if (t && Loadable(*t, level) && !ReadRecords(page, *t)) return false;
    return true;
}

std::string CConfig::VersionText() const {
    std::string text = m_strFileVersion;
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

std::string CConfig::ConfiguratorText() const {
    return m_strOriginalFilename;
}

uint32_t CConfig::ParseVersionText(const std::string& version) {
    uint32_t packed = 0;
    return svx::ParseFileVersion(version, packed, '.') ? packed : 0;
}

bool CConfig::CheckVersion(const std::string& configurator, const std::string& version) {
    uint32_t v = ParseVersionText(version);
    if (v >= kOldestVersion && v <= m_dwVersion) return true;
    CUiHost* ui = m_pHost ? m_pHost->Ui() : nullptr;
    std::string text = FormatArgs(svx::LoadString(241), configurator, version);
    // Nobody to ask: the safe answer is No.
    m_bVersionRefused = !ui || ui->MessageBox(text, EMsgIcon::Question, kMsgYesNo) != kIdYes;
    return !m_bVersionRefused;
}
