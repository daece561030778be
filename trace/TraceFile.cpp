#include "trace/TraceFile.h"

#include "pages/Umrechnung.h"
#include "platform/AtomicFile.h"
#include "platform/Encoding.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace svx {

namespace {

// A trace file is about 6 KB; anything far larger is some other file picked by mistake.
constexpr size_t kMaxTraceFileBytes = 1u << 20;

// One line of the file, without its line end (CR LF or LF).
bool NextLine(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// Up to `max` integers as "%d\t%d..." reads them: each after optional white space; the first
// that is not a number ends the line. Returns how many were read.
int ScanIntegers(std::string_view line, int32_t* out, int max) {
    size_t pos = 0;
    int n = 0;
    while (n < max) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\v' ||
                                     line[pos] == '\f' || line[pos] == '\r'))
            ++pos;
        bool negative = false;
        if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) {
            negative = line[pos] == '-';
            ++pos;
        }
        if (pos >= line.size() || line[pos] < '0' || line[pos] > '9') break;
        // "%d" into an int keeps the low 32 bits of a longer number.
        uint32_t v = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
            v = v * 10 + uint32_t(line[pos++] - '0');
        out[n++] = int32_t(negative ? 0u - v : v);
    }
    return n;
}

void Append(std::string& out, std::initializer_list<int32_t> values) {
    bool first = true;
    for (int32_t v : values) {
        if (!first) out += '\t';
        out += std::to_string(v);
        first = false;
    }
    out += "\r\n";
}

std::string Decimal(std::string text) {
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

} // namespace

std::string FormatTraceFile(const TraceBuffer& trace) {
    const STraceHeader& h = trace.m_header;
    std::string out;
    out.reserve(8192);
    if (h.nFlags & kTraceKlValid) {
        out += "\\\\Kp\tTn\tTv\tTa\tnTa\tKl\r\n";
        Append(out, {h.nKp, h.nTn, h.nTv, h.nTa, h.nNTa, h.nKl});
    } else {
        out += "\\\\Kp\tTn\tTv\tTa\tnTa\r\n";
        Append(out, {h.nKp, h.nTn, h.nTv, h.nTa, h.nNTa});
    }
    out += "\\\\position current regdiff\r\n";
    for (int i = 0; i < kTraceSamples; ++i)
        Append(out, {trace.Sample(kTracePosition, i), trace.Sample(kTraceCurrent, i),
                     trace.Sample(kTraceRegdiff, i)});
    return out;
}

bool SaveTraceFile(const std::string& path, const TraceBuffer& trace) {
    return WriteFileAtomically(path, FormatTraceFile(trace));
}

ETraceLoad ParseTraceFile(std::string_view bytes, TraceBuffer& trace) {
    TraceBuffer t;
    std::string_view rest = bytes, line;
    if (!NextLine(rest, line)) return ETraceLoad::Short; // line 1: not looked at
    if (!NextLine(rest, line)) return ETraceLoad::Short;
    int32_t v[6] = {0, 0, 0, 0, 1, 0};
    const int n = ScanIntegers(line, v, 6);
    STraceHeader& h = t.m_header;
    h.nKp = v[0], h.nTn = v[1], h.nTv = v[2], h.nTa = v[3], h.nNTa = v[4], h.nKl = v[5];
    // The variants differ only in the count: six values carry Kl.
    h.nFlags = n == 6 ? kTraceKlValid | kTraceHasCh4 : kTraceHasCh4;
    // The speed divides by Ta·nTa: as after a read, at least one period per sample.
    if (h.nNTa < 1) h.nNTa = 1;
    if (!NextLine(rest, line)) return ETraceLoad::Short; // line 3: not looked at
    for (int i = 0; i < kTraceSamples; ++i) {
        if (!NextLine(rest, line)) return ETraceLoad::Short;
        int32_t s[3] = {0, 0, 0};
        ScanIntegers(line, s, 3);
        t.Channel(kTracePosition).anSample[size_t(i)] = s[0];
        t.Channel(kTraceCurrent).anSample[size_t(i)] = s[1];
        t.Channel(kTraceRegdiff).anSample[size_t(i)] = s[2];
    }
    // A sample line never has a fourth value.
    h.nFlags &= ~kTraceHasCh4;
    t.DeriveSpeed();
    t.ComputeRanges();
    t.m_bValid = true;
    trace = t;
    return ETraceLoad::Ok;
}

ETraceLoad LoadTraceFile(const std::string& path, TraceBuffer& trace) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ETraceLoad::CannotOpen;
    std::string bytes;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() + size_t(n) > kMaxTraceFileBytes) {
            ::close(fd);
            return ETraceLoad::CannotOpen;
        }
        if (n == 0) break;
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return ParseTraceFile(bytes, trace);
}

std::string FormatTraceCsv(const TraceBuffer& trace, const CUmrechnung& u) {
    const bool ch4 = (trace.m_header.nFlags & kTraceHasCh4) != 0;
    const std::string speedUnit = !u.SpeedUnit().empty() && u.SpeedUnit().front() == '/'
                                      ? "1" + u.SpeedUnit()
                                      : u.SpeedUnit();
    std::string out = "Zeit [µs];Position [" + u.PositionUnit() + "];" + u.SpeedName() + " [" +
                      speedUnit + "];" + u.TorqueName() + " [" + u.TorqueUnit() +
                      "];Regeldifferenz [" + u.PositionUnit() + "]";
    if (ch4) out += ";Kanal 4";
    out += "\r\n";
    for (int i = 0; i < kTraceSamples; ++i) {
        out += std::to_string(trace.TimeOf(i)) + ";";
        out += Decimal(trace.Text(u, kTracePosition, trace.Sample(kTracePosition, i))) + ";";
        if (i > 0) out += Decimal(trace.Text(u, kTraceSpeed, trace.Sample(kTraceSpeed, i)));
        out += ";" + Decimal(trace.Text(u, kTraceCurrent, trace.Sample(kTraceCurrent, i)));
        out += ";" + Decimal(trace.Text(u, kTraceRegdiff, trace.Sample(kTraceRegdiff, i)));
        if (ch4) out += ";" + std::to_string(trace.Sample(kTraceCh4, i));
        out += "\r\n";
    }
    return Utf8ToCp1252(out);
}

} // namespace svx
