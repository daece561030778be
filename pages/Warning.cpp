/*
 * Joins the resolver-offset warning's three fixed lines into one text and asks the UI host for the
 * answer.
 */
#include "pages/Warning.h"

#include "drivelink/UiHost.h"

const std::array<const char*, 3> CWarning::kLines = {
    "Die Änderung des Resolveroffsets kann dazu führen, ",
    "dass der Antrieb nicht mehr funktioniert.",
    "Resolveroffset ändern ?",
};

std::string CWarning::Text() {
    std::string text;
    for (const char* line : kLines) {
        // A line feed only between lines, never after the last.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

bool CWarning::Ask(CUiHost& ui) {
    return ui.AskResolverWarning(Text());
}
