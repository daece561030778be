/*
 * Keeps the program's texts in one constant table sorted by id, finds a text by binary search, and
 * puts one integer into a text's %d. An unknown id gives an empty text, so FormatString then
 * returns an empty string. A compile-time check rejects the build if the ids stop rising.
 */
#include "drivelink/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace svx {
namespace {

// One row of the table: the number a caller asks for and its text. The text is a string literal
// that lives for the whole program, so the pointer LoadString returns never dangles.
struct Entry {
    unsigned id;
    const char* text;
};

// Sorted by id. Add new texts in order.
constexpr Entry kStrings[] = {
    {101, "Info über ..."},
    {102, "Dieses Programm kann nicht unter Windows 3.11 oder darunter ausgeführt werden."},
    {104, "2"},
    {118, "600"},
    {124, "Geschwindigkeit"},
    {125, "Kraft"},
    {126, "Drehzahl"},
    {127, "Moment"},
    {129, "Referenz "},
    {181, "Fahrdatensatz %d"},
    {182, "Softwareupdate %d%"},
    {188, "Pendravisor.html"},
    {196, "Setup"},
    {197, "Status"},
    {198, "Service"},
    {199, "System"},
    {200, "Regler"},
    {201, "Fahrdatensätze"},
    {202, "I/O"},
    {203, "Referenz"},
    {204, "Aufzeichnung"},
    {207, "Zeit/ms"},
    {208, "Position"},
    {210, "Fehler aufgetreten."},
    {211, "Die Betriebsart konnte nicht gewechselt werden."},
    {212, "Das Passwort wurde erfolgreich geändert."},
    {215, "Fehler beim Laden der Konfiguration aufgetreten!"},
    {216, "Fehler beim Speichern der Konfiguration aufgetreten!"},
    {217, "Konfiguration speichern"},
    {222, "sV-Bus"},
    {223, "Profibus-DP"},
    {224, "Schnittstelle nicht verfügbar."},
    {227, "Falsche Passwortbestätigung"},
    {228, "Fehler %d aufgetreten."},
    {229, "Übertragungsfehler aufgetreten."},
    {230, "Keine Kommunikation mit dem Antrieb möglich!"},
    {232, "I/O"},
    {233, "Es muss ein eindeutiger Name eingegeben werden"},
    {234, "IO-Bus Modul "},
    {235, "IO-Bus Modul "},
    {237, "Fehler beim konfigurieren des IO-Bus Modul "},
    {238, "DSP"},
    {239, "X2"},
    {240, "X3"},
    {241, "Unbekanntes Dateiformat.\nKonfigurator: %1\nVersion: %2\nEs kann nicht sichergestellt "
          "werden, dass diese Konfiguration korrekt geladen wird.\nTrotzdem laden ?"},
    {243, "X4"},
    // Texts of the dialog framework itself, which have no number of the program's own.
    {kIdRangeInteger, "Geben Sie bitte eine ganze Zahl zwischen %1 und %2 ein."},
    {kIdRangeNumber, "Geben Sie bitte eine Zahl zwischen %1 und %2 ein."},
    {kIdNotInteger, "Geben Sie bitte eine ganze Zahl ein."},
    {kIdNotNumber, "Geben Sie bitte eine Zahl ein."},
    // The comparison of a file with the drive (config/ConfigCompare.h, app/CompareDlg.h).
    {kIdCompareCaption, "Vergleich: Datei und Antrieb"},
    {kIdCompareSection, "Abschnitt"},
    {kIdCompareKey, "Schlüssel"},
    {kIdCompareFile, "Datei"},
    {kIdCompareDrive, "Antrieb"},
    {kIdCompareOnlyDifferences, "nur Unterschiede"},
    {kIdCompareLoad, "Datei &laden..."},
    {kIdClose, "Schließen"},
    {kIdCompareEqual, "Datei und Antrieb stimmen überein."},
    {kIdCompareDifferences, "%d Schlüssel unterscheiden sich."},
    {kIdCompareOneDifference, "1 Schlüssel unterscheidet sich."},
    {kIdCompareMissing, "(fehlt)"},
    {kIdCompareUnreadable, "kann nicht gelesen werden:"},
    {kIdCompareDriveUnread, "Lesen aus dem Antrieb fehlgeschlagen."},
    {kIdCompareLevel, "Verglichen wird, was das Laden mit Level %d in den Antrieb schreibt."},
    // The wire log (drivelink/WireLog.h, app/WireLogDlg.h).
    {kIdWireCaption, "Protokoll"},
    {kIdWireTime, "Zeit"},
    {kIdWireDirection, "Richtung"},
    {kIdWireCode, "Befehl"},
    {kIdWireRecord, "Satz"},
    {kIdWirePause, "Anhalten"},
    {kIdWireResume, "Fortsetzen"},
    {kIdWireClear, "Löschen"},
    {kIdWireCopy, "Kopieren"},
    {kIdWireSave, "Speichern..."},
    {kIdWireNoReply, "keine Antwort"},
    {kIdWireFilter, "Textdateien (*.txt);;Alle Dateien (*)"},
    {kIdWireNotSaved, "Das Protokoll kann nicht gespeichert werden:"},
    {kIdWireEntries, "%d Einträge"},
    {kIdWireSaveCaption, "Protokoll speichern"},
    {kIdBatchStopped, "Auftrag abgebrochen durch Signal %d"},
    // Why a program file for a bus module cannot be loaded (download/DownloadTexts.h).
    {62050, "Die Datei %1 kann nicht geöffnet werden: %2"},
    {62051, "Die Datei %1 ist kein gültiges Downloadprogramm.\n%2"},
    {62052, "Zeile %d: "},
    {62053, "Die Zeile beginnt nicht mit \":\"."},
    {62054, "Die Zeile enthält ein Zeichen, das keine Hexadezimalziffer ist, oder ist zu kurz."},
    {62055, "Die Prüfsumme der Zeile stimmt nicht."},
    {62056, "Nach der Prüfsumme folgen weitere Zeichen (auch Leerzeichen sind nicht erlaubt)."},
    {62057, "Die Daten reichen über die Adresse FFFF hinaus: das Programm passt nicht in den "
            "Speicher des Moduls (64 KByte)."},
    {62058, "Die Datei %1 enthält keine Programmdaten."},
    {62059, "Die Zeile verlegt die folgenden Daten mit einer erweiterten Adresse (Satztyp 2 "
            "oder 4); das Modul nimmt nur Programme mit 16-Bit-Adressen (bis FFFF)."},
};

// Demands strictly rising ids, which also rejects a repeated id; with two rows of the same id the
// search would only ever find the first. Used only by the static_assert below, so it runs at
// compile time.
constexpr bool Sorted() {
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
// The lookup is a binary search: a text added out of order would never be found.
static_assert(Sorted(), "the string table must stay sorted by id, each id once");

} // namespace

// lower_bound yields the first row whose id is not less than the one asked for. The id check then
// tells a hit from the next larger id or the end of the table. Example: 103 lands on the row for
// 104, which differs, so the result is "".
const char* LoadString(unsigned id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, unsigned v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

// Copies the text character by character and replaces only the first %d with n in decimal; a later
// %d is copied as it stands. Example: id 181 with n = 7 gives "Fahrdatensatz 7".
std::string FormatString(unsigned id, long long n) {
    std::string fmt = LoadString(id);
    std::string out;
    // Only %d is used by the table; a second % stands for itself ("Softwareupdate %d%").
    bool done = false;
    for (size_t i = 0; i < fmt.size(); ++i) {
        // The i + 1 bound keeps a % at the very end of the text from reading past it; such a %
        // falls through to the plain copy below.
        if (fmt[i] == '%' && !done && i + 1 < fmt.size() && fmt[i + 1] == 'd') {
            out += std::to_string(n);
            // Skips the 'd' so that it is not copied after the number.
            ++i;
            done = true;
        } else if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

} // namespace svx
