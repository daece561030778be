/*
 * Appends one line per call to a file opened for appending: a UTC timestamp to the millisecond,
 * the direction, and the bytes made printable. A mutex serializes Open, Close and Line, and Line
 * writes nothing until Open succeeds.
 */
#include "sim/SimWireLog.h"

#include "platform/Encoding.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

bool CSimWireLog::Open(const std::string& path, std::string* error) {
    std::lock_guard lock(m_mtx);
    // Reopening closes the previous file first, so a failed reopen leaves no file open and Line
    // silent.
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = std::fopen(path.c_str(), "a");
    if (!m_pFile && error) *error = path + ": " + std::strerror(errno);
    return m_pFile != nullptr;
}

void CSimWireLog::Close() {
    std::lock_guard lock(m_mtx);
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
}

void CSimWireLog::Line(std::string_view direction, std::string_view bytes) {
    std::lock_guard lock(m_mtx);
    if (!m_pFile) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Only the milliseconds within the current second, 0 to 999, printed after the seconds.
    int ms =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    const std::string text = svx::PrintableBytes(bytes);
    std::fprintf(m_pFile, "%s.%03dZ %.*s %s\n", stamp, ms, int(direction.size()), direction.data(),
                 text.c_str());
    // Flushed after each line so every record is in the file without waiting for Close.
    std::fflush(m_pFile);
}
