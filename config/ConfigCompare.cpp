#include "config/ConfigCompare.h"

#include "config/Config.h"
#include "drivelink/PageSvx.h"
#include "drivelink/StringTable.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

// What a file says about where it came from, not what goes into the drive: a load never sends
// it, so it is no difference.
struct SNotCompared {
    const char* pszSection;
    const char* pszKey; // nullptr: the whole section
};
constexpr SNotCompared kNotCompared[] = {
    {"Version", nullptr},          // the program and the drive that wrote the file
    {"Service", "Resolveroffset"}, // taken from a file only offline
};

// Section and key names compare without regard to case, as the profile file does.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool Compared(const SConfigSection& table, const std::string& key) {
    for (const SNotCompared& n : kNotCompared)
        if (SameName(n.pszSection, table.pszSection) && (!n.pszKey || SameName(n.pszKey, key)))
            return false;
    return true;
}

// A page of the comparison's own for the store's record operations: it names the record by its
// key prefix and takes the values read, or hands them over to be written, so a record goes
// through exactly the fields, defaults and codecs it has when a page saves or loads it.
class CRecordPage : public CPageSvx {
public:
    explicit CRecordPage(std::string prefix) : m_strPrefix(std::move(prefix)) {}
    bool GetConfigValues(int, CConfigValues& values, const SConfigSection&, int index,
                         bool forWriting) override {
        if (index != 0) return false;
        if (forWriting) values = m_values;
        values.SetPrefix(m_strPrefix);
        return true;
    }
    bool PutConfigValues(int, const CConfigValues& values, const SConfigSection&, int) override {
        m_values = values;
        return true;
    }

private:
    std::string m_strPrefix;
    CConfigValues m_values;
};

// One record of `doc` as a save writes it: read through the table (missing values take their
// defaults) and written again. Key names go with their texts, in field order.
std::vector<std::pair<std::string, std::string>> Rewritten(CConfig& config, CProfileDoc& doc,
                                                           const SConfigSection& table,
                                                           const std::string& prefix) {
    CRecordPage page(prefix);
    bool error = false;
    config.WithDocument(doc, [&] { return config.ReadSection(page, table, 0, error); });
    CProfileDoc out;
    config.WithDocument(out, [&] { return config.WriteSection(page, table, 0); });
    std::vector<std::pair<std::string, std::string>> keys;
    for (const SConfigField& f : table.fields) {
        // A save date is the time of writing, never a value of the drive.
        if (!f.pszKey || f.codec == EConfigCodec::SaveDate) continue;
        const std::string key = prefix + f.pszKey;
        keys.emplace_back(key, out.GetValue(table.pszSection, key.c_str()));
    }
    return keys;
}

} // namespace

ECompare CConfigCompare::Run(const std::string& path, int level) {
    m_rows.clear();
    m_nErrno = 0;
    CProfileDoc file;
    struct stat st {};
    // A missing file would read as an empty one: every key "missing" is no comparison.
    if (::stat(path.c_str(), &st) != 0 || !file.Load(path)) {
        m_nErrno = errno;
        return ECompare::FileUnreadable;
    }
    std::vector<std::pair<const SConfigSection*, std::string>> records;
    CProfileDoc drive;
    const bool saved = m_config.SaveToDocument(
        drive, [&records](const SConfigSection& table, const std::string& prefix) {
            records.emplace_back(&table, prefix);
        });
    if (!saved) return ECompare::DriveUnread;

    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [table, prefix] : records) {
        // A section the load leaves alone at this level is no difference.
        if (!m_config.Loadable(*table, level)) continue;
        const auto fromFile = Rewritten(m_config, file, *table, prefix);
        const auto fromDrive = Rewritten(m_config, drive, *table, prefix);
        for (size_t i = 0; i < fromFile.size(); ++i) {
            const std::string& key = fromFile[i].first;
            if (!Compared(*table, key) || !seen.emplace(table->pszSection, key).second) continue;
            SConfigDiff row;
            row.strSection = table->pszSection;
            row.strKey = key;
            row.bInFile = file.HasKey(table->pszSection, key.c_str());
            // A key a save does not write (an empty term, say) and the file lacks as well is
            // read the same way from both: nothing to compare.
            if (!row.bInFile && !drive.HasKey(table->pszSection, key.c_str())) continue;
            row.strFile = row.bInFile ? fromFile[i].second : std::string();
            row.strDrive = fromDrive[i].second;
            row.bDiffers = !row.bInFile || row.strFile != row.strDrive;
            m_rows.push_back(std::move(row));
        }
    }
    return Differences() ? ECompare::Different : ECompare::Equal;
}

size_t CConfigCompare::Differences() const {
    return size_t(std::count_if(m_rows.begin(), m_rows.end(),
                                [](const SConfigDiff& r) { return r.bDiffers; }));
}

std::string CConfigCompare::FileText(const SConfigDiff& row) {
    return row.bInFile ? row.strFile : svx::LoadString(svx::kIdCompareMissing);
}

std::string CConfigCompare::DiffLine(const SConfigDiff& row) {
    return svx::PrintableText(row.strSection + "/" + row.strKey + ": file=" + FileText(row) +
                              " drive=" + row.strDrive);
}
