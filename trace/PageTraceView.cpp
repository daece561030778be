/*
 * Builds the Qt window of the trace page and keeps it in step with CPageTrace. The constructor
 * lays out the plot, the buttons, the channel check boxes, the read-out under the mouse and the
 * header fields, registering each control under its ETraceControl id so that Button, Field and
 * Check can find it later. Clicks, toggles and mouse events go straight to the page, which calls
 * back ShowFields, Redraw and ShowProgress. ShowFields blocks signals while it sets the check
 * boxes, so the page is not told about its own state. Files are picked through ChooseFile, and a
 * set m_fnChooseFile takes its place.
 */
#include "trace/PageTraceView.h"

#include "drivelink/StringTable.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"
#include "pages/Umrechnung.h"
#include "trace/PageTrace.h"
#include "trace/TraceFile.h"
#include "trace/TracePlotWidget.h"
#include "trace/TracevaluesDlg.h"
#include "trace/TriggerDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using C = ETraceControl;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// "Name (*.ext)|*.ext|" as the file dialog takes it: "Name (*.ext)".
QString DialogFilter(const char* filter) {
    // Splitting on '|' and dropping empty parts turns "A (*.a)|*.a|B (*.b)|*.b|" into A, *.a, B,
    // *.b. The even entries are the names, joined into "A (*.a);;B (*.b)".
    const QStringList parts = QString::fromUtf8(filter).split('|', Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

// The filter chosen here decides a missing extension in ChooseFile, and OnExportieren then picks
// the format from that extension.
const char* const kExportFilter = "CSV-Datei (*.csv);;PNG-Bild (*.png)";

// A unit of revolutions has no text of its own: "/min" reads "1/min".
QString UnitText(const std::string& unit) {
    return Text(!unit.empty() && unit.front() == '/' ? "1" + unit : unit);
}

} // namespace

PageTraceView::PageTraceView(CPageTrace& page, QWidget* parent)
    : CPageSvxView(page, parent), m_trace(page) {
    // Created without a parent; the layout installed on this window takes ownership later on.
    m_pPlot = new TracePlotWidget;

    // Buttons beside the plot.
    auto* buttons = new QVBoxLayout;
    const struct {
        C id;
        const char* text;
    } kButtons[] = {{C::Trigger, "Trigger"},           {C::Lesen, "Lesen"},
                    {C::NeuZeichnen, "Neu zeichnen"},  {C::Zoom, "Zoom"},
                    {C::Speichern, "Speichern"},       {C::Laden, "Laden"},
                    {C::Exportieren, "Exportieren..."}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text));
        buttons->addWidget(button);
        // Registered by id so that the page's enabling table and Button can reach each of them.
        Register(b.id, button);
    }
    buttons->addStretch();
    m_pProgress = new QProgressBar;
    // The range matches the 256 samples of one read.
    m_pProgress->setRange(0, 256);
    m_pProgress->setTextVisible(false);
    m_pProgress->setMaximumWidth(120);
    m_pProgress->hide();
    buttons->addWidget(m_pProgress);

    // Channels under the plot, in the order of the scale columns.
    auto* checks = new QHBoxLayout;
    const struct {
        C id;
        const char* colour;
    } kChecks[] = {
        {C::ShowCurrent, "#00a000"}, {C::ShowRegdiff, "#e00000"}, {C::ShowSpeed, "#b0a000"}};
    for (const auto& c : kChecks) {
        auto* box = new QCheckBox;
        // Each box is tinted in green, red or yellow, like the curves of current, regulation
        // difference and speed.
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(c.colour));
        checks->addWidget(box);
        Register(c.id, box);
    }
    auto* xscale = new QCheckBox(QStringLiteral("X-Scale/NM"));
    checks->addWidget(xscale);
    Register(C::XScale, xscale);
    checks->addStretch();

    // Read-out under the mouse: label, field, unit.
    auto* readout = new QGridLayout;
    const struct {
        C id;
        const char* label;
    } kReadout[] = {
        {C::ReadTime, "Zeit:"}, {C::ReadPosition, "Position:"},  {C::ReadSpeed, ""},
        {C::ReadTorque, ""},    {C::ReadRegdiff, "Regeldiff.:"}, {C::ReadCh4, "Kanal 4:"}};
    // Six entries are laid out three per row: i / 3 picks the row and (i % 3) * 3 the first of
    // three grid columns, so i = 4 lands in row 1, columns 3 to 5. The speed and torque labels
    // start empty because ShowFields names them from the units.
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kReadout[i].label));
        m_apLabel[i] = label;
        auto* field = new QLineEdit;
        field->setReadOnly(true);
        field->setMaximumWidth(110);
        m_apUnit[i] = new QLabel;
        const int row = i / 3, col = (i % 3) * 3;
        readout->addWidget(label, row, col);
        readout->addWidget(field, row, col + 1);
        readout->addWidget(m_apUnit[i], row, col + 2);
        Register(kReadout[i].id, field, {label, m_apUnit[i]});
    }
    // Only the time unit is fixed; ShowFields sets the other units from the conversion.
    m_apUnit[0]->setText(QStringLiteral("µs"));

    // The controller settings the recording was made with.
    auto* header = new QHBoxLayout;
    const struct {
        C id;
        const char* label;
        const char* unit;
    } kHeader[] = {{C::KP, "KP:", ""},
                   {C::TN, "TN:", "µs"},
                   {C::TV, "TV:", "µs"},
                   {C::TA, "TA:", "µs"},
                   {C::KL, "KL:", ""}};
    for (const auto& h : kHeader) {
        auto* label = new QLabel(QString::fromUtf8(h.label));
        auto* field = new QLineEdit;
        field->setReadOnly(true);
        field->setMaximumWidth(80);
        auto* unit = new QLabel(QString::fromUtf8(h.unit));
        header->addWidget(label);
        header->addWidget(field);
        header->addWidget(unit);
        header->addSpacing(8);
        Register(h.id, field, {label, unit});
    }
    header->addStretch();

    auto* plotAndButtons = new QHBoxLayout;
    plotAndButtons->addWidget(m_pPlot, 1);
    plotAndButtons->addLayout(buttons);
    auto* top = new QVBoxLayout(this);
    top->addLayout(plotAndButtons, 1);
    top->addLayout(checks);
    top->addLayout(readout);
    top->addLayout(header);

    connect(Button(C::Trigger), &QPushButton::clicked, this, [this] { OnTrigger(); });
    // Read checks its own permission, so a click that arrives while the button is disabled still
    // does nothing.
    connect(Button(C::Lesen), &QPushButton::clicked, this, [this] { m_trace.Read(); });
    connect(Button(C::NeuZeichnen), &QPushButton::clicked, this, [this] { Redraw(); });
    connect(Button(C::Zoom), &QPushButton::clicked, this, [this] { m_trace.Zoom(); });
    connect(Button(C::Speichern), &QPushButton::clicked, this, [this] { OnSpeichern(); });
    connect(Button(C::Laden), &QPushButton::clicked, this, [this] { OnLaden(); });
    connect(Button(C::Exportieren), &QPushButton::clicked, this, [this] { OnExportieren(); });
    const struct {
        C id;
        int column;
    } kColumns[] = {{C::ShowCurrent, kColumnTorque},
                    {C::ShowRegdiff, kColumnPosition},
                    {C::ShowSpeed, kColumnSpeed}};
    // Each check box carries its scale column into the lambda it connects.
    for (const auto& c : kColumns)
        connect(Check(c.id), &QCheckBox::toggled, this,
                [this, column = c.column](bool on) { m_trace.SetShown(column, on); });
    connect(xscale, &QCheckBox::toggled, this, [this](bool on) { m_trace.SetXScale(on); });
    connect(m_pPlot, &TracePlotWidget::SampleHovered, this, [this](int k) { OnHover(k); });
    connect(m_pPlot, &TracePlotWidget::SampleClicked, this,
            [this](int which, int k) { OnClick(which, k); });
    Bind();
    // Draws whatever the page holds at this point, which is a scene without curves while no
    // recording is valid.
    Redraw();
}

