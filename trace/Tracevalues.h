// "Aufzeichnungsdaten" (dialog 249): the values at the markers t1 and t2 and between them, as
// the trace page hands them over at each marker click. Toolkit-free: the texts of the list
// view's cells; its window (TracevaluesDlg) shows them.
#pragma once

#include "trace/TraceBuffer.h"

#include <array>
#include <cstdint>
#include <string>

class CUmrechnung;

// The window of the marker values.
class CTracevaluesWindow {
public:
    virtual ~CTracevaluesWindow() = default;
    virtual void ShowValues() = 0;
};

class CTracevalues {
public:
    static constexpr unsigned kTemplateId = 249;
    static constexpr int kRows = 5;
    static constexpr int kColumns = 4;
    // Row mask bits of a hand-over.
    static constexpr uint32_t kRowT1 = 1;
    static constexpr uint32_t kRowT2 = 2;
    static constexpr uint32_t kRowBetween = 4;

    static const char* RowTitle(int row);       // "Time[µs]", "Force", ...
    static const char* ColumnTitle(int column); // "", "t1", "t2", "t1..t2"

    // Fills column r+1 for each row r whose bit is set in `mask`; the other columns keep
    // their texts. `trace` gives the sample period and the conversions of the speed.
    void Fill(uint32_t mask, const std::array<SMarkerRow, 3>& rows, const TraceBuffer& trace,
              const CUmrechnung& u);
    void Clear();
    // The text of a cell, column 1..3 (column 0 is the row title).
    const std::string& Cell(int row, int column) const;

    void SetWindow(CTracevaluesWindow* window) { m_pWindow = window; }
    CTracevaluesWindow* Window() const { return m_pWindow; }

private:
    std::array<std::array<std::string, kColumns>, kRows> m_aCells{};
    CTracevaluesWindow* m_pWindow = nullptr;
};
