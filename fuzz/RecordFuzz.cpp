// The drive record: any text into the parser. A text it takes formats back to itself (upper
// case, up to the carriage return that may end it) and parses again to the same record; a
// record built from the input formats to a text that parses back to it; taking the data out
// piece by piece never takes more than is there.
#include <cctype>
#include <string>

#include "drivelink/Intelhex.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Fields(const CIntelHex& rec) {
    return std::to_string(rec.GetCount()) + "/" + std::to_string(rec.GetCode()) + "/" +
           std::to_string(rec.GetAddress()) + "/" +
           std::string(reinterpret_cast<const char*>(rec.Data()), size_t(rec.GetCount()));
}

// Takes the data out in the pieces the input asks for; the count falls by what each took.
void TakeApart(CIntelHex& rec, svxfuzz::CInput& in) {
    while (rec.GetCount() > 0 && !in.Empty()) {
        const int before = rec.GetCount();
        uint8_t b = 0;
        uint16_t w = 0;
        uint32_t l = 0;
        char buf[17];
        int taken = 0;
        switch (in.Byte() % 5) {
        case 0:
            taken = rec.TakeByte(b) ? 1 : 0;
            break;
        case 1:
            taken = rec.TakeWord(w) ? 2 : 0;
            break;
        case 2:
            taken = rec.TakeLong(l) ? 4 : 0;
            break;
        case 3:
            taken = rec.TakeString(buf, in.Byte() % 17);
            SVX_FUZZ_CHECK(buf[taken] == '\0', "TakeString ends its text");
            break;
        default: {
            std::string all;
            rec.TakeAll(all);
            taken = int(all.size());
        }
        }
        SVX_FUZZ_CHECK(taken <= before && rec.GetCount() == before - taken,
                       std::to_string(before) + " -> " + std::to_string(rec.GetCount()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CIntelHex rec;
    if (rec.Parse(text)) {
        std::string expected = text.substr(0, text.find('\r'));
        for (char& c : expected)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string formatted = rec.Format();
        SVX_FUZZ_CHECK(formatted == expected, text + " -> " + formatted);
        CIntelHex again;
        SVX_FUZZ_CHECK(again.Parse(formatted) && Fields(again) == Fields(rec), formatted);
    }

    // A record built from the input: code, address, then data.
    svxfuzz::CInput in(data, size);
    CIntelHex built;
    built.SetCode(in.Word());
    built.SetAddress(in.Byte());
    const std::string bytes = in.Bytes(in.Byte());
    for (char c : bytes)
        built.AddByte(uint8_t(c));
    SVX_FUZZ_CHECK(!built.HasError() && built.GetCount() == int(bytes.size()), "built");
    const std::string formatted = built.Format();
    SVX_FUZZ_CHECK(formatted.size() == 11 + 2 * bytes.size(), formatted);
    CIntelHex parsed;
    SVX_FUZZ_CHECK(parsed.Parse(formatted) && Fields(parsed) == Fields(built), formatted);
    TakeApart(parsed, in);
    return 0;
}
