// Configuration files: any bytes as a *.mkd, loaded without a drive (every section taken, the
// version question answered Yes) and saved; that file loaded and saved again gives the same
// bytes. One load and save reach what the pages hold: a second round changes nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/SvxApp.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads `from` into a new program without a drive and saves to `to`; false when the load
// is refused (a page rejects a value). What the pages took is always saved.
bool LoadAndSave(const std::string& from, const std::string& to) {
    CSvxApp app;
    svxfuzz::CPerson person(kIdYes);
    app.Dlg().SetUi(&person);
    app.Config().SetClock([] { return std::time_t(1700000000); }); // the save date
    if (!app.LoadFile(from)) return false;
    SVX_FUZZ_CHECK(app.SaveFile(to), "save of " + to + " failed");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = svxfuzz::ScratchFolder();
    const std::string input = folder + "/eingabe.mkd", first = folder + "/erste.mkd",
                      second = folder + "/zweite.mkd";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    if (LoadAndSave(input, first)) {
        SVX_FUZZ_CHECK(LoadAndSave(first, second), "a file we saved does not load again");
        const std::string a = ReadBytes(first), b = ReadBytes(second);
        SVX_FUZZ_CHECK(a == b, "first save:\n" + a + "\nsecond save:\n" + b);
    }
    for (const std::string& file : {input, first, second})
        std::remove(file.c_str());
    return 0;
}
