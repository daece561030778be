/*
 * Gives the host's status poll through the drive link, and its error box from the last error text
 * or a string id.
 */
#include "drivelink/SvxHost.h"

#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/UiHost.h"

// False when no drive link exists.
bool CSvxHost::PollStatus() {
    CSvxConnection* link = Connection();
    return link && link->PollStatus();
}

void CSvxHost::ShowErrorBox(bool failed, unsigned id) {
    CUiHost* ui = Ui();
    if (!failed || !ui) return;
    std::string text = LastErrorText();
    // The string `id` serves only when no error text is there.
    if (text.empty()) text = svx::LoadString(id);
    ui->MessageBox(text, EMsgIcon::Stop);
}
