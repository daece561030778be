// The common base of the IO source pages the term editor ("I/O", the IO-bus logic page) works
// with: the local IO on X4, the IO extension on X2, the analog extension and the CANopen IO
// modules. Each connects its inputs to drive input function bits through logic terms; the
// editor asks every source page in turn through these operations and never looks inside.
#pragma once

#include "drivelink/EditPageSvx.h"

#include <optional>
#include <string>

class CPageIOLogic : public CEditPageSvx {
public:
    // The page to show when the person picks it in the editor's page selector.
    virtual CPageSvx* Window() { return this; }
    // Analog input `n` (from 1) is one of this page's.
    virtual bool AnalogInputPresent(int n) { return (void)n, false; }
    // Whether a term of `input` acts on `target`: ETermQuery bits (io/TermTable.h). Remembers
    // the entry that Set acts on.
    virtual int Query(int input, int target) { return (void)input, (void)target, 0; }
    // Deletes every term of `target`.
    virtual void RemoveTarget(int target) { (void)target; }
    // Appends the page's input terms of `target` to the editor's line (" = X4.1", " + /X4.2");
    // clears `first` and sets `found` when it appended anything. Only while in use.
    virtual void FormatTarget(int target, bool& first, bool& found, std::string& line) {
        (void)target, (void)first, (void)found, (void)line;
    }
    // Acts on the entry the last Query remembered: kind 0 deletes it, any other writes it.
    // False when no entry is remembered.
    virtual bool Set(uint8_t kind, int input, int target) {
        return (void)kind, (void)input, (void)target, false;
    }
    // The page's name in the selector (index 0), none when not in use.
    virtual std::optional<std::string> PageName(int index) { return (void)index, std::nullopt; }
    // The name of input `index` ("X4.1"), none past the last input.
    virtual std::optional<std::string> InputName(int index) { return (void)index, std::nullopt; }
    // The name of drive output function `code` where the page names its outputs itself.
    virtual std::optional<std::string> OutputFunctionName(int code) {
        return (void)code, std::nullopt;
    }
    // True when `flag` is given; otherwise whether the working copy differs from the applied
    // data while the page is in use.
    virtual bool Modified(bool flag) { return flag || (InUse() && AnyPending()); }
    // The page's connection is configured: it has a name, its sections are filed and it
    // takes part in the editor.
    virtual bool InUse() const { return false; }
    // The working copy becomes the applied data and goes to the drive as far as the access
    // level allows; `force` applies it even when unchanged. False when a write failed.
    virtual bool Apply(bool force) {
        if (m_pView && !m_pView->TakeFields()) return false;
        return AfterLoad(force ? 0 : 1);
    }
};
