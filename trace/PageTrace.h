// The trace page "Aufzeichnung" (template 183): arms the drive's trigger with either trigger
// dialog, reads the 256 samples with the controller settings that were active, draws up to
// five curves, reads the values under the mouse and sets the markers t1 and t2, whose values go
// to "Aufzeichnungsdaten". It saves and loads the recording as a *.mtr file and exports it as
// CSV. Toolkit-free; PageTraceView is its window.
#pragma once

#include "drivelink/PageSvx.h"
#include "trace/TraceBuffer.h"
#include "trace/TracePlot.h"
#include "trace/TraceWindow.h"
#include "trace/Tracevalues.h"
#include "trace/Trigger.h"

#include <array>
#include <span>
#include <string>

enum class ETraceControl {
    Trigger,
    Lesen,
    NeuZeichnen,
    Zoom,
    Speichern,
    Laden,
    Exportieren,
    ShowCurrent,
    ShowRegdiff,
    ShowSpeed,
    XScale,
    KP,
    TN,
    TV,
    TA,
    KL,
    ReadTime,
    ReadPosition,
    ReadSpeed,
    ReadTorque,
    ReadRegdiff,
    ReadCh4,
};

// The texts under the mouse.
struct STraceReadout {
    std::string strTime, strPosition, strSpeed, strTorque, strRegdiff, strCh4;
};

class CPageTrace : public CPageSvx {
public:
    static constexpr unsigned kTitleId = 204;
    static constexpr unsigned kTemplateId = 183;
    static constexpr unsigned kErrorId = 210; // "Fehler aufgetreten."
    // Bits of the enable mask beside the level, and of the show mask beside the header flags.
    static constexpr uint32_t kValid = 0x10000;
    static constexpr uint32_t kAlways = 0x80;

    CPageTrace();

    // CPageSvx
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;

    // ---- Arming -------------------------------------------------------------------------------
    // Drives with option bit 0x80 are armed with CTrigger1, the others with CTrigger.
    bool UsesTrigger1() const;
    CTrigger& Trigger() { return m_trigger; }
    CTrigger1& Trigger1() { return m_trigger1; }
    // Before CTrigger1 opens: the controller's sample period, and the times into their ranges.
    void PrepareTrigger1();
    // Sends the dialog's trigger (code 10 or 28, one attempt); the drive's echo enables "Lesen".
    bool Arm();

    // ---- Reading ------------------------------------------------------------------------------
    bool ReadEnabled() const { return m_bReadEnabled; }
    // Header and 256 samples, each sample asked twice at most; the shown recording changes
    // only when all came.
    bool Read();

    // ---- Showing ------------------------------------------------------------------------------
    const TraceBuffer& Trace() const { return m_trace; }
    bool Shown(int column) const { return m_abShown[size_t(column)]; }
    void SetShown(int column, bool on);
    bool XScale() const { return m_bXScale; }
    void SetXScale(bool on);
    void Zoom();
    void Redraw();
    // What the plot draws now; the scale labels of a channel that is not drawn keep their texts.
    svx::SPlotScene BuildScene();
    STraceReadout ReadOut(int k) const;
    // The header fields: KP, TN, TV, TA, KL.
    std::string HeaderText(ETraceControl field) const;
    const CUmrechnung& Units() const;

    // ---- Markers ------------------------------------------------------------------------------
    // which 1 = t1 (left button), 2 = t2 (right button); hands the rows to "Aufzeichnungsdaten".
    void SetMarker(int which, int k);
    int Marker(int which) const { return m_anMarker[size_t(which - 1)]; } // -1 = not set
    const std::array<SMarkerRow, 3>& MarkerRows() const { return m_aRows; }
    CTracevalues& Values() { return m_values; }

    // ---- Files --------------------------------------------------------------------------------
    // Failures show "Fehler aufgetreten." and leave everything as it was.
    bool SaveFile(const std::string& path);
    bool LoadFile(const std::string& path);
    bool ExportCsv(const std::string& path);

    // ---- Enabling -----------------------------------------------------------------------------
    uint32_t EnableMask() const;
    uint32_t ShowMask() const { return m_trace.m_header.nFlags | kAlways; }
    static std::span<const SControlEnable> EnableTable();

private:
    struct SCodeEntry {
        uint16_t m_nFirst;
        uint16_t m_nLast;
        uint32_t (CPageTrace::*m_pfn)(CIntelHex& rec, uint16_t code);
    };
    static const SCodeEntry kCodes[];
    uint32_t OnHeader(CIntelHex& rec, uint16_t code);
    uint32_t OnSample(CIntelHex& rec, uint16_t code);

    CTraceWindow* Window() const;
    void Show();
    void Message(unsigned id);
    void Adopt(const TraceBuffer& trace);
    int32_t ControllerPeriod() const;

    TraceBuffer m_trace;   // the recording shown
    TraceBuffer m_reading; // the one being read
    CTrigger m_trigger;
    CTrigger1 m_trigger1;
    bool m_bReadEnabled = false;
    std::array<bool, kTraceColumns> m_abShown{true, true, true};
    bool m_bXScale = false;
    std::array<svx::SPlotColumn, kTraceColumns> m_aColumns{};
    std::array<int, 2> m_anMarker{-1, -1};
    std::array<SMarkerRow, 3> m_aRows{};
    CTracevalues m_values;
};
