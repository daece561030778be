// The view registry: the window each page shows in the tab area, and the content of each
// monitor window, one row per page. A page without a row shows an empty window.
#pragma once

#include "app/PageRegistry.h"

class QWidget;

// The window of `page` (the logic at registry position `index`) inside `parent`. It binds itself
// to the page; deleting it leaves the page without a window.
QWidget* CreatePageView(EPage index, CPageSvx& page, QWidget* parent);

// The content of a monitor's window, or null when the monitor shows nothing of its own yet.
QWidget* CreateMonitorView(CSvxHost::EMonitor monitor, CPolledPageSvx& page, QWidget* parent);

// The window of a page's pop-up (the quick-stop window) over `parent`, or null when the popup's
// class has none. It binds itself to the popup; deleting it closes the window.
QWidget* CreatePopupView(CPageSvx& page, QWidget* parent);
