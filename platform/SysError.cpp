#include "platform/SysError.h"

#include <cerrno>
#include <cstring>

namespace svx {

namespace {

// strerror_r comes in two shapes; each overload takes the one this C library has.
[[maybe_unused]] const char* Pick(int result, const char* buf) {
    return result == 0 ? buf : "";
}
[[maybe_unused]] const char* Pick(const char* result, const char*) {
    return result;
}

} // namespace

std::string SysErrorText(int number) {
    char buf[256] = {};
    std::string text = Pick(strerror_r(number, buf, sizeof buf), buf);
    if (text.empty()) text = "Unknown error";
    return text + " (" + std::to_string(number) + ")";
}

std::string LastSysErrorText() {
    return SysErrorText(errno);
}

} // namespace svx
