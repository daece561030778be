/*
 * Base page window: it keeps a map from control id to widget, with the labels and units that
 * follow each one as companions. ApplyEnabling runs each registered id through the page's table,
 * and Refuse routes an input refusal through svx::RefuseInput. Derived windows register their
 * controls and then call Bind, which attaches the view and shows the data.
 */
#include "drivelink/PageSvxView.h"

#include "drivelink/RefusalView.h"

#include <QLineEdit>

CPageSvxView::CPageSvxView(CPageSvx& page, QWidget* parent) : QWidget(parent), m_page(page) {}

CPageSvxView::~CPageSvxView() {
    // The page is unbound only if this view is still its window.
    if (m_page.GetView() == this) m_page.SetView(nullptr);
}

void CPageSvxView::Bind() {
    // Attaching comes first, so whatever ShowFields triggers in the page already sees a window.
    m_page.SetView(this);
    ShowFields();
}

void CPageSvxView::RegisterControl(int id, QWidget* control,
                                   std::initializer_list<QWidget*> companions) {
    // Registering an id again replaces its control, but its companions accumulate, because
    // m_companions is a multimap.
    m_controls[id] = control;
    for (QWidget* w : companions)
        m_companions.emplace(id, w);
}

void CPageSvxView::ApplyEnabling(std::span<const SControlEnable> table, uint32_t selector,
                                 int level) {
    ApplyEnablingIn(table, selector, LevelBit(level));
}

void CPageSvxView::ApplyEnablingIn(std::span<const SControlEnable> table, uint32_t selector,
                                   uint32_t levels) {
    // Only registered ids are set; table rows without a registered control are ignored. Companions
    // always copy their control's visibility and enabled state.
    for (const auto& [id, widget] : m_controls) {
        const bool shown = ControlShown(table, id, selector);
        const bool enabled = ControlEnabledIn(table, id, levels);
        widget->setVisible(shown);
        widget->setEnabled(enabled);
        auto range = m_companions.equal_range(id);
        for (auto it = range.first; it != range.second; ++it) {
            it->second->setVisible(shown);
            it->second->setEnabled(enabled);
        }
    }
}

void CPageSvxView::RefuseControl(int id, const std::string& text) {
    svx::RefuseInput(m_page.GetMainDlg(), this, Control<QLineEdit>(id), text);
}
