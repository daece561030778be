// Profile files and the program's settings: any bytes as a profile file. Unchanged, the
// document writes exactly the bytes it read (an odd last byte of a UTF-16 file aside, which is
// no character); the settings read from it, written back and read again are the same; names
// read from it (also from the input) give values without a fault.
#include <string>

#include "app/Settings.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ProfileFile.h"

namespace {

std::string Describe(const CSettings& s) {
    return std::to_string(s.m_nOptions) + "|" + std::to_string(s.m_nHardware) + "|" +
           std::to_string(s.m_nIoBus) + "|" + std::to_string(s.m_n3IOs) + "|" +
           std::to_string(s.m_nPeriod) + "|" + s.m_strPort + "|" + s.m_strConfigFile + "|" +
           s.m_strHelpFile;
}

// A value the file holds in a pair of quotes is read without them, as Windows reads it; written
// back it is read without the next pair. Such values cannot be compared after a round.
bool Quoted(const std::string& value) {
    return value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CProfileDoc doc;
    doc.SetBytes(bytes);
    std::string expected = bytes;
    if (bytes.rfind("\xFF\xFE", 0) == 0 && bytes.size() % 2 == 1) expected.pop_back();
    SVX_FUZZ_CHECK(doc.Bytes() == expected, "the document changed bytes it did not touch");

    // Every name of the file, and a few from the input, read every way.
    svxfuzz::CInput in(data, size);
    std::string out;
    for (const std::string& section : doc.SectionNames()) {
        for (const std::string& key : doc.KeyNames(section.c_str())) {
            doc.GetString(section.c_str(), key.c_str(), "", out, 1 + in.Byte());
            doc.GetInt(section.c_str(), key.c_str(), -1);
        }
        doc.GetString(section.c_str(), nullptr, "", out, 1 + in.Byte());
    }
    doc.GetString(nullptr, nullptr, "", out, 1 + in.Byte());
    const std::string section = in.Bytes(in.Byte() % 16), key = in.Bytes(in.Byte() % 16);
    doc.GetString(section.c_str(), key.c_str(), "x", out, 1 + in.Byte());

    CSettings first;
    CProfileDoc written = doc;
    first.ReadFrom(written);
    first.WriteTo(written);
    CSettings second;
    second.ReadFrom(written);
    if (!Quoted(first.m_strPort) && !Quoted(first.m_strConfigFile)) {
        // The help file is never written back: it is read as it stands in both.
        SVX_FUZZ_CHECK(Describe(first) == Describe(second),
                       Describe(first) + "\n" + Describe(second));
    }
    return 0;
}
