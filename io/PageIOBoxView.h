// The window of the page "I/O": the IO box group ("Tessaronyx") with its inputs, outputs and
// start input, the drive group ("Servalonix") with the drive's input and its second IO, and
// the "I/O Anzeigen" buttons. What is shown and enabled follows the page's flags.
#pragma once

#include "drivelink/PageSvxView.h"

#include <map>

class CPageIOBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
enum class EIoBoxControl;

class PageIOBoxView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageIOBoxView(CPageIOBox& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    template <class T> T* Get(EIoBoxControl id) const { return Control<T>(id); }

private:
    void Enable();
    QRadioButton* Radio(EIoBoxControl id) const;
    void OnSecondIo();

    CPageIOBox& m_box;
    bool m_bShowing = false;
};
