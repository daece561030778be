/*
 * Keeps the marker value table as texts in a five-row, four-column grid. Fill turns the rows the
 * trace page hands over into texts for the columns its mask selects, and Clear empties every cell.
 * Both then tell the registered window, if one is set, to show them, and the window reads them
 * back through Cell.
 */
#include "trace/Tracevalues.h"

#include "pages/Umrechnung.h"

namespace {

enum ERow { kRowTime, kRowForce, kRowSpeed, kRowPosition, kRowRegdiff };

constexpr const char* kRowTitles[CTracevalues::kRows] = {"Time[µs]", "Force", "Speed", "Position",
                                                         "Regdiff"};
constexpr const char* kColumnTitles[CTracevalues::kColumns] = {"", "t1", "t2", "t1..t2"};

} // namespace

const char* CTracevalues::RowTitle(int row) {
    return row >= 0 && row < kRows ? kRowTitles[row] : "";
}

const char* CTracevalues::ColumnTitle(int column) {
    return column >= 0 && column < kColumns ? kColumnTitles[column] : "";
}

void CTracevalues::Fill(uint32_t mask, const std::array<SMarkerRow, 3>& rows,
                        const TraceBuffer& trace, const CUmrechnung& u) {
    for (int r = 0; r < 3; ++r) {
        // Bit r of the mask selects column r+1, so kRowT1 fills t1, kRowT2 fills t2 and
        // kRowBetween fills t1..t2.
        if (!(mask & (1u << r))) continue;
        const SMarkerRow& v = rows[size_t(r)];
        const int column = r + 1;
        m_aCells[kRowTime][size_t(column)] = std::to_string(v[kMarkTime]);
        m_aCells[kRowForce][size_t(column)] = u.TorqueText(v[kMarkCurrent]);
        std::string speed;
        if (r == 2 && v[kMarkTime] != 0) {
            // The mean speed between the markers: increments per µs to revolutions per minute.
            const int64_t rpm = (int64_t(v[kMarkPosition]) * 60000000 / v[kMarkTime]) >> 12;
            speed = u.SpeedText(rpm);
        } else if (r < 2 && v[kMarkSample] == 1) {
            speed.clear(); // sample 0 has no speed
        } else {
            speed = trace.Text(u, kTraceSpeed, v[kMarkSpeed]);
        }
        m_aCells[kRowSpeed][size_t(column)] = speed;
        m_aCells[kRowPosition][size_t(column)] = u.PositionText(v[kMarkPosition]);
        m_aCells[kRowRegdiff][size_t(column)] = u.PositionText(v[kMarkRegdiff]);
    }
    if (m_pWindow) m_pWindow->ShowValues();
}

void CTracevalues::Clear() {
    for (auto& row : m_aCells)
        row.fill(std::string());
    if (m_pWindow) m_pWindow->ShowValues();
}

const std::string& CTracevalues::Cell(int row, int column) const {
    static const std::string kEmpty;
    // Column 0 is never filled, because its text comes from RowTitle. It and any out-of-range cell
    // return one static empty string, so the returned reference stays valid.
    if (row < 0 || row >= kRows || column < 1 || column >= kColumns) return kEmpty;
    return m_aCells[size_t(row)][size_t(column)];
}
