// Profile files and the program's settings: any bytes as a profile file. Unchanged, the
// document writes exactly the bytes it read (an odd last byte of a UTF-16 file aside, which is
// no character); the settings read from it and written back read the same from then on; names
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

// The settings read from the document, which then holds them as the program writes them.
CSettings ReadAndWrite(CProfileDoc& doc) {
    CSettings settings;
    settings.ReadFrom(doc);
    settings.WriteTo(doc);
    return settings;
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

    // The first write may change what a read gives (quotes are read without, as Windows reads
    // them, and written without); from then on the settings stay as they are.
    CProfileDoc written = doc;
    ReadAndWrite(written);
    const CSettings second = ReadAndWrite(written), third = ReadAndWrite(written);
    SVX_FUZZ_CHECK(Describe(second) == Describe(third), Describe(second) + "\n" + Describe(third));
    return 0;
}