QPushButton* PageTraceView::Button(ETraceControl id) const {
    return Control<QPushButton>(id);
}
QLineEdit* PageTraceView::Field(ETraceControl id) const {
    return Control<QLineEdit>(id);
}
QCheckBox* PageTraceView::Check(ETraceControl id) const {
    return Control<QCheckBox>(id);
}

void PageTraceView::ShowFields() {
    const CUmrechnung& u = m_trace.Units();
    for (C id : {C::KP, C::TN, C::TV, C::TA, C::KL})
        Field(id)->setText(Text(m_trace.HeaderText(id)));
    const struct {
        C id;
        int column;
        QString text;
    } checks[] = {{C::ShowCurrent, kColumnTorque, QString::fromUtf8(u.TorqueName())},
                  {C::ShowRegdiff, kColumnPosition, QStringLiteral("Regeldifferenz")},
                  {C::ShowSpeed, kColumnSpeed, QString::fromUtf8(u.SpeedName())}};
    for (const auto& c : checks) {
        QCheckBox* box = Check(c.id);
        // Without the blocker, setChecked would fire toggled and call SetShown and a redraw for a
        // value the page already has.
        QSignalBlocker block(box);
        box->setText(c.text);
        box->setChecked(m_trace.Shown(c.column));
    }
    {
        QSignalBlocker block(Check(C::XScale));
        Check(C::XScale)->setChecked(m_trace.XScale());
    }
    // The read-out names the quantities of the axis.
    m_apLabel[2]->setText(QString::fromUtf8(u.SpeedName()) + ":");
    m_apLabel[3]->setText(QString::fromUtf8(u.TorqueName()) + ":");
    // Position (1) and regulation difference (4) share the position unit. Kanal 4 (5) gets none
    // because its value is raw.
    m_apUnit[1]->setText(UnitText(u.PositionUnit()));
    m_apUnit[2]->setText(UnitText(u.SpeedUnit()));
    m_apUnit[3]->setText(Text(u.TorqueUnit()));
    m_apUnit[4]->setText(UnitText(u.PositionUnit()));
    ApplyEnablingMask(CPageTrace::EnableTable(), m_trace.ShowMask(), m_trace.EnableMask());
    // Lesen has no row in the enabling table, so it is set here from the page's permission.
    Button(C::Lesen)->setEnabled(m_trace.ReadEnabled());
}

