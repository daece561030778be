/*
 * The main window's menu as one flat table in display order, with its size computed beside it.
 * Nesting is carried only by each row's depth, so a row belongs to the nearest row above it with a
 * smaller depth.
 */
#include "app/MenuTable.h"

#include <iterator>

namespace svx::menu {

// Id 0 with a caption opens a popup, and id 0 with a null caption is a separator. "Einzelschritt"
// is such a row at depth 1, so the three depth-2 rows below it form its sub-popup.
const CMenuItem kMenu[] = {
    {0, "&Datei", 0, false},
    {kLaden, "&Laden...", 1, false},
    {kSpeichern, "&Speichern", 1, false},
    {kSpeichernUnter, "Speichern &unter...", 1, false},
    {kVergleichen, "&Vergleichen...", 1, false},
    {0, nullptr, 1, false},
    {kAutosave, "Autosave", 1, true},
    {0, "&Bearbeiten", 0, false},
    {kKopieren, "&Kopieren", 1, false},
    {kEinfuegen, "Ein&fügen", 1, false},
    {kLoeschen, "Löschen", 1, false},
    {0, nullptr, 1, false},
    {kOptionen, "&Optionen", 1, false},
    {kSave, "&Save", 1, false},
    {0, "&Antrieb", 0, false},
    {kStop, "Sto&p", 1, false},
    {kStart, "Star&t #0", 1, false},
    {0, "Einzelschritt", 1, false},
    {kStepEin, "&Ein", 2, true},
    {kStepAus, "&Aus", 2, true},
    {kStepWeiter, "&Weiter", 2, false},
    {0, "&Verbindung", 0, false},
    {kIO, "I/O", 1, true},
    {kIOErweiterung, "I/O-Erweiterung", 1, true},
    {kIOBus, "I/O-Bus", 1, true},
    {kFeldbus, "Feldbus", 1, true},
    {0, nullptr, 1, false},
    {kProtokoll, "Protokoll...", 1, false},
    {0, "&?", 0, false},
    {kHilfe, "Hilfe", 1, false},
    {kAbout, "Info über ...", 1, false},
};

// Computed from the array itself, so adding or removing a row needs no other change here.
const size_t kMenuSize = std::size(kMenu);

} // namespace svx::menu
