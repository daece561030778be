// Stand-ins for the main window, the person and a page with sections.
#pragma once

#include "config/Config.h"
#include "drivelink/PageSvx.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "support/ScriptedPerson.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace svxtest {

// Every question recorded, answered from a list; No when the list is empty.
using CScriptUi = CScriptedPerson;

// Discards every error, message, status and progress call. Access level, options and hardware are
// public fields that tests set or read directly, and the feature bits are a fixed constant. Ui()
// hands out the one scripted person the host owns.
class CFakeHost : public CSvxHost {
public:
    void ShowError(int, const std::string*) override {}
    void ShowMessage(unsigned) override {}
    void ShowStatusText(const std::string&) override {}
    void ShowProgress(unsigned, int) override {}
    std::string LastErrorText() const override { return {}; }
    void SetOnline(bool) override {}
    bool HasWindow() const override { return false; }
    int GetAccessLevel() const override { return m_nLevel; }
    uint32_t GetOptions() const override { return m_nOptions; }
    uint32_t GetFeatures() const override { return 0x3B; }
    uint32_t GetHardware() const override { return m_nHardware; }
    void SetOptions(uint32_t v) override { m_nOptions = v; }
    void SetFeatures(uint32_t) override {}
    void SetHardware(uint32_t v) override { m_nHardware = v; }
    CUiHost* Ui() override { return &m_ui; }

    int m_nLevel = 0;
    uint32_t m_nOptions = 0;
    uint32_t m_nHardware = 0;
    // The immediately invoked lambda builds the scripted person with its default answer set to
    // kIdNo before the host exists. A test can still overwrite m_ui or its answer list afterwards.
    CScriptUi m_ui = [] {
        CScriptUi ui;
        ui.m_nAnswer = kIdNo;
        return ui;
    }();
};

// A page whose records are given by the test: it deletes its own sections, writes the
// records of every table that applies and records what it is given on loading.
class CScriptPage : public CPageSvx {
public:
    // It deletes before writing, so stale sections of the page never survive a save. The result is
    // m_bSaveResult whatever WriteRecords did, which lets a test make a save fail on purpose.
    bool SaveConfig(CConfig& config) override {
        config.DeleteSections(m_owned.empty() ? m_tables : m_owned);
        for (const SConfigSection* t : m_tables)
            if (config.Applies(*t)) config.WriteRecords(*this, *t);
        return m_bSaveResult;
    }
    bool LoadConfig(CConfig& config) override {
        return config.LoadTables(*this, m_tables, m_nLoadLevel);
    }
    // When writing, it hands out m_records[table][index] and returns false past the last one,
    // which ends the enumeration. When reading, it accepts indices below m_readCount and copies
    // only the prefix of the matching stored record. Note that m_records[&table] inserts an empty
    // list for a table the test never filled.
    bool GetConfigValues(int, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override {
        auto& recs = m_records[&table];
        if (forWriting) {
            if (index >= int(recs.size())) return false;
            values = recs[size_t(index)];
            return true;
        }
        // A table without an m_readCount entry offers exactly one record: index 0 returns true and
        // index 1 returns false.
        int count = m_readCount.count(&table) ? m_readCount[&table] : 1;
        if (index >= count) return false;
        if (index < int(recs.size())) values.SetPrefix(recs[size_t(index)].Prefix());
        return true;
    }
    bool PutConfigValues(int, const CConfigValues& values, const SConfigSection& table,
                         int) override {
        // Every set the loader delivers is kept before m_accept decides, so a refused set still
        // shows up in m_read. Without m_accept every set is accepted.
        m_read[&table].push_back(values);
        return m_accept ? m_accept(values, table) : true;
    }

    std::vector<const SConfigSection*> m_tables;
    std::vector<const SConfigSection*> m_owned; // deleted before saving; empty: m_tables
    std::map<const SConfigSection*, std::vector<CConfigValues>> m_records;
    std::map<const SConfigSection*, int> m_readCount;
    std::map<const SConfigSection*, std::vector<CConfigValues>> m_read;
    std::function<bool(const CConfigValues&, const SConfigSection&)> m_accept;
    bool m_bSaveResult = true;
    int m_nLoadLevel = 0;
};

// Binary mode keeps line ends exactly as they are on disk, so saved files can be compared byte for
// byte.
inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete once the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

class CTempDir {
public:
    CTempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer that
        // data() gives for a non-const std::string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "svxconfigXXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    // Removes the directory together with every file the test wrote into it.
    ~CTempDir() { std::filesystem::remove_all(m_path); }
    // Only builds the path inside the directory; the file is not created.
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace svxtest
