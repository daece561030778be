// The person in front of the program, from a script: every question is recorded and answered
// from a list, or with the answer set for its kind. One stand-in for every test.
#pragma once

#include "drivelink/UiHost.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace svxtest {

class CScriptedPerson : public CUiHost {
public:
    // Message boxes, in order.
    std::vector<std::string> m_asMessages;
    std::vector<EMsgIcon> m_icons;
    std::vector<int> m_buttons;
    std::vector<std::string> m_captions;
    // Answers to boxes with a choice, first come first used; then m_nAnswer. A box with only
    // "OK" is answered OK.
    std::deque<int> m_answers;
    int m_nAnswer = kIdYes;
    // Runs while a box is up, as the window would go on painting meanwhile.
    std::function<void()> m_fnWhileShown;

    // "Änderungen speichern".
    int m_nSaveAnswer = kSaveYes;
    int m_nPrompts = 0;
    std::vector<std::string> m_asPromptCaptions;

    // The resolver warning.
    std::vector<std::string> m_asWarnings;
    bool m_bWarningAnswer = true;

    // "Passwort eingeben": answers in turn, none left = cancelled.
    std::deque<std::string> m_passwords;
    int m_nPasswordAsks = 0;
    // "Passwort ändern": old, new, confirmation; anything else = cancelled.
    std::vector<std::string> m_change;

    // "Antrieb wählen": the place chosen (-1 = cancelled) and the entries offered.
    int m_nChoice = 0;
    std::vector<std::string> m_offered;

    // The Regler page's options: what the dialog offered (lage, rampen, rampen changeable) and
    // the check boxes as the person leaves them; no answer left = cancelled.
    std::vector<std::array<bool, 3>> m_reglerOffered;
    std::deque<std::pair<bool, bool>> m_reglerAnswers;

    // The "SV-Bus" question of the Profibus adapter; a baud-rate code 1..5 is chosen, 0 keeps
    // the one offered.
    bool m_bProfibusAnswer = true;
    int m_nProfibusBaud = 0;

    // The open-file dialog: the files chosen in turn, none left = cancelled; the filters shown.
    std::deque<std::string> m_files;
    std::vector<std::string> m_asFilters;

    // The update-time dialog: the periods it opened with; the answer (0 = cancelled).
    std::vector<uint32_t> m_anUpdateTimes;
    uint32_t m_nUpdateTime = 0;

    // The IO options dialog: what it was opened with, and the values "OK" gives (none:
    // cancelled).
    std::vector<SIoOptions> m_ioOptionsAsked;
    std::optional<SIoOptions> m_ioOptionsAnswer;

    int m_nKeepAlive = 0;
    std::function<void()> m_fnKeepAlive; // what the window does while the port waits
    int m_nWaits = 0;

    int MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                   const std::string& caption) override {
        m_asMessages.push_back(text);
        m_icons.push_back(icon);
        m_buttons.push_back(buttons);
        m_captions.push_back(caption);
        if (m_fnWhileShown) m_fnWhileShown();
        if (buttons == kMsgOk) return kIdOk;
        if (m_answers.empty()) return m_nAnswer;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    int SavePrompt(const std::string& caption) override {
        ++m_nPrompts;
        m_asPromptCaptions.push_back(caption);
        return m_nSaveAnswer;
    }
    bool AskResolverWarning(const std::string& text) override {
        m_asWarnings.push_back(text);
        return m_bWarningAnswer;
    }
    bool AskPassword(const std::string&, std::string& password) override {
        ++m_nPasswordAsks;
        if (m_passwords.empty()) return false;
        password = m_passwords.front();
        m_passwords.pop_front();
        return true;
    }
    bool AskChangePassword(std::string& o, std::string& n, std::string& c) override {
        if (m_change.size() != 3) return false;
        o = m_change[0], n = m_change[1], c = m_change[2];
        return true;
    }
    int ChooseDrive(const std::vector<std::string>& entries) override {
        m_offered = entries;
        return m_nChoice;
    }
    bool AskProfibusBus(int&, int& baud) override {
        if (m_nProfibusBaud != 0) baud = m_nProfibusBaud;
        return m_bProfibusAnswer;
    }
    bool AskOpenFile(const std::string& filter, std::string& path) override {
        m_asFilters.push_back(filter);
        if (m_files.empty()) return false;
        path = m_files.front();
        m_files.pop_front();
        return true;
    }
    bool AskReglerOptions(bool& lage, bool& rampen, bool changeable) override {
        m_reglerOffered.push_back({lage, rampen, changeable});
        if (m_reglerAnswers.empty()) return false;
        std::tie(lage, rampen) = m_reglerAnswers.front();
        m_reglerAnswers.pop_front();
        return true;
    }
    bool AskUpdateTime(uint32_t& period) override {
        m_anUpdateTimes.push_back(period);
        if (m_nUpdateTime == 0) return false;
        period = m_nUpdateTime;
        return true;
    }
    bool AskIoOptions(SIoOptions& options) override {
        m_ioOptionsAsked.push_back(options);
        if (!m_ioOptionsAnswer) return false;
        options = *m_ioOptionsAnswer;
        return true;
    }
    void BeginWait() override { ++m_nWaits; }
    void KeepAlive() override {
        ++m_nKeepAlive;
        if (m_fnKeepAlive) m_fnKeepAlive();
    }
};

} // namespace svxtest
