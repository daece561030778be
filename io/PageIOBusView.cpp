/*
 * Window of the IO-bus page. It embeds the local IO view when that source is the one the page
 * shows, and it adds an "Anzeigen" button that opens the IO-bus monitor through the host. The
 * choice is made once, in the constructor; ShowFields and TakeFields pass through to the embedded
 * view, if there is one.
 */
#include "io/PageIOBusView.h"

#include "drivelink/SvxHost.h"
#include "io/PageIO3Local.h"
#include "io/PageIO3LocalView.h"
#include "io/PageIOBus.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PageIOBusView::PageIOBusView(CPageIOBus& page, QWidget* parent)
    : CPageSvxView(page, parent), m_bus(page) {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    // When no source is in use, Shown() is null and differs from the local slot, so only a stretch
    // is placed.
    if (m_bus.Shown() == m_bus.Source(CPageIOBus::kLocalIo) && m_bus.LocalIo()) {
        m_pLocal = new PageIO3LocalView(*m_bus.LocalIo(), this);
        top->addWidget(m_pLocal, 1);
    } else {
        top->addStretch();
    }
    auto* show = new QPushButton(QStringLiteral("Anzeigen"), this);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(9, 0, 9, 9);
    row->addStretch();
    row->addWidget(show);
    top->addLayout(row);
    connect(show, &QPushButton::clicked, this, [this] {
        // Does nothing while the page has no main window.
        if (CSvxHost* host = m_bus.GetMainDlg()) host->ShowMonitor(CSvxHost::kMonitorIoBus);
    });
    Bind();
}

void PageIOBusView::ShowFields() {
    if (m_pLocal) m_pLocal->ShowFields();
}

bool PageIOBusView::TakeFields() {
    // Without an embedded view there is nothing to take, and the page accepts.
    return !m_pLocal || m_pLocal->TakeFields();
}
