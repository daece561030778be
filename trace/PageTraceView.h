// The window of the trace page (template 183): the plot with its scale columns, the buttons,
// the check boxes of the channels and "X-Scale/NM", the read-out under the mouse and the
// controller settings of the recording.
#pragma once

#include "drivelink/PageSvxView.h"
#include "trace/TraceWindow.h"

#include <functional>

class CPageTrace;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TracePlotWidget;
enum class ETraceControl;

class PageTraceView : public CPageSvxView, public CTraceWindow {
    Q_OBJECT
public:
    explicit PageTraceView(CPageTrace& page, QWidget* parent = nullptr);

    // CPageView / CTraceWindow
    void ShowFields() override;
    bool TakeFields() override { return true; }
    void ShowProgress(int done, int total) override;
    void Redraw() override;

    // Where "Speichern", "Laden" and "Exportieren..." get their file name: the file dialog
    // unless replaced (tests). Empty = cancelled.
    enum class EFile { Save, Open, Export };
    using FileChooser = std::function<QString(EFile kind, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }

    TracePlotWidget* Plot() const { return m_pPlot; }
    QPushButton* Button(ETraceControl id) const;
    QLineEdit* Field(ETraceControl id) const;
    QCheckBox* Check(ETraceControl id) const;
    QProgressBar* Progress() const { return m_pProgress; }

    // The buttons' work, as a click runs it.
    void OnTrigger();
    void OnSpeichern();
    void OnLaden();
    void OnExportieren();

private:
    void OnHover(int sample);
    void OnClick(int which, int sample);
    QString ChooseFile(EFile kind, const QString& filter, const QString& suffix);
    void Failed();

    CPageTrace& m_trace;
    TracePlotWidget* m_pPlot;
    QProgressBar* m_pProgress;
    QLabel* m_apLabel[6] = {};
    QLabel* m_apUnit[6] = {};
    FileChooser m_fnChooseFile;
};
