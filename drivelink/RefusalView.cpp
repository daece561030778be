/*
 * Shows a refusal as a modal warning, through the host's UI when there is one, then puts the focus
 * back in the field with its text selected.
 */
#include "drivelink/RefusalView.h"

#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {
// Messages are modal and run on the GUI thread only.
int g_nRefusalsShown = 0;
} // namespace

namespace svx {

void RefuseInput(CSvxHost* host, QWidget* parent, QLineEdit* field, const std::string& text) {
    CUiHost* ui = host ? host->Ui() : nullptr;
    // Raised before and lowered after the modal message, so RefusalShown is true only while that
    // message is up.
    ++g_nRefusalsShown;
    if (ui)
        ui->MessageBox(text, EMsgIcon::Warning, kMsgOk);
    else
        QMessageBox::warning(parent, QString(), QString::fromStdString(text));
    --g_nRefusalsShown;
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

bool RefusalShown() {
    return g_nRefusalsShown > 0;
}

} // namespace svx
