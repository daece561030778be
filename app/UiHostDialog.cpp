/*
 * Implements the Qt side of the UI host: modal questions, file, password, option and module
 * dialogs, the nesting wait cursor, and KeepAlive. KeepAlive lets the event loop run while an
 * exchange waits for its reply. CInputGuard, installed as an application-wide event filter, holds
 * mouse, key and wheel input that arrives during such an exchange, keeps later input behind it,
 * and replays it once InExchange is false. Actions queued with WhenIdle run after that, once no
 * modal dialog is open. Each dialog runs inside a CCursorPause so the wait cursor does not cover
 * it.
 */
#include "app/UiHostDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/SmallDlg.h"
#include "config/ChangePassDlg.h"
#include "config/EnterPassDlg.h"
#include "config/SaveDlg.h"
#include "pages/ReglerOptionDlg.h"
#include "io/IoOptionsDlg.h"
#include "io/ModulByteDlg.h"
#include "io/ModulDefDlg.h"
#include "pages/WarningDlg.h"

namespace {

QMessageBox::Icon ToQt(EMsgIcon icon) {
    // EMsgIcon::Stop shows as Qt's critical icon, and any value outside the four listed shows no
    // icon.
    switch (icon) {
    case EMsgIcon::Information:
        return QMessageBox::Information;
    case EMsgIcon::Question:
        return QMessageBox::Question;
    case EMsgIcon::Warning:
        return QMessageBox::Warning;
    case EMsgIcon::Stop:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

// A wait cursor must not hide behind a question.
class CCursorPause {
public:
    // An arrow is pushed on Qt's override-cursor stack only when an override cursor is already
    // active. The destructor pops it, so the wait cursor returns when the dialog's scope ends.
    CCursorPause() : m_bActive(QApplication::overrideCursor() != nullptr) {
        if (m_bActive) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~CCursorPause() {
        if (m_bActive) QApplication::restoreOverrideCursor();
    }

private:
    bool m_bActive;
};

} // namespace

// Holds back the clicks and keys that reach the windows while an exchange waits for its reply,
// and delivers them once it is over, so that nothing the user does starts a second exchange
// on top of the running one or removes a window the running one still uses.
class CInputGuard : public QObject {
public:
    explicit CInputGuard(CQtUiHost& host) : m_host(host) {
        // The timer is single-shot, and Schedule starts it only when it is idle, so at most one
        // delivery is pending at a time.
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &CInputGuard::Deliver);
        // The filter sees the events of every object in the application; without a QApplication,
        // the guard holds nothing.
        if (qApp) qApp->installEventFilter(this);
    }
    ~CInputGuard() override {
        if (qApp) qApp->removeEventFilter(this);
    }

    // This is the extra rule from SetPassWhileBusy for widgets that may take input during an
    // exchange.
    std::function<bool(QWidget*)> m_fnPass;
    // This is called from the SetOnUserInput hook for each mouse or key press that is let through.
    std::function<void()> m_fnOnInput;

    // Queued actions run from Deliver only after all held input, and only when neither an exchange
    // nor a modal dialog is active.
    void Later(std::function<void()> action) {
        m_actions.push_back(std::move(action));
        Schedule(0);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Only input events aimed at widgets are considered; everything else passes untouched.
        if (!IsInput(event->type()) || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        // Held input keeps its order: what comes after it waits too.
        if ((m_host.InExchange() || !m_held.empty()) && !Passes(widget)) {
            // The event is cloned because Qt keeps ownership of the original, and returning true
            // swallows it.
            m_held.push_back({widget, std::unique_ptr<QEvent>(event->clone())});
            Schedule(0);
            return true;
        }
        // Of the input let through, only mouse and key presses call the input hook.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
            m_fnOnInput)
            m_fnOnInput();
        return false;
    }

private:
    struct SHeld {
        // QPointer becomes null when the widget is destroyed, so Deliver skips input for a
        // vanished target.
        QPointer<QWidget> target;
        std::unique_ptr<QEvent> event;
    };

    static bool IsInput(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

    // Input that cannot reach an exchange, or belongs to a dialog that asks the user now.
    bool Passes(QWidget* widget) const {
        // Outside an exchange nothing passes here, so input arriving while older held input waits
        // joins the queue.
        if (!m_host.InExchange()) return false; // after held input: in order
        QWidget* window = widget->window();
        if (qobject_cast<QMenu*>(window) || window == QApplication::activePopupWidget())
            return true;
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (qobject_cast<QMenuBar*>(w)) return true;
        QWidget* modal = QApplication::activeModalWidget();
        // A modal dialog passes only when it opened after KeepAlive began, that is, one asking the
        // user during the exchange. A dialog already open then stays blocked.
        if (modal && modal != m_host.m_pModalAtStart && window == modal) return true;
        return m_fnPass && m_fnPass(widget);
    }

    void Schedule(int ms) {
        // A running timer keeps its time, so Schedule(0) does not shorten a pending retry.
        if (!m_timer.isActive()) m_timer.start(ms);
    }

    void Deliver() {
        // Still inside the exchange, or a dialog asks: again a little later.
        if (m_host.InExchange()) return Schedule(kRetry_ms);
        // The list is moved out so that input held during a replay lands in a fresh m_held.
        std::vector<SHeld> held = std::move(m_held);
        m_held.clear();
        QWidget* modal = QApplication::activeModalWidget();
        for (size_t i = 0; i < held.size(); ++i) {
            QWidget* w = held[i].target;
            // Targets destroyed, hidden or disabled since the input was held are dropped.
            if (!w || !w->isVisible() || !w->isEnabled()) continue;
            // A dialog that came up meanwhile has the user's attention now.
            if (modal && w->window() != modal) continue;
            // sendEvent dispatches synchronously, so an exchange started by this input runs, and
            // may hold newer input, before the loop goes on.
            QCoreApplication::sendEvent(w, held[i].event.get());
            if (!m_held.empty()) {
                // That input started an exchange, which held newer input: ours goes first.
                m_held.insert(m_held.begin(), std::make_move_iterator(held.begin() + long(i) + 1),
                              std::make_move_iterator(held.end()));
                return Schedule(0);
            }
        }
        // Actions wait while a dialog is open or an exchange runs; a retry is scheduled only if
        // some are queued.
        if (QApplication::activeModalWidget() || m_host.InExchange()) {
            if (!m_actions.empty()) Schedule(kRetry_ms);
            return;
        }
        // The actions are moved out, so an action that queues another one leaves it for a later
        // delivery.
        std::vector<std::function<void()>> actions = std::move(m_actions);
        m_actions.clear();
        for (auto& action : actions)
            action();
    }

    static constexpr int kRetry_ms = 15;

    CQtUiHost& m_host;
    QTimer m_timer;
    std::vector<SHeld> m_held;
    std::vector<std::function<void()>> m_actions;
};

CQtUiHost::CQtUiHost(QString appTitle)
    : m_strTitle(std::move(appTitle)), m_pGuard(std::make_unique<CInputGuard>(*this)) {}

CQtUiHost::~CQtUiHost() = default;

void CQtUiHost::SetPassWhileBusy(std::function<bool(QWidget*)> pass) {
    m_pGuard->m_fnPass = std::move(pass);
}

void CQtUiHost::WhenIdle(std::function<void()> action) {
    m_pGuard->Later(std::move(action));
}

void CQtUiHost::SetOnUserInput(std::function<void()> onInput) {
    m_pGuard->m_fnOnInput = std::move(onInput);
}

int CQtUiHost::MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                          const std::string& caption) {
    // Buttons are added by role in the listed order, and the result code comes from the button
    // that was clicked.
    CCursorPause pause;
    QMessageBox box(ToQt(icon), caption.empty() ? m_strTitle : QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::NoButton, m_pParent);
    struct CButton {
        int result;
        const char* text;
        QMessageBox::ButtonRole role;
    };
    std::vector<CButton> list;
    switch (buttons) {
    case kMsgOkCancel:
        list = {{kIdOk, "OK", QMessageBox::AcceptRole},
                {kIdCancel, "Abbrechen", QMessageBox::RejectRole}};
        break;
    case kMsgYesNo:
        list = {{kIdYes, "Ja", QMessageBox::YesRole}, {kIdNo, "Nein", QMessageBox::NoRole}};
        break;
    case kMsgYesNoCancel:
        list = {{kIdYes, "Ja", QMessageBox::YesRole},
                {kIdNo, "Nein", QMessageBox::NoRole},
                {kIdCancel, "Abbrechen", QMessageBox::RejectRole}};
        break;
    default:
        // Any unknown buttons code gets a single OK.
        list = {{kIdOk, "OK", QMessageBox::AcceptRole}};
    }
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (const CButton& b : list)
        map.emplace_back(box.addButton(b.text, b.role), b.result);
    // Escape gives the safe answer: Cancel, else No, else OK.
    box.setEscapeButton(map.back().first);
    box.exec();
    for (auto& [button, result] : map)
        if (box.clickedButton() == button) return result;
    // If no listed button was clicked, the last one's result is returned: for kMsgYesNo that is
    // kIdNo.
    return map.back().second;
}

bool CQtUiHost::AskProfibusBus(int& ownAddress, int& baudCode) {
    CCursorPause pause;
    QDialog dlg(m_pParent);
    dlg.setWindowTitle("SV-Bus");
    // The widgets are children of the dialog and are deleted with it.
    auto* address = new QSpinBox(&dlg);
    address->setRange(0, 126);
    // The address is clamped to 0..126 and the baud code to 1..5 for display. Code 3 selects the
    // third entry and code 9 the last; the result is the entry index plus one.
    address->setValue(std::clamp(ownAddress, 0, 126));
    auto* baud = new QComboBox(&dlg);
    baud->addItems({"9k6", "19k2", "93k75", "187k5", "500k"});
    baud->setCurrentIndex(std::clamp(baudCode - 1, 0, 4));
    auto* form = new QFormLayout;
    form->addRow("Busadresse:", address);
    form->addRow("Baudrate:", baud);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(&dlg));
    if (dlg.exec() != QDialog::Accepted) return false;
    ownAddress = address->value();
    baudCode = baud->currentIndex() + 1;
    return true;
}

QString CQtUiHost::FileFilter(const std::string& filter) {
    // The filter is a '|'-separated list of text and pattern pairs, closed by an empty text.
    // "Daten (*.dat)|*.dat|Alle|*.*||" becomes "Daten (*.dat);;Alle (*.*)": the first text already
    // ends in its patterns, the second gets them appended, and ';' between patterns becomes a
    // space.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        if (text.isEmpty()) break; // the closing "||"
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt takes the patterns from the parentheses at the end of the text.
        filters << (text.endsWith('(' + patterns + ')') ? text : text + " (" + patterns + ')');
    }
    return filters.join(";;");
}

