// Menu 139 of the main window as data: every entry with its id and caption, grouped into
// the popups the window shows. The enabled and checked states live in CSvxMain.
#pragma once

#include <cstddef>

#include "drivelink/PageMain.h"

namespace svx::menu {

enum : unsigned {
    kLaden = 32771,
    kSpeichern = 32772,
    kSpeichernUnter = 32780,
    kAutosave = 32788,
    kKopieren = 57634,
    kEinfuegen = 57637,
    kLoeschen = 57632,
    kOptionen = 32792,
    kSave = 32787,
    kStop = 32777,
    kStart = 32784,
    kStepEin = 32781,
    kStepAus = 32782,
    kStepWeiter = 32783,
    kIO = 32795,
    kIOErweiterung = 32797,
    kIOBus = 32794,
    kFeldbus = 32796,
    kHilfe = 57670,
    kVergleichen = 32840, // the file set against the drive before it is loaded
    kProtokoll = 32841,   // the wire log window
    kDefaults = CPageMain::kCommandFactoryDefaults, // not in the menu: the factory-defaults dialog
    kNoAction = 32790,                              // not in the menu
    kAbout = 16,                                    // "Info über ..."
};

struct CMenuItem {
    unsigned id;         // 0 = separator
    const char* caption; // UTF-8, with the "&" mnemonic; a popup when id is 0 and caption set
    int depth;           // 0 = top-level popup, 1 = entry, 2 = entry of a sub-popup
    bool checkable;
};

// The whole menu in display order.
extern const CMenuItem kMenu[];
extern const size_t kMenuSize;

} // namespace svx::menu
