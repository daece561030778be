// A configuration file set against the drive before it is loaded: which keys would the file
// change? The drive's side is what a save would write (the same pages, sections and records,
// into a document that is never committed); the file's side is each of those records read
// from the file and written again, so both compare in the form a save writes them. Only the
// records a load at the given level would take are compared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CConfig;

// One key of the comparison.
struct SConfigDiff {
    std::string strSection;
    std::string strKey;
    std::string strFile;  // as the file gives it (empty when the file lacks the key)
    std::string strDrive; // as the drive gives it
    bool bInFile = true;  // the file holds the key
    bool bDiffers = false;
};

enum class ECompare {
    Equal,          // every key the load would take is the drive's already
    Different,      // at least one key differs
    FileUnreadable, // the file cannot be read (Errno says why)
    DriveUnread,    // a page could not give its sections
};

class CConfigCompare {
public:
    explicit CConfigCompare(CConfig& config) : m_config(config) {}

    // Compares the file at `path` with the drive as a load at `level` would take it.
    ECompare Run(const std::string& path, int level);

    const std::vector<SConfigDiff>& Rows() const { return m_rows; }
    size_t Differences() const;
    int Errno() const { return m_nErrno; }

    // The file's value as shown: "(fehlt)" for a key the file lacks.
    static std::string FileText(const SConfigDiff& row);
    // "Section/Key: file=... drive=...", control characters escaped.
    static std::string DiffLine(const SConfigDiff& row);

private:
    CConfig& m_config;
    std::vector<SConfigDiff> m_rows;
    int m_nErrno = 0;
};