bool CQtUiHost::AskOpenFile(const std::string& filter, std::string& path) {
    CCursorPause pause;
    // The first dialog opens in the current directory, and later ones in the folder of the last
    // file chosen.
    const QString dir = m_strOpenDir.isEmpty() ? QDir::currentPath() : m_strOpenDir;
    const QString name = QFileDialog::getOpenFileName(m_pParent, "Öffnen", dir, FileFilter(filter));
    // An empty name means the dialog was cancelled; path and folder stay unchanged.
    if (name.isEmpty()) return false;
    m_strOpenDir = QFileInfo(name).absolutePath();
    path = name.toStdString();
    return true;
}

bool CQtUiHost::AskPassword(const std::string& caption, std::string& password) {
    CCursorPause pause;
    CEnterPassDlg dlg(m_pParent, QString::fromStdString(caption));
    if (dlg.exec() != QDialog::Accepted) return false;
    password = dlg.Password().toStdString();
    return true;
}

bool CQtUiHost::AskUpdateTime(uint32_t& period_ms) {
    CCursorPause pause;
    CStatusOptionen dlg(period_ms, this, m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    period_ms = dlg.Period();
    return true;
}

bool CQtUiHost::AskChangePassword(std::string& oldPassword, std::string& newPassword,
                                  std::string& confirmation) {
    CCursorPause pause;
    CChangePassDlg dlg(m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    oldPassword = dlg.OldPassword().toStdString();
    newPassword = dlg.NewPassword().toStdString();
    confirmation = dlg.Confirmation().toStdString();
    return true;
}

bool CQtUiHost::AskIoOptions(SIoOptions& options) {
    CCursorPause pause;
    CIoOptionsDlg dlg(options, m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    options = dlg.Options();
    return true;
}

bool CQtUiHost::AskModulDef(CModulDef& def) {
    CCursorPause pause;
    // The dialog works on a copy, which is written back only on OK, so a cancel leaves def
    // unchanged.
    CModulDef copy = def;
    CModulDefDlg dlg(copy, m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    def = copy;
    return true;
}

bool CQtUiHost::PickModulRef(int variant, const CModulDef* def1, const CModulDef* def2, int& ref,
                             const std::string& title) {
    // A variant outside Byte..DWord returns false without opening a dialog.
    if (variant < int(EModulPick::Byte) || variant > int(EModulPick::DWord)) return false;
    CCursorPause pause;
    CModulByteDlg dlg(EModulPick(variant), def1, def2, ref, QString::fromStdString(title),
                      m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    ref = dlg.Ref();
    return true;
}

int CQtUiHost::ChooseDrive(const std::vector<std::string>& entries) {
    CCursorPause pause;
    CDriveChoiceDlg dlg(entries, m_pParent);
    // A cancelled dialog gives -1.
    return dlg.exec() == QDialog::Accepted ? dlg.Chosen() : -1;
}

int CQtUiHost::SavePrompt(const std::string& caption) {
    // Asked while another exchange waits: the changes could not be sent now, so the page
    // stays as it is and the window says why.
    if (InExchange()) {
        // The flag records the refusal for the window to report; no dialog opens and the caller
        // gets cancel.
        m_bPromptRefused = true;
        return kSaveCancel;
    }
    CCursorPause pause;
    return RunSavePrompt(m_pParent, caption);
}

bool CQtUiHost::AskResolverWarning(const std::string& text) {
    (void)text; // the warning window carries its own three lines
    CCursorPause pause;
    return WarningDlg::Ask(m_pParent);
}

bool CQtUiHost::AskReglerOptions(bool& lageRegler, bool& rampen, bool rampenChangeable) {
    CCursorPause pause;
    return CReglerOptionDlg::Ask(lageRegler, rampen, rampenChangeable, m_pParent);
}

void CQtUiHost::BeginWait() {
    // Calls nest: only the first BeginWait sets the wait cursor and only the matching last EndWait
    // restores it. An EndWait without a BeginWait is ignored.
    if (m_nWait++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUiHost::EndWait() {
    if (m_nWait > 0 && --m_nWait == 0) QApplication::restoreOverrideCursor();
}

void CQtUiHost::KeepAlive() {
    // The outermost call records the modal dialog already open, so Passes can tell it from one
    // that opens during the exchange; nested calls keep that record.
    if (m_nKeepAlive++ == 0) m_pModalAtStart = QApplication::activeModalWidget();
    // All events: input too reaches the guard, which lets through what is safe.
    QApplication::processEvents(QEventLoop::AllEvents);
    --m_nKeepAlive;
}
