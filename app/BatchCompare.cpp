// The batch comparison (--compare): the file set against the drive as a load at the level of
// the command line would take it; the keys that differ go to standard output, one a line.
#include "app/SvxApp.h"

#include "config/ConfigCompare.h"
#include "drivelink/StringTable.h"
#include "platform/SysError.h"

int CSvxApp::CompareJob(const std::string& quotedFile, std::string& why) {
    CConfigCompare compare(m_config);
    switch (compare.Run(m_strConfigFile, m_nBatchLevel)) {
    case ECompare::FileUnreadable:
        why = quotedFile + " " + svx::LoadString(svx::kIdCompareUnreadable) + " " +
              svx::SysErrorText(compare.Errno()) + ".";
        return kExitOpen;
    case ECompare::DriveUnread:
        why = svx::LoadString(svx::kIdCompareDriveUnread);
        return kExitLink;
    case ECompare::Equal:
    case ECompare::Different:
        break;
    }
    for (const SConfigDiff& row : compare.Rows())
        if (row.bDiffers) std::fprintf(m_pBatchOut, "%s\n", CConfigCompare::DiffLine(row).c_str());
    std::fflush(m_pBatchOut);
    return compare.Differences() != 0 ? kExitDifferent : kExitOk;
}
