// Base of every page window: the page's controls registered by id (with the labels and units
// that follow each one), shown and enabled from the page's enabling table, and an input
// refused the way the dialog framework refuses it.
#pragma once

#include <QWidget>

#include <initializer_list>
#include <map>
#include <span>
#include <string>

#include "drivelink/PageSvx.h"

class CPageSvxView : public QWidget, public CPageView {
public:
    CPageSvxView(CPageSvx& page, QWidget* parent);
    ~CPageSvxView() override; // the page has no window from then on

    // A registered control of the given type, null when there is none.
    template <class T, class Id> T* Control(Id id) const {
        auto it = m_controls.find(int(id));
        return it == m_controls.end() ? nullptr : qobject_cast<T*>(it->second);
    }

protected:
    // Call at the end of the derived constructor: the page shows its data in this window.
    void Bind();
    template <class Id>
    void Register(Id id, QWidget* control, std::initializer_list<QWidget*> companions = {}) {
        RegisterControl(int(id), control, companions);
    }
    // Shows and enables every registered control (and its companions) by the table;
    // `selector` chooses the visibility bit (kAlwaysVisible when nothing depends on a state).
    void ApplyEnabling(std::span<const SControlEnable> table, uint32_t selector, int level);
    // The same with the level bits given (ControlEnabledIn).
    void ApplyEnablingIn(std::span<const SControlEnable> table, uint32_t selector, uint32_t levels);
    // The refusal message, then the focus back in the control with its text selected.
    template <class Id> void Refuse(Id id, const std::string& text) {
        RefuseControl(int(id), text);
    }

    CPageSvx& m_page;

private:
    void RegisterControl(int id, QWidget* control, std::initializer_list<QWidget*> companions);
    void RefuseControl(int id, const std::string& text);

    std::map<int, QWidget*> m_controls;
    std::multimap<int, QWidget*> m_companions;
};
