// The warning before a changed resolver offset is written to the drive ("Warnung", dialog
// template 175): three lines, "Ja" and "Nein", Escape counts as "Nein". It exists only while
// it is shown; the caller reads the answer.
#pragma once

#include <array>
#include <string>

class CUiHost;

class CWarning {
public:
    static constexpr unsigned kTemplateId = 175;
    static constexpr const char* kCaption = "Warnung";
    static constexpr const char* kJa = "Ja";
    static constexpr const char* kNein = "Nein";
    static const std::array<const char*, 3> kLines;

    // The three lines as one text, one line each.
    static std::string Text();
    // Asks the person; true = "Ja" (change the offset).
    static bool Ask(CUiHost& ui);
};
