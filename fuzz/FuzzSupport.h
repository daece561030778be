// What the fuzz targets share: their input read as a stream of choices, the person at the
// program answering from that stream, a check that stops the run with what went wrong, and a
// scratch folder for the targets that need files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivelink/UiHost.h"

namespace svxfuzz {

// The fuzz input consumed front to back; an exhausted input gives zeros and empty texts.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_pData(data), m_nLeft(size) {}
    bool Empty() const { return m_nLeft == 0; }
    uint8_t Byte() {
        if (m_nLeft == 0) return 0;
        --m_nLeft;
        return *m_pData++;
    }
    uint16_t Word() { return uint16_t(Byte() << 8 | Byte()); }
    uint32_t Long() { return uint32_t(Word()) << 16 | Word(); }
    // At most n bytes (fewer at the end of the input).
    std::string Bytes(size_t n) {
        n = n < m_nLeft ? n : m_nLeft;
        std::string out(reinterpret_cast<const char*>(m_pData), n);
        m_pData += n;
        m_nLeft -= n;
        return out;
    }
    std::string Rest() { return Bytes(m_nLeft); }

private:
    const uint8_t* m_pData;
    size_t m_nLeft;
};

// Reports a broken property and aborts, so that the fuzzer keeps the input as a finding and a
// replay fails.
[[noreturn]] void Fail(const char* property, const std::string& detail);

#define SVX_FUZZ_CHECK(condition, detail)                                                          \
    do {                                                                                           \
        if (!(condition)) ::svxfuzz::Fail(#condition, detail);                                     \
    } while (0)

// The person: every question answered with `answer` (kIdYes, kIdNo, ...), or from the input
// when one is given.
class CPerson : public CUiHost {
public:
    explicit CPerson(int answer, CInput* input = nullptr) : m_nAnswer(answer), m_pInput(input) {}
    int MessageBox(const std::string&, EMsgIcon, int buttons, const std::string&) override {
        if (buttons == kMsgOk) return kIdOk;
        if (!m_pInput) return m_nAnswer;
        static const int kAnswers[] = {kIdYes, kIdNo, kIdCancel, kIdOk};
        return kAnswers[m_pInput->Byte() % 4];
    }
    bool AskPassword(const std::string&, std::string& password) override {
        password = m_pInput ? m_pInput->Bytes(8) : std::string();
        return m_pInput && !password.empty();
    }
    int ChooseDrive(const std::vector<std::string>& entries) override {
        if (!m_pInput || entries.empty()) return -1;
        return int(m_pInput->Byte() % (entries.size() + 1)) - 1;
    }
    int SavePrompt(const std::string&) override {
        return m_pInput ? 1 + m_pInput->Byte() % 3 : kSaveNo;
    }

private:
    int m_nAnswer;
    CInput* m_pInput;
};

// A folder of this process for the files a target writes: in memory where the system has one
// (/dev/shm: a save's flush costs nothing there), else in the working folder. Removed when the
// process ends normally.
const std::string& ScratchFolder();

} // namespace svxfuzz
