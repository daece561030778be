// What the application does for pages that change the connection (the Setup page's level
// change, the download page's "Remote"): the link, reading every page from the drive, the
// window's access level, and showing a page again afterwards.
#pragma once

class CPageSvx;
class CSvxConnection;

class CSetupHost {
public:
    virtual ~CSetupHost() = default;
    virtual CSvxConnection& Link() = 0;
    virtual bool RefreshFromDrive(bool keepLevel, int level) = 0;
    virtual void SetAccessLevel(int level) = 0;
    // Makes `page` the current page again when it has a tab (a refresh leaves the Setup page
    // current); nothing without a window.
    virtual void ShowPage(CPageSvx& page) { (void)page; }
};
