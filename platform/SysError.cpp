#include "platform/SysError.h"

#include <cerrno>
#include <cstring>

namespace svx {

namespace {

// The errors a serial device, the adapter library and a file can give, in German: the
// messages around them are German, and the person reading them may not read English.
struct SErrorText {
    int number;
    const char* text;
};

constexpr SErrorText kGerman[] = {
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {EINTR, "Systemaufruf unterbrochen"},
    {EIO, "Ein-/Ausgabefehler"},
    {ENXIO, "Gerät oder Adresse nicht vorhanden"},
    {EBADF, "Ungültiger Dateideskriptor"},
    {EAGAIN, "Vorübergehend nicht verfügbar"},
    {ENOMEM, "Nicht genug Speicher"},
    {EACCES, "Zugriff verweigert"},
    {EBUSY, "Gerät oder Ressource belegt"},
    {EEXIST, "Datei existiert bereits"},
    {ENODEV, "Kein solches Gerät"},
    {ENOTDIR, "Kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Ungültiges Argument"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENOTTY, "Keine serielle Schnittstelle (kein Terminal)"},
    {EFBIG, "Datei zu groß"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
    {EROFS, "Nur lesbares Dateisystem"},
    {EPIPE, "Gegenstelle hat die Verbindung geschlossen"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {ELOOP, "Zu viele verkettete symbolische Links"},
    {ETIMEDOUT, "Zeitüberschreitung"},
    {ECONNREFUSED, "Verbindung abgelehnt"},
    {EDQUOT, "Speicherkontingent (Quota) überschritten"},
    {kErrNotRegularFile, "Keine reguläre Datei (FIFO, Gerätedatei oder Socket)"},
};

// strerror_r comes in two shapes; each overload takes the one this C library has.
[[maybe_unused]] const char* Pick(int result, const char* buf) {
    return result == 0 ? buf : "";
}
[[maybe_unused]] const char* Pick(const char* result, const char*) {
    return result;
}

} // namespace

std::string SysErrorText(int number) {
    std::string text;
    for (const SErrorText& e : kGerman)
        if (e.number == number) text = e.text;
    if (text.empty()) {
        // Anything rarer: the system's own text.
        char buf[256] = {};
        text = Pick(strerror_r(number, buf, sizeof buf), buf);
    }
    if (text.empty()) text = "Unbekannter Fehler";
    if (number < 0) return text; // ours: the number would mean nothing to anybody
    return text + " (" + std::to_string(number) + ")";
}

std::string LastSysErrorText() {
    return SysErrorText(errno);
}

} // namespace svx
