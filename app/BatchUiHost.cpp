#include "app/BatchUiHost.h"

#include "platform/Encoding.h"

int CBatchUiHost::MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                             const std::string& caption) {
    (void)icon;
    // Texts of files and drives go to the terminal here: none of their control characters
    // reaches it (our own messages keep their line breaks).
    int answer = buttons == kMsgYesNo ? kIdNo : buttons == kMsgOk ? kIdOk : kIdCancel;
    const char* shown = answer == kIdNo ? "Nein" : answer == kIdOk ? "OK" : "Abbrechen";
    if (!caption.empty()) std::fprintf(m_pOut, "%s: ", svx::PrintableText(caption).c_str());
    if (buttons == kMsgOk)
        std::fprintf(m_pOut, "%s\n", svx::PrintableText(text, true).c_str());
    else
        std::fprintf(m_pOut, "%s -> %s\n", svx::PrintableText(text, true).c_str(), shown);
    return answer;
}

bool CBatchUiHost::AskProfibusBus(int& ownAddress, int& baudCode) {
    // The adapter keeps its stored bus settings; nobody is there to change them.
    std::fprintf(m_pOut, "SV-Bus: Busadresse %d, Baudrate %d\n", ownAddress, baudCode);
    return true;
}

int CBatchUiHost::SavePrompt(const std::string& caption) {
    std::fprintf(m_pOut, "%s -> Abbrechen\n",
                 caption.empty() ? "Änderungen speichern" : svx::PrintableText(caption).c_str());
    return kSaveCancel;
}

int CBatchUiHost::ChooseDrive(const std::vector<std::string>& entries) {
    std::fputs("Antrieb wählen:", m_pOut);
    // The drives name themselves: their control characters are shown, not obeyed.
    for (const std::string& e : entries)
        std::fprintf(m_pOut, " [%s]", svx::PrintableText(e).c_str()); // the drives' identity texts
    // Nobody can say which drive is meant: the batch job refuses the bus rather than read
    // from or write into a drive nobody picked.
    std::fputs(" -> Abbrechen (mehrere Antriebe am Bus: kein Antrieb gewählt)\n", m_pOut);
    m_bDriveChoiceRefused = true;
    return -1;
}
