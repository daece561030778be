// What a page is given to work with: the main window, the drive link, the unit conversion and
// the other pages it needs, by role. The application builds one from its page registry and
// attaches every page to it; tests build one around their stand-ins.
#pragma once

#include "drivelink/SvxConnection.h"
#include "drivelink/SvxPages.h"

class CPageSvx;
class CSetupHost;
class CSvxHost;
class CUmrechnung;

class CDriveContext {
public:
    CDriveContext(CSvxHost& host, CSvxConnection& link) : m_host(host), m_link(link) {}
    CDriveContext(const CDriveContext&) = delete;
    CDriveContext& operator=(const CDriveContext&) = delete;

    CSvxHost& Host() const { return m_host; }
    CSvxConnection& Link() const { return m_link; }

    // The page serving a role (the connection's table of roles); null when none does.
    CPageSvx* Page(ESvxPage role) const { return m_link.GetPage(role); }
    template <class T> T* PageAs(ESvxPage role) const { return dynamic_cast<T*>(Page(role)); }
    void SetPage(ESvxPage role, CPageSvx* page) { m_link.SetPage(role, page); }

    // What changes the connection as a whole (log out, open, refresh, level); null in tests
    // that have no application.
    CSetupHost* SetupHost() const { return m_pSetupHost; }
    void SetSetupHost(CSetupHost* host) { m_pSetupHost = host; }

    // The one unit conversion every page shows drive values with (the System page's).
    CUmrechnung* Umrechnung() const { return m_pUmrechnung; }
    void SetUmrechnung(CUmrechnung* conversion) { m_pUmrechnung = conversion; }

private:
    CSvxHost& m_host;
    CSvxConnection& m_link;
    CUmrechnung* m_pUmrechnung = nullptr;
    CSetupHost* m_pSetupHost = nullptr;
};
