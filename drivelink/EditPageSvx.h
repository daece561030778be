// A parameter page: its data in two copies, the edited one bound to the controls and the active
// one last exchanged with the drive. Leaving the page takes the controls over; a change is
// offered to the save prompt (or applied at once with "Autosave"), sent as far as the access
// level allows, and what the drive did not take stays pending, so the next take-over asks again
// instead of taking the unsent values for the drive's.
#pragma once

#include "drivelink/PageSvx.h"

#include <vector>

// The part of a pair the page framework works with.
class CEditedPairBase {
public:
    virtual ~CEditedPairBase() = default;
    // Edited and active differ.
    virtual bool Pending() const = 0;
    // The drive's own values arrived (or the input is taken without sending): active = edited.
    virtual void Accept() = 0;
    // Before sending: active = edited, the previous active kept for Changed and KeepPending.
    virtual void Commit() = 0;
    // The last Commit changed the active copy.
    virtual bool Changed() const = 0;
    // The drive did not take what was committed: the change is pending again.
    virtual void KeepPending() = 0;
    // The commit is given up entirely: both copies as before it.
    virtual void Revert() = 0;
    // Edited = active.
    virtual void Restore() = 0;
};

template <class T> class TEditedPair : public CEditedPairBase {
public:
    TEditedPair() = default;
    explicit TEditedPair(const T& value) : m_edited(value), m_active(value), m_before(value) {}

    T& Edited() { return m_edited; }
    const T& Edited() const { return m_edited; }
    const T& Active() const { return m_active; }
    // The active copy before the last Commit.
    const T& Before() const { return m_before; }

    bool Pending() const override { return !(m_edited == m_active); }
    void Accept() override { m_active = m_edited; }
    void Commit() override {
        m_before = m_active;
        m_active = m_edited;
    }
    bool Changed() const override { return !(m_before == m_active); }
    void KeepPending() override { m_active = m_before; }
    void Revert() override { m_edited = m_active = m_before; }
    void Restore() override { m_edited = m_active; }

private:
    T m_edited{};
    T m_active{};
    T m_before{};
};

class CEditPageSvx : public CPageSvx {
public:
    // flag 0: show the page data; flag 1: take the controls over, asking about a change.
    bool UpdateDrive(int flag, int index) override;
    // "&Save": the edited values go to the drive now, without asking.
    void OnSaveCommand(int flag, int index) override;

    // Take over the controls. Without `ask` edited -> active, nothing sent; with `ask` a
    // change goes through the save prompt (or is applied at once with autosave). False = the
    // page is to stay.
    bool TakeOver(bool ask);
    // After a file load (fromCommit 0) or a committed change (1): the edited values become
    // active; when that changed anything (always after a load) the configuration is marked
    // modified and the page sends what the access level allows. False when a send failed.
    bool AfterLoad(int fromCommit, int index = -1);
    // Active -> edited, shown again.
    void Restore();

protected:
    // Each pair of the page takes part in the framework's steps; register them once.
    void AddPair(CEditedPairBase& pair) { m_apPairs.push_back(&pair); }
    bool AnyPending() const;

    // The edited copy is about to be taken over (the controls were just read, or a file was
    // loaded): bring it into the form the drive takes; derived values follow it.
    virtual void Normalize() {}
    // The active copy changed by a commit or restore: derived values follow.
    virtual void OnCommitted() {}
    // Sends what AfterLoad committed, as far as the access level allows; a pair the drive did
    // not take calls KeepPending. `fromCommit` 0 = after a file load: everything counts as
    // changed.
    virtual bool SendCommitted(int fromCommit, int index) = 0;

    void Show();

private:
    std::vector<CEditedPairBase*> m_apPairs;
};
