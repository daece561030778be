// The trace file *.mtr: three header lines and 256 sample lines of position, current and
// control difference, numbers as "%d", fields separated by TAB, lines ended by CR LF. The
// header carries Kl when the recording has it; a load tells the variants apart only by the
// number of values in its second line. And the CSV export of a recording in the user's units.
#pragma once

#include "trace/TraceBuffer.h"

#include <string>
#include <string_view>

class CUmrechnung;

namespace svx {

constexpr const char* kTraceFileExtension = "mtr";
constexpr const char* kTraceFileFilter = "Tracedatei (*.mtr)|*.mtr|";

// The file's bytes for the recording.
std::string FormatTraceFile(const TraceBuffer& trace);
// Writes them (a failed save leaves the previous file as it was); false with errno.
bool SaveTraceFile(const std::string& path, const TraceBuffer& trace);

enum class ETraceLoad {
    Ok,
    CannotOpen, // nothing read
    Short,      // fewer than 256 sample lines: the recording is refused
};
// Parses the bytes into `trace` (a fresh recording: nothing of the one it replaces survives).
// On anything but Ok `trace` is left as it was.
ETraceLoad ParseTraceFile(std::string_view bytes, TraceBuffer& trace);
ETraceLoad LoadTraceFile(const std::string& path, TraceBuffer& trace);

// CSV of the shown recording: one header line, then per sample the time in µs and each channel
// in the user's units (the fourth channel only when the recording has one); ';' separated,
// decimal comma, CR LF, Windows-1252.
std::string FormatTraceCsv(const TraceBuffer& trace, const CUmrechnung& u);

} // namespace svx
