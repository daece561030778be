// How a page window refuses an input, the way the dialog framework does: the standard message
// as a warning, then the focus back in the field with its text selected, ready to be typed over.
#pragma once

#include <string>

class CSvxHost;
class QLineEdit;
class QWidget;

namespace svx {

// `field` may be null (a refusal without a field to return to). Without a person host the
// message goes to a plain box over `parent`.
void RefuseInput(CSvxHost* host, QWidget* parent, QLineEdit* field, const std::string& text);

// True while a refusal message is up. An edit that loses the focus to that message must not
// check its input again, or the person gets the same message twice.
bool RefusalShown();

} // namespace svx
