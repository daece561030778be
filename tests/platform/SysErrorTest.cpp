#include "platform/SysError.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The errors a port or a file gives read German; anything else keeps the system's text.
TEST(SysError, GermanForDevicesAndFilesSystemTextOtherwise) {
    EXPECT_EQ(svx::SysErrorText(ENOENT), "Datei oder Verzeichnis nicht gefunden (2)");
    EXPECT_EQ(svx::SysErrorText(EACCES), "Zugriff verweigert (13)");
    EXPECT_EQ(svx::SysErrorText(EISDIR), "Ist ein Verzeichnis (21)");
    EXPECT_EQ(svx::SysErrorText(EDOM), std::string(std::strerror(EDOM)) + " (33)");
}

} // namespace
