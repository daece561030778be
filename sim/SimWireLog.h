// The wire log: every request and reply line with a timestamp, control characters shown as
// escapes so the log stays one line per record.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class CSimWireLog {
public:
    ~CSimWireLog() { Close(); }
    bool Open(const std::string& path, std::string* error);
    void Close();
    void Line(std::string_view direction, std::string_view bytes);

private:
    std::mutex m_mtx;
    std::FILE* m_pFile = nullptr;
};