void PageTraceView::ShowProgress(int done, int total) {
    ShowReadProgress(m_pProgress, done, total);
}

void PageTraceView::Redraw() {
    m_pPlot->SetScene(m_trace.BuildScene());
    // Markers go to the plot separately from the scene; -1 means the marker is not set.
    m_pPlot->SetMarker(1, m_trace.Marker(1));
    m_pPlot->SetMarker(2, m_trace.Marker(2));
}

void PageTraceView::OnHover(int sample) {
    if (sample < 0) return; // the values stay until the mouse comes back
    const STraceReadout r = m_trace.ReadOut(sample);
    // The entries hold references into r, which lives until the loop ends.
    const struct {
        C id;
        const std::string& text;
    } fields[] = {{C::ReadTime, r.strTime},       {C::ReadPosition, r.strPosition},
                  {C::ReadSpeed, r.strSpeed},     {C::ReadTorque, r.strTorque},
                  {C::ReadRegdiff, r.strRegdiff}, {C::ReadCh4, r.strCh4}};
    for (const auto& f : fields)
        Field(f.id)->setText(Text(f.text));
}

void PageTraceView::OnClick(int which, int sample) {
    // The page ignores an invalid click and Marker then returns the old value, so the plot always
    // shows what the page holds.
    m_trace.SetMarker(which, sample);
    m_pPlot->SetMarker(which, m_trace.Marker(which));
    // The window of the marker values belongs to the main window: it stays open when this
    // page is left.
    auto* dlg = dynamic_cast<TracevaluesDlg*>(m_trace.Values().Window());
    // The dialog that Values reports as its window is reused; otherwise a new one is created under
    // the main window.
    if (!dlg) dlg = new TracevaluesDlg(m_trace.Values(), window());
    dlg->show();
    dlg->raise();
}

void PageTraceView::OnTrigger() {
    bool ok = false;
    // Only OK arms, and cancelling sends nothing. PrepareTrigger1 runs before the dialog so it
    // opens with the current period and clamped times.
    if (m_trace.UsesTrigger1()) {
        m_trace.PrepareTrigger1();
        CTrigger1Dlg dlg(m_trace.Trigger1(), this);
        ok = dlg.exec() == QDialog::Accepted;
    } else {
        CTriggerDlg dlg(m_trace.Trigger(), this);
        ok = dlg.exec() == QDialog::Accepted;
    }
    if (ok) m_trace.Arm();
}

QString PageTraceView::ChooseFile(EFile kind, const QString& filter, const QString& suffix) {
    // A set m_fnChooseFile takes precedence and receives no suffix. An empty result means the
    // choice was cancelled.
    if (m_fnChooseFile) return m_fnChooseFile(kind, filter);
    const bool open = kind == EFile::Open;
    QFileDialog dlg(this, open ? QStringLiteral("Öffnen") : QStringLiteral("Speichern unter"),
                    QString(), filter);
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The read-only box of the save dialog is not offered.
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setDefaultSuffix(suffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    QString name = dlg.selectedFiles().front();
    // An export name that still has no suffix gets .png when the chosen filter mentions png, else
    // .csv.
    if (kind == EFile::Export && QFileInfo(name).suffix().isEmpty())
        name += dlg.selectedNameFilter().contains(QLatin1String("png")) ? ".png" : ".csv";
    return name;
}

// Serves the PNG export, whose failure the page never sees; save, load and CSV errors are shown by
// the page itself.
void PageTraceView::Failed() {
    CSvxHost* host = m_trace.GetMainDlg();
    if (CUiHost* ui = host ? host->Ui() : nullptr)
        ui->MessageBox(svx::LoadString(CPageTrace::kErrorId), EMsgIcon::Stop, kMsgOk, {});
}

void PageTraceView::OnSpeichern() {
    const QString name =
        ChooseFile(EFile::Save, DialogFilter(svx::kTraceFileFilter), svx::kTraceFileExtension);
    // The page's result is ignored here because the page reports its own failures.
    if (!name.isEmpty()) m_trace.SaveFile(name.toStdString());
}

void PageTraceView::OnLaden() {
    const QString name =
        ChooseFile(EFile::Open, DialogFilter(svx::kTraceFileFilter), svx::kTraceFileExtension);
    if (!name.isEmpty()) m_trace.LoadFile(name.toStdString());
}

void PageTraceView::OnExportieren() {
    QString name = ChooseFile(EFile::Export, QString::fromUtf8(kExportFilter), "csv");
    if (name.isEmpty()) return;
    // The suffix alone decides the format, case-insensitively: "plot.PNG" saves the plot's image,
    // and any other suffix writes CSV.
    if (QFileInfo(name).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        if (!m_pPlot->Image().save(name, "PNG")) Failed();
        return;
    }
    m_trace.ExportCsv(name.toStdString());
}
