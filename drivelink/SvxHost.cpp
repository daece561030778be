#include "drivelink/SvxHost.h"

#include "drivelink/StringTable.h"
#include "drivelink/UiHost.h"

void CSvxHost::ShowErrorBox(bool failed, unsigned id) {
    CUiHost* ui = Ui();
    if (!failed || !ui) return;
    std::string text = LastErrorText();
    if (text.empty()) text = svx::LoadString(id);
    ui->MessageBox(text, EMsgIcon::Stop);
}
