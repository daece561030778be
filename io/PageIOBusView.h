// The window of the IO-bus logic page: the local IO on X4 while it is in use, and the
// "Anzeigen" button of the IO-bus monitor.
#pragma once

#include "drivelink/PageSvxView.h"

class CPageIOBus;
class PageIO3LocalView;

class PageIOBusView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageIOBusView(CPageIOBus& page, QWidget* parent = nullptr);

    void ShowFields() override;
    bool TakeFields() override;
    PageIO3LocalView* LocalIo() const { return m_pLocal; }

private:
    CPageIOBus& m_bus;
    PageIO3LocalView* m_pLocal = nullptr;
};
