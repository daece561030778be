// The record operations of the configuration store: one record of a section table written as
// key lines, or read back into the value list, through the field codecs.
#include "config/Config.h"

#include "drivelink/PageSvx.h"
#include "drivelink/SvxHost.h"
#include "platform/Encoding.h"
#include "platform/VersionInfo.h"

#include <algorithm>

CConfig::CConfig() : m_clock([] { return std::time(nullptr); }) {
    CVersionInfo info;
    m_dwVersion = info.m_dwVersion;
    m_strFileVersion = info.m_strFileVersion;
    m_strOriginalFilename = info.m_strOriginalFilename;
}

bool CConfig::DeleteSection(const SConfigSection& table) {
    if (m_bSuccess) m_bSuccess = m_pDoc && m_pDoc->WriteString(table.pszSection, nullptr, nullptr);
    return m_bSuccess;
}

bool CConfig::WriteSection(CPageSvx& page, const SConfigSection& table, int index) {
    if (!m_bSuccess || !m_pDoc || table.fields.size() > size_t(kConfigMaxFields)) return false;
    m_values.Clear();
    if (!page.GetConfigValues(table.nGetId, m_values, table, index, true)) return false;
    if (m_fnOnRecord) m_fnOnRecord(table, m_values.Prefix());

    const std::time_t now = m_clock();
    const std::string prefix = m_values.Prefix();
    std::string key = prefix;
    std::string line;
    auto flush = [&] {
        if (line.empty()) return;
        m_bSuccess = m_pDoc->WriteString(table.pszSection, key.c_str(), line.c_str()) && m_bSuccess;
        line.clear();
    };
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const SConfigField& f = table.fields[i];
        const SConfigSlot& slot = m_values.At(int(i) + 1);
        if (f.pszKey) {
            flush();
            key = prefix + f.pszKey;
        }
        if (f.codec == EConfigCodec::None && slot.strText.empty()) continue;
        // An empty text (a flag set without bits) leaves its value out, separator and all.
        std::string text = Encode(f, slot, now);
        if (text.empty()) continue;
        if (!line.empty()) line += ',';
        line += text;
    }
    flush();
    return m_bSuccess;
}

bool CConfig::ReadSection(CPageSvx& page, const SConfigSection& table, int index, bool& error) {
    if (!m_pDoc || table.fields.size() > size_t(kConfigMaxFields)) return false;
    m_values.Clear();
    if (!page.GetConfigValues(table.nGetId, m_values, table, index, false)) return false;

    // All keys of a record share one read buffer; a key gets what is left of it (at most
    // 1020 characters), so an over-long record is cut, never overrun.
    size_t used = 0;
    const std::string prefix = m_values.Prefix();
    auto readKey = [&](size_t first, size_t end, const std::string& key) {
        std::string defaults;
        for (size_t i = first; i < end; ++i) {
            if (i > first) defaults += ',';
            if (table.fields[i].pszDefault) defaults += table.fields[i].pszDefault;
        }
        size_t size = std::min<size_t>(1020, kConfigReadBuffer - used);
        std::string text;
        size_t n = m_pDoc->GetString(table.pszSection, key.c_str(), defaults.c_str(), text, size);
        used = std::min(kConfigReadBuffer, used + n + 1);

        // Each field takes the text up to the next ","; the last one takes the rest. Fields
        // beyond the end of the text get their own default text.
        size_t pos = 0;
        bool ranOut = false;
        for (size_t i = first; i < end; ++i) {
            SConfigSlot& slot = m_values.At(int(i) + 1);
            const SConfigField& f = table.fields[i];
            if (ranOut) {
                std::string def = f.pszDefault ? f.pszDefault : "";
                size_t chars = svx::Utf8ToCp1252(def).size() + 1;
                slot.strText = used + chars <= kConfigReadBuffer ? def : std::string();
                used = std::min(kConfigReadBuffer, used + chars);
            } else if (i + 1 == end) {
                slot.strText = text.substr(pos);
            } else {
                size_t comma = text.find(',', pos);
                slot.strText = text.substr(pos, comma == std::string::npos ? comma : comma - pos);
                if (comma == std::string::npos)
                    ranOut = true;
                else
                    pos = comma + 1;
            }
        }
        for (size_t i = first; i < end; ++i)
            Decode(table.fields[i], m_values.At(int(i) + 1));
    };

    // A key covers its own field and the following fields without a key name.
    size_t first = 0;
    std::string key = prefix;
    for (size_t i = 0; i < table.fields.size(); ++i) {
        if (!table.fields[i].pszKey) continue;
        if (i > first) readKey(first, i, key);
        first = i;
        key = prefix + table.fields[i].pszKey;
    }
    if (first < table.fields.size()) readKey(first, table.fields.size(), key);

    if (!page.PutConfigValues(table.nPutId, m_values, table, index)) error = true;
    return true;
}

size_t CConfig::KeyPresent(const SConfigSection& table) {
    if (!m_pDoc || table.fields.empty() || !table.fields[0].pszKey) return 0;
    std::string text;
    return m_pDoc->GetString(table.pszSection, table.fields[0].pszKey, "", text, kConfigReadBuffer);
}

uint32_t CConfig::PresentInterfaces(std::span<const SConfigSection* const> tables) {
    uint32_t mask = 0;
    for (const SConfigSection* t : tables)
        if (t && KeyPresent(*t)) mask |= t->dwInterface;
    return mask;
}

uint32_t CConfig::PresentOptions(std::span<const SConfigSection* const> tables) {
    uint32_t mask = 0;
    for (const SConfigSection* t : tables) {
        if (!t || (t->dwInterface != 0 && !InterfaceActive(*t))) continue;
        if (KeyPresent(*t)) mask |= t->dwOptions;
    }
    return mask;
}
